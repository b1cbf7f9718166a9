#include "QueryReport.h"

#include "Money.h"
#include "PdfDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {
// The list's column widths in twips, as the query window lays them out; with quantities,
// their three after the remark, the number, kind, item and remark narrower; the balance
// last.
constexpr double kColumnTw[] = {1000, 2000, 1100, 1600, 1000, 2000};
constexpr double kColumnWithMeasuresTw[] = {700, 2000, 800, 1300, 1000, 1300};
constexpr double kMeasureTw[] = {700, 600, 800};
constexpr double kBalanceTw = 1200;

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

QueryReport::Metrics QueryReport::metricsFor(QPagedPaintDevice* device) const {
    Metrics m;
    const QRectF page = device->pageLayout().paintRectPixels(device->logicalDpiX());
    m.width = page.width();
    // One face for the Chinese and the Latin text alike; the system's own where it has none.
    // Not Noto CJK: it draws 大, 米, 入, 一 and others with the glyphs of the Kangxi radicals,
    // and the PDF's text layer then reads back the radicals (⼤, ⽶), so the text of the
    // report could be neither found nor copied.
    m.body = QApplication::font();
    m.body.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), m.body.family()});
    m.body.setPointSizeF(9);
    m.bold = m.body;
    m.bold.setBold(true);
    m.title = m.body;
    m.title.setPointSizeF(16);
    m.title.setBold(true);
    m.line = QFontMetricsF(m.body, device).height() * 1.5;
    m.pad = m.line * 0.2;
    m.bottom = page.height() - m.line; // the page number goes below

    m.balances = m_balances.size() == size_t(m_rows.size()) && !m_balances.empty();
    // Each column's width, and whether its texts stand at its right.
    double widths[10] = {};
    const double* base = m_measures ? kColumnWithMeasuresTw : kColumnTw;
    m.columns = 0;
    const auto add = [&](double w, bool right) {
        widths[m.columns] = w;
        m.right[m.columns++] = right;
    };
    for (int c = 0; c < 6; ++c)
        add(base[c], c == 4);
    for (int c = 0; m_measures && c < 3; ++c)
        add(kMeasureTw[c], c != 1);
    if (m.balances)
        add(kBalanceTw, true);
    double allTw = 0;
    for (int c = 0; c < m.columns; ++c)
        allTw += widths[c];
    for (int c = 0; c < m.columns; ++c)
        m.columnX[c + 1] = m.columnX[c] + m.width * widths[c] / allTw;
    return m;
}

std::vector<QueryReport::Page> QueryReport::layout(const Metrics& m, int maxPages) const {
    // The first page opens with the title and the line of the range; every page of rows
    // with the table's header; the totals follow the last row, on a page of their own
    // when they do not fit below it.
    std::vector<Page> pages;
    Page page{0, 0, true, true, false};
    double y = m.line * 1.8 + m.line * 1.5 + m.line;
    // Closes the page; false when the next would be past the pages asked for.
    const auto next = [&](qsizetype row, bool header) {
        page.end = row;
        pages.push_back(page);
        if (maxPages > 0 && int(pages.size()) >= maxPages)
            return false;
        page = Page{row, row, false, header, false};
        y = header ? m.line : 0;
        return true;
    };
    const qsizetype n = m_rows.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (y + m.line > m.bottom && !next(i, true))
            return pages;
        y += m.line;
    }
    if (y + m.line * (double(totalLines().size()) + 1) > m.bottom && !next(n, false))
        return pages;
    page.end = n;
    page.totals = true;
    pages.push_back(page);
    return pages;
}

int QueryReport::pageCount(QPagedPaintDevice* device) const {
    return int(layout(metricsFor(device), 0).size());
}

// What paintPage draws with: a face, a text in a box, a line, in the device's pixels.
class QueryReport::Canvas {
public:
    enum Face { Body, Bold, Title };
    virtual ~Canvas() = default;
    virtual void setFace(Face face) = 0;
    // `text` aligned in `box`, cut with "…" where it is wider than the box when `elide`.
    virtual void text(const QRectF& box, Qt::Alignment align, const QString& text, bool elide) = 0;
    virtual void line(QPointF from, QPointF to) = 0;
};

class QueryReport::PainterCanvas : public Canvas {
public:
    PainterCanvas(QPainter& p, const Metrics& m) : m_p(p), m_m(m) {}
    void setFace(Face face) override {
        m_p.setFont(face == Title ? m_m.title : face == Bold ? m_m.bold : m_m.body);
    }
    void text(const QRectF& box, Qt::Alignment align, const QString& text, bool elide) override {
        m_p.drawText(box, int(align),
                     elide ? m_p.fontMetrics().elidedText(text, Qt::ElideRight, int(box.width()))
                           : text);
    }
    void line(QPointF from, QPointF to) override { m_p.drawLine(from, to); }

private:
    QPainter& m_p;
    const Metrics& m_m;
};

