#pragma once

#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The first worksheet of an xlsx workbook as rows of cell texts, read from the workbook's
// bytes: the zip through minizip, the sheet and its shared strings through Qt's XML reader.
// A cell's number is its text as stored; an empty row stays, so rows keep their numbers.
namespace XlsxSheet {

Result<QList<QStringList>> firstSheet(const QByteArray& workbook);
// The sheet of that number, from 1 (xl/worksheets/sheetN.xml), the same way.
Result<QList<QStringList>> sheet(const QByteArray& workbook, int number);

} // namespace XlsxSheet
