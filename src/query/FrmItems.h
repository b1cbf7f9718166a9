#pragma once

#include "KindTotals.h"
#include "Report.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// The rows a query lists, summed by item name: one line per name with its count, bought,
// sold and balance, sorted by any column (click its caption, or F2 to F6 by keyboard), the
// totals of all below. Export and print are the query window's, which connects them.
class FrmItems : public QDialog {
    Q_OBJECT
public:
    FrmItems(const QList<Report::ItemTotal>& totals, const QString& totalsText,
             const QString& caption, QWidget* parent);

    QTableWidget* table() const { return m_table; }

signals:
    void exportWanted();
    void printWanted();

private:
    QTableWidget* m_table;
};
