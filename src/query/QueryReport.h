#pragma once

#include "JournalQuery.h"
#include "Report.h"
#include "Result.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;
class QPagedPaintDevice;

// The printed form of a query's answer: the title "收支查询", the range and the kind, the
// rows in a table whose header comes again on every page, and after the last row the
// count, the totals bought and sold and the balance, each exact to the cent.
class QueryReport {
public:
    QueryReport(const JournalRows& rows, QStringList headers, QString range, QString kind);

    // Paints every page, or the first `maxPages` when that is more than 0; false when
    // `progress` stopped it midway.
    bool paint(QPagedPaintDevice* device, const Report::Progress& progress = {},
               int maxPages = 0) const;
    // How many pages paint() makes on `device`; counted without painting, in a moment.
    int pageCount(QPagedPaintDevice* device) const;
    // Writes the report as a PDF file at `path` (A4), each page to the file as it is done;
    // false when `progress` stopped it, and then nothing is written.
    Result<bool> writePdf(const QString& path, const QString& title,
                          const Report::Progress& progress = {}) const;

    // The lines that close the report.
    QStringList totalLines() const;
    // A last column "结余": the running balance, one per row (runningBalances).
    void setBalances(std::vector<qint64> balances) { m_balances = std::move(balances); }
    // The search the rows were found by, named under the title.
    void setSearch(QString text) { m_search = std::move(text); }
    // Columns of the quantity, unit and unit price after the remark; the headers given
    // name them there.
    void setMeasures(bool on) { m_measures = on; }

private:
    // The measures of the report on a device: fonts, line height, where each column starts.
    struct Metrics {
        QFont body, bold, title;
        double width = 0, line = 0, pad = 0, bottom = 0;
        bool balances = false;
        int columns = 6;
        double columnX[11] = {0};
        bool right[10] = {false}; // the column's texts stand at its right
    };
    // What one page holds: rows [first, end) of the answer, whether it opens with the
    // title, whether its rows have the table's header, whether it closes with the totals.
    struct Page {
        qsizetype first, end;
        bool heading, header, totals;
    };
    Metrics metricsFor(QPagedPaintDevice* device) const;
    // Where the pages break, the first `maxPages` of them when that is more than 0: the
    // count of pages and the painting both come from it, so they always agree.
    std::vector<Page> layout(const Metrics& m, int maxPages) const;
    // What a page is drawn on: a painter, or a PDF of the program's own.
    class Canvas;
    class PainterCanvas;
    class PdfCanvas;
    enum class Drawn { Whole, Stopped, ForQt };
    // Paints one page; false when `progress` stopped it.
    bool paintPage(Canvas& canvas, const Metrics& m, const Page& page, int number,
                   const Report::Progress& progress) const;
    // Writes the PDF onto `out` by itself; ForQt when it stopped at a text that only Qt's
    // engine can draw.
    Drawn writeOwnPdf(QIODevice* out, const QString& title, const Report::Progress& progress) const;

    JournalRows m_rows;
    QStringList m_headers;
    QString m_range;
    QString m_kind;
    std::vector<qint64> m_balances;
    QString m_search;
    bool m_measures = false;
};
