#pragma once

#include "JournalQuery.h"
#include "Result.h"

#include <QDate>
#include <QString>
#include <QStringList>

class DataSession;
class QueryReport;
class QWidget;

// What the query window lists, taken away: a CSV file, a printed report or a PDF, the
// totals by item in a window of their own, a chart. Asks where to write through the
// window's file chooser and never writes one of the program's own files.
class QueryCommands {
public:
    // What the window lists now, as it shows it.
    struct Listed {
        JournalRows rows;
        QStringList headers;
        bool balances = false; // the running balance column is shown
        QDate from, to;
        QString kind;          // "所有交易", or the kind listed
        QString search;        // the search box's text
        QString sums;          // the line of count and sums under the list
        bool measures = false; // the shop's quantities are listed
        // "2026-01-01 至 2026-02-01"
        QString range() const;
        // The headers with those of the quantities, when listed.
        QStringList allHeaders() const;
    };

    QueryCommands(QWidget* window, DataSession& session);

    void exportList(const Listed& listed);
    void printList(const Listed& listed);
    void itemTotals(const Listed& listed);
    void chartList(const Listed& listed);

private:
    // Asks where to write the query's `suffix` file; empty when cancelled or refused (one
    // of the program's own files). `what` names the operation in the refusal.
    QString chooseTarget(const Listed& listed, const QString& title, const QString& what,
                         const QString& suffix, const QString& filter);
    // Says how writing a file for `what` ended: failed, cancelled (nothing written), or
    // `done`.
    void tellWritten(const QString& what, const Result<bool>& written, const QString& done);
    // Writes the report straight into a PDF file the user chooses.
    void writePdf(const Listed& listed, const QueryReport& report, int pages);

    QWidget* m_window;
    DataSession& m_session;
};
