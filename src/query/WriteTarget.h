#pragma once

#include "Result.h"

#include <QString>

class DataSession;
class QPrinter;
class QWidget;

// Where the query's exports, PDFs and prints may go: anywhere but the books' own files.

// Refuses `target` as a file that `what` ("导出", "存为 PDF") writes when it is one of the
// books' own files (the data file, a copy, the backup file); the error says which.
Status refuseOwnFile(DataSession& session, const QString& target, const QString& what);

// Whether a print into a file (Qt's print dialog, "打印到文件") aims at one of the books'
// own files: then the user is told, and nothing may be painted on `printer`.
bool refusesPrintFile(QWidget* window, DataSession& session, const QPrinter* printer);
