/*
 * Turns the listed journal rows into a workbook and puts it in the target's place once it is
 * complete. write() fills the three sheets one after another through Sheet, which passes cells to
 * libxlsxwriter and remembers the widest text of each column, so setWidths() has to follow a
 * sheet's last cell. The library keeps the cells until workbook_close() writes the temporary file,
 * and only then is that file copied to the target. Sheets and formats belong to the workbook and
 * must not be used after it is closed.
 */
#include "XlsxExport.h"

#include "ExportFile.h"
#include "FileCopy.h"
#include "Measure.h"
#include "Money.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>

namespace XlsxExport {

namespace {

// Widths in characters, wide characters counting two, as a sheet measures them.
double widthOf(const QString& text) {
    // Counts UTF-16 units: "买入" gives 4 and "ab" gives 2, while a character stored as a surrogate
    // pair gives 4, since both halves lie above 0x2e80.
    double w = 0;
    for (const QChar c : text)
        w += c.unicode() >= 0x2e80 ? 2.0 : 1.0;
    return w;
}

class Sheet {
public:
    Sheet(lxw_workbook* book, const char* name, lxw_format* bold)
        : m_sheet(workbook_add_worksheet(book, name)), m_bold(bold) {}

    void header(const QStringList& captions) {
        for (qsizetype c = 0; c < captions.size(); ++c)
            text(0, int(c), captions[c], m_bold);
    }
    void text(lxw_row_t row, int col, const QString& value, lxw_format* format = nullptr) {
        const QByteArray utf8 = value.toUtf8();
        worksheet_write_string(m_sheet, row, lxw_col_t(col), utf8.constData(), format);
        fit(col, widthOf(value));
    }
    // The caller gives the width, because the text shown depends on the cell format and not on the
    // value alone.
    void number(lxw_row_t row, int col, double value, lxw_format* format, double width) {
        worksheet_write_number(m_sheet, row, lxw_col_t(col), value, format);
        fit(col, width);
    }
    void time(lxw_row_t row, int col, const QDateTime& t, lxw_format* format) {
        lxw_datetime dt{t.date().year(), t.date().month(),  t.date().day(),
                        t.time().hour(), t.time().minute(), double(t.time().second())};
        worksheet_write_datetime(m_sheet, row, lxw_col_t(col), &dt, format);
        // "yyyy-mm-dd hh:mm:ss" is 19 characters long.
        fit(col, 19);
    }
    // The widths found, set once the sheet is written (they go before its rows in the file,
    // so a sheet of constant memory takes them first: see setWidths()).
    void setWidths() {
        // Two characters are added as margin and the result is capped at 60, so a widest text of
        // 12 gives a column of 14 and a long remark cannot stretch the sheet.
        for (size_t c = 0; c < m_widths.size(); ++c)
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c),
                                 std::min(m_widths[c] + 2, 60.0), nullptr);
    }
    void fit(int col, double width) {
        // A column seen for the first time starts at 6, which keeps columns with short texts
        // readable; columns skipped on the way get the same start.
        if (size_t(col) >= m_widths.size())
            m_widths.resize(size_t(col) + 1, 6);
        m_widths[size_t(col)] = std::max(m_widths[size_t(col)], width);
    }
    lxw_worksheet* sheet() const { return m_sheet; }

private:
    lxw_worksheet* m_sheet;
    lxw_format* m_bold;
    std::vector<double> m_widths;
};

// For display in a cell only: 1234 cents become 12.34. Sums are made in whole cents before they
// come here.
double yuan(qint64 cents) {
    return double(cents) / 100.0;
}

} // namespace

