#pragma once

#include "JournalQuery.h"
#include "Report.h"
#include "Result.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// The query window's list as an Excel workbook, written with libxlsxwriter: a sheet
// "收支明细" with the rows as writeCsv gives them (real dates and times, amounts as numbers
// with two decimals, the totals after them), a sheet "按物品汇总" with the totals by item,
// and a sheet "按月汇总" with the months the chart shows. Each sheet has a header row and
// columns as wide as their texts. The file appears whole or not at all.
namespace XlsxExport {

struct Content {
    const JournalRows* rows = nullptr;
    QStringList headers;          // of the list, as the CSV's
    std::vector<qint64> balances; // one per row, or none
    bool measures = false;
    QDate from, to; // the range the months cover
};

// False when `progress` stopped it (no file then).
Result<bool> write(const Content& content, const QString& path,
                   const Report::Progress& progress = {});

} // namespace XlsxExport