// Draws onto a PdfDocument what a QPdfWriter would have: the same boxes, scaled from its
// pixels to points, each text placed on its baseline as Qt places it in its box.
class QueryReport::PdfCanvas : public Canvas {
public:
    PdfCanvas(PdfDocument& pdf, QPagedPaintDevice& device, const Metrics& m)
        : m_pdf(pdf), m_scale(72.0 / device.logicalDpiY()),
          m_origin(device.pageLayout().paintRectPoints().topLeft()) {
        const QFont* fonts[] = {&m.body, &m.bold, &m.title};
        for (int f = 0; f < 3; ++f) {
            const QFontMetricsF metrics(*fonts[f], &device);
            m_faces[f] = {fonts[f]->pointSizeF(), metrics.ascent(), metrics.height(), f != Body};
        }
    }
    void setFace(Face face) override { m_face = m_faces[face]; }
    void text(const QRectF& box, Qt::Alignment align, const QString& text, bool elide) override {
        const double size = m_face.points;
        const QString shown = elide ? m_pdf.elided(text, size, box.width() * m_scale) : text;
        if (!m_pdf.covers(shown)) {
            m_uncovered = true;
            return;
        }
        const double width = m_pdf.width(shown, size) / m_scale;
        double x = box.left();
        if (align & Qt::AlignRight)
            x = box.right() - width;
        else if (align & Qt::AlignHCenter)
            x = box.center().x() - width / 2;
        const double baseline = box.top() + (box.height() - m_face.height) / 2 + m_face.ascent;
        m_pdf.text(point(QPointF(x, baseline)), size, m_face.bold, shown);
    }
    void line(QPointF from, QPointF to) override {
        m_pdf.line(point(from), point(to), m_scale); // a pixel wide, as Qt's default pen
    }
    bool uncovered() const { return m_uncovered; }

private:
    QPointF point(QPointF pixels) const { return m_origin + pixels * m_scale; }
    struct FaceSize {
        double points, ascent, height;
        bool bold;
    };
    PdfDocument& m_pdf;
    double m_scale;
    QPointF m_origin;
    FaceSize m_faces[3];
    FaceSize m_face{};
    bool m_uncovered = false;
};

bool QueryReport::paint(QPagedPaintDevice* device, const Report::Progress& progress,
                        int maxPages) const {
    QPainter p;
    if (!p.begin(device))
        return false;
    const Metrics m = metricsFor(device);
    PainterCanvas canvas(p, m);
    const std::vector<Page> pages = layout(m, maxPages);
    bool whole = true;
    for (size_t k = 0; k < pages.size() && whole; ++k) {
        if (k > 0)
            device->newPage();
        whole = paintPage(canvas, m, pages[k], int(k) + 1, progress);
    }
    p.end();
    return whole;
}

