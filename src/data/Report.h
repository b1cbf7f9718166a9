#pragma once

#include "JournalQuery.h"
#include "KindTotals.h"
#include "Result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the query window hands over: its rows as a spreadsheet file, and their sums by
// month for the chart.
namespace Report {

// The bought and sold totals of one month.
struct Month {
    QDate first; // the first day of the month
    KindTotals totals;
};

// Every month from that of `from` to that of `to`, in order, empty ones included, with the
// totals of the rows that lie in it.
QList<Month> monthly(const JournalRows& rows, const QDate& from, const QDate& to);

// Called now and then while rows are written: how many are done of how many; false stops.
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line
// break. A text that a spreadsheet would take for a formula (it starts with = + - @ or a
// tab or carriage return) gets a leading apostrophe, so that it stays text.
QByteArray csvField(QByteArrayView utf8, bool isText = true);

// Writes the rows in list order to `path` as UTF-8 CSV with a byte-order mark: a line of
// `headers`, then per row its number in the list, time, kind, item, amount (a number with
// two decimals) and remark, each line ended by CR LF. The file appears whole or not at
// all. False when `progress` stopped it (no file then).
Result<bool> writeCsv(const JournalRows& rows, const QStringList& headers, const QString& path,
                      const Progress& progress = {});

} // namespace Report
