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
    m.columns = m.balances ? 7 : 6;
    double allTw = 0;
    for (int c = 0; c < m.columns; ++c)
        allTw += kColumnTw[c];
    for (int c = 0; c < m.columns; ++c)
        m.columnX[c + 1] = m.columnX[c] + m.width * kColumnTw[c] / allTw;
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

bool QueryReport::paint(QPagedPaintDevice* device, const Report::Progress& progress,
                        int maxPages) const {
    QPainter p;
    if (!p.begin(device))
        return false;
    const Metrics m = metricsFor(device);
    const std::vector<Page> pages = layout(m, maxPages);
    bool whole = true;
    for (size_t k = 0; k < pages.size() && whole; ++k) {
        if (k > 0)
            device->newPage();
        whole = paintPage(p, m, pages[k], int(k) + 1, progress);
    }
    p.end();
    return whole;
}

bool QueryReport::paintPage(QPainter& p, const Metrics& m, const Page& page, int number,
                            const Report::Progress& progress) const {
    const auto cell = [&](double y, int c, const QString& text, Qt::Alignment align) {
        const QRectF r(m.columnX[c] + m.pad, y, m.columnX[c + 1] - m.columnX[c] - 2 * m.pad,
                       m.line);
        const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, int(r.width()));
        p.drawText(r, int(align | Qt::AlignVCenter), shown);
    };
    double y = 0;
    if (page.heading) {
        p.setFont(m.title);
        p.drawText(QRectF(0, y, m.width, m.line * 1.6), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("收支查询"));
        y += m.line * 1.8;
        p.setFont(m.body);
        p.drawText(
            QRectF(0, y, m.width, m.line), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("时间范围：%1    类型：%2%3    共 %4 条")
                .arg(m_range, m_kind,
                     m_search.isEmpty() ? QString() : QStringLiteral("    查找：%1").arg(m_search))
                .arg(m_rows.size()));
        y += m.line * 1.5;
    }
    if (page.header) {
        p.setFont(m.bold);
        for (int c = 0; c < m.columns; ++c)
            cell(y, c, m_headers.value(c), c == 4 || c == 6 ? Qt::AlignRight : Qt::AlignLeft);
        p.drawLine(QPointF(0, y + m.line), QPointF(m.width, y + m.line));
        y += m.line;
    }
    p.setFont(m.body);
    const Journal& j = m_rows.journal();
    for (qsizetype i = page.first; i < page.end; ++i) {
        const qsizetype row = m_rows.row(i);
        cell(y, 0, QString::number(i + 1), Qt::AlignLeft);
        cell(y, 1, j.text(row, Journal::Time), Qt::AlignLeft);
        cell(y, 2, j.text(row, Journal::Kind), Qt::AlignLeft);
        cell(y, 3, j.text(row, Journal::Item), Qt::AlignLeft);
        cell(y, 4, Money::formatAmount(j.cents(row)), Qt::AlignRight);
        cell(y, 5, j.text(row, Journal::Remark).simplified(), Qt::AlignLeft);
        if (m.balances)
            cell(y, 6, Money::formatAmount(m_balances[size_t(i)]), Qt::AlignRight);
        y += m.line;
        if (progress && i % 500 == 499 && !progress(i + 1, m_rows.size()))
            return false;
    }
    if (page.totals) {
        p.drawLine(QPointF(0, y + m.line * 0.25), QPointF(m.width, y + m.line * 0.25));
        p.setFont(m.bold);
        double at = y + m.line * 0.5;
        for (const QString& t : totalLines()) {
            p.drawText(QRectF(0, at, m.width, m.line), Qt::AlignRight | Qt::AlignVCenter, t);
            at += m.line;
        }
    }
    p.setFont(m.body);
    p.drawText(QRectF(0, m.bottom, m.width, m.line), Qt::AlignCenter,
               QStringLiteral("第 %1 页").arg(number));
    return true;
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
        Error why = Report::cannotWrite(file);
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return Report::cannotWrite(file);
    return true;
}
