#pragma once

#include "KindTotals.h"
#include "Report.h"

#include <QDialog>

class QLabel;
class QPushButton;
class DataSession;
class QTableWidget;

// The rows a query lists, summed by item name: one line per name with its count, bought,
// sold and balance, sorted by any column (click its caption, or F2 on by keyboard), the
// totals of all below; printed from here, exported by the query window, which connects it.
class FrmItems : public QDialog {
    Q_OBJECT
public:
    // `count` rows summed up to `all`, said in `totalsText`; `caption` names the query.
    // With `measures`, the quantities bought and sold and their average prices as well.
    FrmItems(const QList<Report::ItemTotal>& totals, qsizetype count, const KindTotals& all,
             const QString& totalsText, const QString& caption, QWidget* parent,
             bool measures = false);

    QTableWidget* table() const { return m_table; }
    // A print into a file is never written over the books of `session` (WriteTarget).
    void guardPrintsWith(DataSession& session) { m_session = &session; }

signals:
    void exportWanted();

private:
    // A print preview of the lines in the order shown, with the totals of all.
    void print();

    QTableWidget* m_table;
    QString m_caption;
    bool m_measures;
    QList<std::pair<QString, QString>> m_totalsLines;
    DataSession* m_session = nullptr;
};