bool QueryReport::paintPage(Canvas& canvas, const Metrics& m, const Page& page, int number,
                            const Report::Progress& progress) const {
    const auto cell = [&](double y, int c, const QString& text, Qt::Alignment align) {
        const QRectF r(m.columnX[c] + m.pad, y, m.columnX[c + 1] - m.columnX[c] - 2 * m.pad,
                       m.line);
        canvas.text(r, align | Qt::AlignVCenter, text, true);
    };
    double y = 0;
    if (page.heading) {
        canvas.setFace(Canvas::Title);
        canvas.text(QRectF(0, y, m.width, m.line * 1.6), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("收支查询"), false);
        y += m.line * 1.8;
        canvas.setFace(Canvas::Body);
        canvas.text(
            QRectF(0, y, m.width, m.line), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("时间范围：%1    类型：%2%3    共 %4 条")
                .arg(m_range, m_kind,
                     m_search.isEmpty() ? QString() : QStringLiteral("    查找：%1").arg(m_search))
                .arg(m_rows.size()),
            false);
        y += m.line * 1.5;
    }
    if (page.header) {
        canvas.setFace(Canvas::Bold);
        for (int c = 0; c < m.columns; ++c)
            cell(y, c, m_headers.value(c), m.right[c] ? Qt::AlignRight : Qt::AlignLeft);
        canvas.line(QPointF(0, y + m.line), QPointF(m.width, y + m.line));
        y += m.line;
    }
    canvas.setFace(Canvas::Body);
    const Journal& j = m_rows.journal();
    for (qsizetype i = page.first; i < page.end; ++i) {
        const qsizetype row = m_rows.row(i);
        cell(y, 0, QString::number(i + 1), Qt::AlignLeft);
        cell(y, 1, j.text(row, Journal::Time), Qt::AlignLeft);
        cell(y, 2, j.text(row, Journal::Kind), Qt::AlignLeft);
        cell(y, 3, j.text(row, Journal::Item), Qt::AlignLeft);
        cell(y, 4, Money::formatAmount(j.cents(row)), Qt::AlignRight);
        cell(y, 5, j.text(row, Journal::Remark).simplified(), Qt::AlignLeft);
        int c = 6;
        for (int f = 0; m_measures && f < Journal::MeasureCount; ++f, ++c)
            cell(y, c, QString::fromUtf8(j.measure(row, f)),
                 m.right[c] ? Qt::AlignRight : Qt::AlignLeft);
        if (m.balances)
            cell(y, c, Money::formatAmount(m_balances[size_t(i)]), Qt::AlignRight);
        y += m.line;
        if (progress && i % 500 == 499 && !progress(i + 1, m_rows.size()))
            return false;
    }
    if (page.totals) {
        canvas.line(QPointF(0, y + m.line * 0.25), QPointF(m.width, y + m.line * 0.25));
        canvas.setFace(Canvas::Bold);
        double at = y + m.line * 0.5;
        for (const QString& t : totalLines()) {
            canvas.text(QRectF(0, at, m.width, m.line), Qt::AlignRight | Qt::AlignVCenter, t,
                        false);
            at += m.line;
        }
    }
    canvas.setFace(Canvas::Body);
    canvas.text(QRectF(0, m.bottom, m.width, m.line), Qt::AlignCenter,
                QStringLiteral("第 %1 页").arg(number), false);
    return true;
}

QueryReport::Drawn QueryReport::writeOwnPdf(QIODevice* out, const QString& title,
                                            const Report::Progress& progress) const {
    // The measures and the pages are a QPdfWriter's, which paints nothing here: the file
    // breaks its pages where the preview and the printer do.
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter device(&nowhere);
    device.setPageSize(QPageSize(QPageSize::A4));
    const Metrics m = metricsFor(&device);
    const std::unique_ptr<PdfDocument> pdf = PdfDocument::create(m.body, out);
    if (!pdf)
        return Drawn::ForQt;
    PdfCanvas canvas(*pdf, device, m);
    const QSizeF size = device.pageLayout().fullRectPoints().size();
    const std::vector<Page> pages = layout(m, 0);
    for (size_t k = 0; k < pages.size(); ++k) {
        pdf->beginPage(size);
        if (!paintPage(canvas, m, pages[k], int(k) + 1, progress))
            return Drawn::Stopped;
        if (canvas.uncovered())
            return Drawn::ForQt;
        pdf->endPage();
    }
    // A failed write shows in the file's error as well, which the caller looks at; a font
    // that could not be cut to its subset leaves the file to Qt.
    return pdf->finish(title) ? Drawn::Whole : Drawn::ForQt;
}

Result<bool> QueryReport::writePdf(const QString& path, const QString& title,
                                   const Report::Progress& progress) const {
    // Into a file of its own each time, put in place only when it is whole.
    const auto save = [&](auto draw) -> Result<Drawn> {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return Error{QStringLiteral("无法写入 %1（%2）").arg(path, file.errorString())};
        // The books are nobody else's business.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const Drawn drawn = draw(file);
        if (drawn != Drawn::Whole) {
            file.cancelWriting();
            return drawn;
        }
        // A failed write, or a last flush onto a full disk, fails here; the commit alone
        // does not say so.
        if (file.error() != QFileDevice::NoError || !file.flush() || file.size() == 0) {
            Error why = Report::cannotWrite(file);
            file.cancelWriting();
            return why;
        }
        if (!file.commit())
            return Report::cannotWrite(file);
        return Drawn::Whole;
    };
    Result<Drawn> drawn =
        save([&](QSaveFile& file) { return writeOwnPdf(&file, title, progress); });
    // A text the program cannot place by itself (one to shape, or in a font it cannot
    // embed) is drawn by Qt: slower, but every character is there.
    if (drawn && *drawn == Drawn::ForQt)
        drawn = save([&](QSaveFile& file) {
            // Each page goes to the file as it is done: the memory stays the same for any
            // number of pages.
            QPdfWriter pdf(&file);
            pdf.setTitle(title);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            return paint(&pdf, progress) ? Drawn::Whole : Drawn::Stopped;
        });
    if (!drawn)
        return Error{drawn.error()};
    return *drawn == Drawn::Whole;
}
