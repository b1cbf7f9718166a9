#pragma once

#include "JournalQuery.h"
#include "Report.h"

#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// The printed form of a query's answer: the title "收支查询", the range and the kind, the
// rows in a table whose header comes again on every page, and after the last row the
// totals bought and sold and the balance, each exact to the cent.
class QueryReport {
public:
    QueryReport(const JournalRows& rows, QStringList headers, QString range, QString kind);

    // Paints every page; false when `progress` stopped it midway.
    bool paint(QPagedPaintDevice* device, const Report::Progress& progress = {}) const;

    // The lines that close the report.
    QStringList totalLines() const;

private:
    JournalRows m_rows;
    QStringList m_headers;
    QString m_range;
    QString m_kind;
};
