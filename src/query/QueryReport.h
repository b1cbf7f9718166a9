#pragma once

#include "JournalQuery.h"
#include "Report.h"
#include "Result.h"

#include <QString>
#include <QStringList>

#include <vector>

class QPagedPaintDevice;
class QPainter;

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

private:
    // Paints with `painter`, or only counts the pages into `pages` without one.
    bool walk(QPagedPaintDevice* device, QPainter* painter, const Report::Progress& progress,
              int maxPages, int* pages) const;

    JournalRows m_rows;
    QStringList m_headers;
    QString m_range;
    QString m_kind;
    std::vector<qint64> m_balances;
    QString m_search;
};
