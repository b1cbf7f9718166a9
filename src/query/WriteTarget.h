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

// A print into a file, painted whole before it takes the place of the file chosen: while
// it lives, the printer writes a file of its own beside the target (readable by the owner
// alone); finish() puts it in the target's place, or says why not. A print that is no
// print into a file is left as it is. Refused (refused() true) when the target is one of
// the books' own files: then nothing may be painted.
class PrintFile {
public:
    PrintFile(QWidget* window, DataSession& session, QPrinter* printer);
    ~PrintFile();
    PrintFile(const PrintFile&) = delete;
    PrintFile& operator=(const PrintFile&) = delete;
    bool refused() const { return m_refused; }
    // Once the painter has ended.
    void finish();

private:
    QWidget* m_window;
    QPrinter* m_printer;
    QString m_target, m_temp;
    bool m_refused = false;
};
