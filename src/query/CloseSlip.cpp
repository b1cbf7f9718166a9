#include "CloseSlip.h"

#include "Money.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace CloseSlip {

namespace {

struct Sheet {
    double widthMm;
    double marginMm;
    double pointSize;
};
Sheet sheetOf(Paper paper) {
    switch (paper) {
    case Paper::A4:
        return {210, 15, 11};
    case Paper::Roll80:
        return {80, 4, 9};
    case Paper::Roll58:
        return {58, 5, 8};
    }
    return {210, 15, 11};
}

// The lines as printed: the figures, then what each item came to.
QList<DayClose::Line> printedLines(const Content& c) {
    QList<DayClose::Line> out = c.lines;
    if (c.items.isEmpty())
        return out;
    out.append({QString(), QString()});
    out.append({QStringLiteral("按物品"), QString()});
    for (const DayClose::ItemDay& i : c.items) {
        const QString item = QStringLiteral("%1（%2 笔）").arg(i.item).arg(i.entries);
        if (i.overflowed) {
            out.append({item, QStringLiteral("金额超出范围")});
            continue;
        }
        bool first = true;
        for (const auto& [caption, cents] : {std::pair{QStringLiteral("卖出"), i.sold},
                                             std::pair{QStringLiteral("买入"), i.bought}}) {
            if (cents == 0)
                continue;
            out.append({first ? item : QString(),
                        QStringLiteral("%1 %2 元").arg(caption, Money::formatAmount(cents))});
            first = false;
        }
        if (first)
            out.append({item, QString()});
    }
    return out;
}

// Lays the content out from the top of a page `width` wide; with a painter it paints too,
// starting a new page where one ends. Returns the height it takes.
double layOut(QPainter* painter, QPagedPaintDevice* device, const QFont& font, double width,
              double pageHeight, const Content& c) {
    const QFontMetricsF fm(font, device);
    const double lineHeight = fm.height() * 1.25;
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(font.pointSizeF() * 1.3);
    const QFontMetricsF tm(titleFont, device);
    double y = 0;
    const auto room = [&](double h) {
        if (painter && pageHeight > 0 && y + h > pageHeight && y > 0) {
            device->newPage();
            y = 0;
        }
    };
    // The title, centred; wrapped when the roll is narrow.
    const QRectF titleBox =
        tm.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, c.title);
    if (painter) {
        painter->setFont(titleFont);
        painter->drawText(QRectF(0, y, width, titleBox.height()),
                          Qt::AlignHCenter | Qt::TextWordWrap, c.title);
        painter->setFont(font);
    }
    y += titleBox.height() + lineHeight * 0.5;
    const int wrap = Qt::TextWrapAnywhere;
    for (const DayClose::Line& l : printedLines(c)) {
        const double captionWidth = fm.horizontalAdvance(l.caption);
        const double valueWidth = fm.horizontalAdvance(l.value);
        const double gap = fm.horizontalAdvance(QStringLiteral("　"));
        if (captionWidth + gap + valueWidth <= width) {
            room(lineHeight);
            if (painter) {
                painter->drawText(QRectF(0, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                  l.caption);
                painter->drawText(QRectF(0, y, width, lineHeight),
                                  Qt::AlignRight | Qt::AlignVCenter, l.value);
            }
            y += lineHeight;
            continue;
        }
        // Caption above, value under it to the right, each wrapped within the width.
        for (const auto& [text, align] :
             {std::pair{l.caption, int(Qt::AlignLeft)}, std::pair{l.value, int(Qt::AlignRight)}}) {
            if (text.isEmpty())
                continue;
            const QRectF box = fm.boundingRect(QRectF(0, 0, width, 1e6), align | wrap, text);
            const double h = std::max(lineHeight, box.height() + lineHeight - fm.height());
            room(h);
            if (painter)
                painter->drawText(QRectF(0, y, width, h), align | Qt::AlignVCenter | wrap, text);
            y += h;
        }
    }
    return y;
}

QFont reportFont(double pointSize) {
    // The report's face, whose glyphs read back as the same characters from a PDF.
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), font.family()});
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

void paint(QPagedPaintDevice& device, Paper paper, const Content& content) {
    const Sheet s = sheetOf(paper);
    const QFont font = reportFont(s.pointSize);
    const QMarginsF margins(s.marginMm, s.marginMm, s.marginMm, s.marginMm);
    if (paper == Paper::A4) {
        device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                                         QPageLayout::Millimeter));
    } else {
        // As long as the content: measured on the device at its width first.
        device.setPageLayout(QPageLayout(QPageSize(QSizeF(s.widthMm, 1000), QPageSize::Millimeter),
                                         QPageLayout::Portrait, margins, QPageLayout::Millimeter));
        const double dotsPerMm = device.logicalDpiY() / 25.4;
        const double width = (s.widthMm - 2 * s.marginMm) * device.logicalDpiX() / 25.4;
        const double height = layOut(nullptr, &device, font, width, 0, content) / dotsPerMm;
        device.setPageLayout(
            QPageLayout(QPageSize(QSizeF(s.widthMm, height + 2 * s.marginMm + 2),
                                  QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    }
    QPainter painter(&device);
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    layOut(&painter, &device, font, page.width(), paper == Paper::A4 ? page.height() : 0, content);
}

Status writePdf(const QString& path, Paper paper, const Content& content) {
    // Written beside the target and put in its place whole: a failed write leaves the file
    // that was there as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("无法写入 PDF 文件 %1：%2").arg(path, file.errorString())};
    // The shop's takings are nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Quillory"));
        pdf.setTitle(content.title);
        pdf.setResolution(300);
        paint(pdf, paper, content);
    }
    // A failed write, or a last flush onto a full disk, fails here; the commit alone does
    // not say so.
    if (file.error() != QFileDevice::NoError || !file.flush() || file.size() == 0) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Error{QStringLiteral("无法写入 PDF 文件 %1：%2").arg(path, why)};
    }
    if (!file.commit())
        return Error{QStringLiteral("无法写入 PDF 文件 %1：%2").arg(path, file.errorString())};
    return Done{};
}

} // namespace CloseSlip
