#pragma once

#include "JournalQuery.h"
#include "KindTotals.h"
#include "Result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QFileDevice;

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

// The captions of an entry's quantity, unit and unit price, as lists and files name them.
QStringList measureHeaders();

// Writes the rows in list order to `path` as UTF-8 CSV with a byte-order mark: a line of
// `headers`, then per row its number in the list, time, kind, item, amount (a number with
// two decimals), remark, with `measures` its quantity, unit and unit price, and, when
// `balances` holds one per row, the running balance; each line ended by CR LF. After an
// empty line come the totals: the count, bought, sold and the balance. The file appears
// whole or not at all. False when `progress` stopped it (no file then).
Result<bool> writeCsv(const JournalRows& rows, const QStringList& headers, const QString& path,
                      const Progress& progress = {}, const std::vector<qint64>& balances = {},
                      bool measures = false);

// A write into `file` (an export of the windows' own, a PDF) failed: why, in the user's
// words, from the system's error that the call that failed left; call it right after.
Error cannotWrite(const QFileDevice& file, qint64 needed = 0);

// The totals lines that end a CSV and a printout: what each says, and its value.
QList<std::pair<QString, QString>> totalsLines(qsizetype count, const KindTotals& totals);

// What the entries of one kind with a quantity add up to: the quantity of each unit (""
// for none) in thousandths, in the order the units first appear, and their amounts.
struct KindQuantities {
    std::vector<std::pair<QString, qint64>> byUnit;
    qint64 cents = 0;
    bool overflowed = false;
    void count(const QString& unit, qint64 quantity, qint64 amount);
};

// The entries of one item name among the listed rows: how many, and their sums.
struct ItemTotal {
    QString item;
    qsizetype count = 0;
    KindTotals totals;
    KindQuantities bought = {}, sold = {}; // with `measures` only
};
// One per item name, in the order each name first appears; names compare exactly. With
// `measures`, also the quantities bought and sold.
QList<ItemTotal> totalsByItem(const JournalRows& rows, bool measures = false);
// The captions of the columns of totals by item.
QStringList itemTotalsHeaders(bool measures = false);
// One line of cells per item: name, count, bought, sold, balance ("超出范围" for a sum out
// of range); with `measures`, then the quantity bought ("12.5 斤、3 袋") and its average
// price, and the same of what was sold. An average is the amounts over the quantity, to
// the cent, of the entries with a quantity; there is none of quantities in more than one
// unit ("单位不一").
QStringList itemTotalsCells(const ItemTotal& total, bool measures = false);
// Writes totals by item to `path` as UTF-8 CSV, as writeCsv writes rows, ending with the
// totals of all `count` rows they sum up.
Result<bool> writeItemCsv(const QList<ItemTotal>& totals, qsizetype count, const KindTotals& all,
                          const QString& path, bool measures = false);

} // namespace Report
