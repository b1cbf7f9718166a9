#pragma once

#include "Report.h"

#include <QDialog>
#include <QList>

class QChart;
class QTableWidget;

// The months of a query's range: what was bought and sold in each as bars side by side,
// and the balance (sold less bought) as a line. Hovering a bar or a point shows its month
// and exact amount. A range of many months scrolls sideways, one bar group per month.
// Under it the same sums stand in a table, a row a month, where the focus starts.
class FrmChart : public QDialog {
    Q_OBJECT
public:
    FrmChart(QList<Report::Month> months, const QString& heading, QWidget* parent);

    QChart* chart() const { return m_chart; }
    QTableWidget* table() const { return m_table; }
    // What hovering bar group or point `index` of a series (0 bought, 1 sold, 2 balance) says.
    QString hoverText(int series, int index) const;

private:
    QList<Report::Month> m_months;
    QChart* m_chart;
    QTableWidget* m_table = nullptr;
};
