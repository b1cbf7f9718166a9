#include "QueryReport.h"

#include "Money.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {
// The list's column widths in twips, as the query window lays them out.
constexpr double kColumnTw[] = {1000, 2000, 1100, 1600, 1000, 2000, 1200}; // 结余 last

QString amountText(qint64 cents, bool overflowed) {
    return overflowed ? QStringLiteral("超出范围")
                      : Money::formatAmount(cents) + QStringLiteral(" 元");
}
} // namespace

QueryReport::QueryReport(const JournalRows& rows, QStringList headers, QString range, QString kind)
    : m_rows(rows), m_headers(std::move(headers)), m_range(std::move(range)),
      m_kind(std::move(kind)) {}

QStringList QueryReport::totalLines() const {
    const KindTotals& t = m_rows.kindTotals();
    return {QStringLiteral("条数：%1").arg(m_rows.size()),
            QStringLiteral("买入合计：%1").arg(amountText(t.buyCents(), t.overflowed())),
            QStringLiteral("卖出合计：%1").arg(amountText(t.sellCents(), t.overflowed())),
            QStringLiteral("差额（卖出 − 买入）：%1")
                .arg(amountText(t.balanceCents(), t.overflowed()))};
}

int QueryReport::pageCount(QPagedPaintDevice* device) const {
    int pages = 0;
    walk(device, nullptr, {}, 0, &pages);
    return pages;
}

bool QueryReport::paint(QPagedPaintDevice* device, const Report::Progress& progress,
                        int maxPages) const {
    QPainter p;
    if (!p.begin(device))
        return false;
    const bool whole = walk(device, &p, progress, maxPages, nullptr);
    p.end();
    return whole;
}

bool QueryReport::walk(QPagedPaintDevice* device, QPainter* p, const Report::Progress& progress,
                       int maxPages, int* pages) const {
    // Without a painter the same steps only count the pages: nothing is drawn, and the
    // count is the number that painting makes.
    const QRectF page = device->pageLayout().paintRectPixels(device->logicalDpiX());
    const double width = page.width(), height = page.height();

    // One face for the Chinese and the Latin text alike; the system's own where it has none.
    // Not Noto CJK: it draws 大, 米, 入, 一 and others with the glyphs of the Kangxi radicals,
    // and the PDF's text layer then reads back the radicals (⼤, ⽶), so the text of the
    // report could be neither found nor copied.
    QFont body = QApplication::font();
    body.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), body.family()});
    body.setPointSizeF(9);
    QFont bold = body;
    bold.setBold(true);
    QFont title = body;
    title.setPointSizeF(16);
    title.setBold(true);
    const double line = QFontMetricsF(body, device).height() * 1.5;
    const double pad = line * 0.2;

    const bool withBalance = m_balances.size() == size_t(m_rows.size()) && !m_balances.empty();
    const int columns = withBalance ? 7 : 6;
    double allTw = 0;
    for (int c = 0; c < columns; ++c)
        allTw += kColumnTw[c];
    double columnX[8] = {0};
    for (int c = 0; c < columns; ++c)
        columnX[c + 1] = columnX[c] + width * kColumnTw[c] / allTw;
    const auto cell = [&](double y, int c, const QString& text, Qt::Alignment align) {
        const QRectF r(columnX[c] + pad, y, columnX[c + 1] - columnX[c] - 2 * pad, line);
        const QString shown = p->fontMetrics().elidedText(text, Qt::ElideRight, int(r.width()));
        p->drawText(r, int(align | Qt::AlignVCenter), shown);
    };

    int pageNo = 1;
    const double bottom = height - line; // the page number goes below
    const auto footer = [&] {
        if (!p)
            return;
        p->setFont(body);
        p->drawText(QRectF(0, bottom, width, line), Qt::AlignCenter,
                    QStringLiteral("第 %1 页").arg(pageNo));
    };
    // Closes the page; false when the next would be past the pages asked for.
    const auto nextPage = [&] {
        footer();
        if (maxPages > 0 && pageNo >= maxPages)
            return false;
        if (p)
            device->newPage();
        ++pageNo;
        return true;
    };
    const auto tableHeader = [&](double y) {
        if (p) {
            p->setFont(bold);
            for (int c = 0; c < columns; ++c)
                cell(y, c, m_headers.value(c), c == 4 || c == 6 ? Qt::AlignRight : Qt::AlignLeft);
            p->drawLine(QPointF(0, y + line), QPointF(width, y + line));
            p->setFont(body);
        }
        return y + line;
    };
    const auto done = [&] {
        if (pages)
            *pages = pageNo;
        return true;
    };

    double y = 0;
    if (p) {
        p->setFont(title);
        p->drawText(QRectF(0, y, width, line * 1.6), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("收支查询"));
    }
    y += line * 1.8;
    if (p) {
        p->setFont(body);
        p->drawText(
            QRectF(0, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("时间范围：%1    类型：%2%3    共 %4 条")
                .arg(m_range, m_kind,
                     m_search.isEmpty() ? QString() : QStringLiteral("    查找：%1").arg(m_search))
                .arg(m_rows.size()));
    }
    y += line * 1.5;
    y = tableHeader(y);

    const Journal& j = m_rows.journal();
    const qsizetype n = m_rows.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (y + line > bottom) {
            if (!nextPage())
                return done();
            y = tableHeader(0);
        }
        if (p) {
            const qsizetype row = m_rows.row(i);
            cell(y, 0, QString::number(i + 1), Qt::AlignLeft);
            cell(y, 1, j.text(row, Journal::Time), Qt::AlignLeft);
            cell(y, 2, j.text(row, Journal::Kind), Qt::AlignLeft);
            cell(y, 3, j.text(row, Journal::Item), Qt::AlignLeft);
            cell(y, 4, Money::formatAmount(j.cents(row)), Qt::AlignRight);
            cell(y, 5, j.text(row, Journal::Remark).simplified(), Qt::AlignLeft);
            if (withBalance)
                cell(y, 6, Money::formatAmount(m_balances[size_t(i)]), Qt::AlignRight);
        }
        y += line;
        if (p && progress && i % 500 == 499 && !progress(i + 1, n))
            return false;
    }

    const QStringList totals = totalLines();
    if (y + line * (double(totals.size()) + 1) > bottom) {
        if (!nextPage())
            return done();
        y = 0;
    }
    if (p) {
        p->drawLine(QPointF(0, y + line * 0.25), QPointF(width, y + line * 0.25));
        p->setFont(bold);
        double at = y + line * 0.5;
        for (const QString& t : totals) {
            p->drawText(QRectF(0, at, width, line), Qt::AlignRight | Qt::AlignVCenter, t);
            at += line;
        }
    }
    footer();
    return done();
}

Result<bool> QueryReport::writePdf(const QString& path, const QString& title,
                                   const Report::Progress& progress) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("无法写入 %1（%2）").arg(path, file.errorString())};
    // The books are nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool whole = false;
    {
        // Each page goes to the file as it is done: the memory stays the same for any
        // number of pages.
        QPdfWriter pdf(&file);
        pdf.setTitle(title);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        whole = paint(&pdf, progress);
    }
    if (!whole) {
        file.cancelWriting();
        return false;
    }
    // A failed write, or a last flush onto a full disk, fails here; the commit alone does
    // not say so.
    if (file.error() != QFileDevice::NoError || !file.flush() || file.size() == 0) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Error{QStringLiteral("无法写入 %1（%2）").arg(path, why)};
    }
    if (!file.commit())
        return Error{QStringLiteral("无法写入 %1（%2）").arg(path, file.errorString())};
    return true;
}