// `c.rows` must not be null. The result is true when the file is in place, false when `progress`
// stopped the export, and an Error when writing failed.
Result<bool> write(const Content& c, const QString& path, const Report::Progress& progress) {
    const JournalRows& rows = *c.rows;
    const Journal& j = rows.journal();
    // The workbook's writer needs a name of its own: it is made in the system's temporary
    // folder (where the next start removes what a killed export left, never beside the
    // user's files) and copied whole into the target's place.
    QTemporaryFile temp(ExportFile::tempTemplate(QStringLiteral("xlsx")));
    if (!temp.open())
        return Error{QStringLiteral("无法写入 %1（%2）").arg(path, temp.errorString())};
    const QByteArray tempPath = QFile::encodeName(temp.fileName());
    // Opening made the file and fixed its name; the handle is closed so that the library can open
    // that name itself. `temp` still removes the file when it goes out of scope, which covers the
    // early returns.
    temp.close();
    lxw_workbook* book = workbook_new(tempPath.constData());
    if (!book)
        return Error{QStringLiteral("无法写入 %1").arg(path)};
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "0.00");
    lxw_format* when = workbook_add_format(book);
    format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
    lxw_format* quantity = workbook_add_format(book);
    format_set_num_format(quantity, "0.###");
    lxw_format* price = workbook_add_format(book);
    format_set_num_format(price, "0.00##");

    Sheet list(book, "收支明细", bold);
    list.header(c.headers);
    const qsizetype n = rows.size();
    // Balances are written only when there is exactly one per row; with any other count the column
    // is left out, so the index below stays in range.
    const bool withBalance = c.balances.size() == size_t(n) && n > 0;
    for (qsizetype i = 0; i < n; ++i) {
        // `i` is the place in the list and `row` the place in the journal. Balances follow the
        // list and are read with `i`.
        const qsizetype row = rows.row(i);
        // Row 0 holds the captions.
        const lxw_row_t r = lxw_row_t(i + 1);
        int col = 0;
        list.number(r, col++, double(i + 1), nullptr, double(QString::number(i + 1).size()));
        const QString stamp = j.text(row, Journal::Time);
        const QDateTime t = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A time of another form (an older program's) goes out as the text it is.
        if (t.isValid())
            list.time(r, col++, t, when);
        else
            list.text(r, col++, stamp);
        list.text(r, col++, j.text(row, Journal::Kind));
        list.text(r, col++, j.text(row, Journal::Item));
        if (j.amountIsNumber(row))
            list.number(r, col++, yuan(j.cents(row)), money, 12);
        else
            list.text(r, col++, j.text(row, Journal::Amount));
        list.text(r, col++, j.text(row, Journal::Remark));
        if (c.measures) {
            const std::optional<qint64> q =
                Measure::readQuantity(j.measure(row, Journal::Quantity));
            // Quantities are held in thousandths, so 1500 is written as 1.5. One that cannot be
            // read leaves its cell empty, and `col` still moves on so that later values stay under
            // their captions.
            if (q)
                list.number(r, col, double(*q) / 1000.0, quantity, 10);
            ++col;
            list.text(r, col++, QString::fromUtf8(j.measure(row, Journal::Unit)));
            // Prices are held in ten-thousandths: 12500 is written as 1.25.
            const std::optional<qint64> p = Measure::readPrice(j.measure(row, Journal::Price));
            if (p)
                list.number(r, col, double(*p) / 10000.0, price, 10);
            ++col;
        }
        if (withBalance)
            list.number(r, col++, yuan(c.balances[size_t(i)]), money, 12);
        // Asked after every 65536 rows, first at i = 65535. On a stop the workbook is still
        // closed, since that frees it; the target has not been touched.
        if (progress && i % 65536 == 65535 && !progress(i + 1, n)) {
            workbook_close(book);
            return false;
        }
    }
    // Leaves one empty row after the list: with 3 entries in rows 1 to 3, the totals start in row
    // 5.
    lxw_row_t r = lxw_row_t(n + 2);
    for (const auto& [what, value] : Report::totalsLines(n, rows.kindTotals())) {
        list.text(r, 0, what, bold);
        // A total that does not parse as a number is written as text. The entry count gets no
        // money format, or it would show decimals.
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok)
            list.number(r, 1, v, what == u"条数" ? nullptr : money, 12);
        else
            list.text(r, 1, value);
        ++r;
    }
    list.setWidths();

    Sheet items(book, "按物品汇总", bold);
    items.header(Report::itemTotalsHeaders(c.measures));
    const QList<Report::ItemTotal> totals = Report::totalsByItem(rows, c.measures);
    for (qsizetype i = 0; i < totals.size(); ++i) {
        const QStringList cells = Report::itemTotalsCells(totals[i], c.measures);
        // Column 0 stays text even when an item's name reads as a number, such as "2024".
        for (qsizetype k = 0; k < cells.size(); ++k) {
            bool ok = false;
            const double v = cells[k].toDouble(&ok);
            // The counts and the sums as numbers; names, quantities with units, and what is
            // out of range as text.
            if (ok && k > 0)
                items.number(lxw_row_t(i + 1), int(k), v, k == 1 ? nullptr : money, 12);
            else
                items.text(lxw_row_t(i + 1), int(k), cells[k]);
        }
    }
    items.setWidths();

    Sheet months(book, "按月汇总", bold);
    months.header({QStringLiteral("月份"), QStringLiteral("买入"), QStringLiteral("卖出"),
                   QStringLiteral("结余")});
    const QList<Report::Month> byMonth = Report::monthly(rows, c.from, c.to);
    for (qsizetype i = 0; i < byMonth.size(); ++i) {
        const Report::Month& m = byMonth[i];
        const lxw_row_t row = lxw_row_t(i + 1);
        months.text(row, 0, m.first.toString(QStringLiteral("yyyy-MM")));
        // A month whose sums overflowed gets a note instead of amounts, and its other two cells
        // stay empty.
        if (m.totals.overflowed()) {
            months.text(row, 1, QStringLiteral("超出范围"));
            continue;
        }
        months.number(row, 1, yuan(m.totals.buyCents()), money, 12);
        months.number(row, 2, yuan(m.totals.sellCents()), money, 12);
        months.number(row, 3, yuan(m.totals.balanceCents()), money, 12);
    }
    months.setWidths();

    // Closing writes the file and frees the workbook, on failure too, so `book` is not closed
    // again here.
    if (const lxw_error e = workbook_close(book); e != LXW_NO_ERROR) {
        QFile::remove(QString::fromUtf8(tempPath));
        return Error{
            QStringLiteral("无法写入 %1（%2）").arg(path, QString::fromUtf8(lxw_strerror(e)))};
    }
    {
        // ReadWrite keeps the content just written, where WriteOnly alone would empty it. The
        // block closes the handle before the copy starts.
        QFile written(QString::fromUtf8(tempPath));
        if (written.open(QIODevice::ReadWrite))
            FileCopy::ownerOnly(written); // the books are nobody else's business
    }
    // Copied into a file of its own beside the target, put in its place when whole, and
    // readable by the owner alone.
    const Status copied = ExportFile::placeWhole(QString::fromUtf8(tempPath), path);
    QFile::remove(QString::fromUtf8(tempPath));
    if (!copied)
        return Error{QStringLiteral("无法写入 %1（%2）").arg(path, copied.error())};
    return true;
}

} // namespace XlsxExport
