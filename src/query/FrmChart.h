#pragma once

#include "Report.h"

#include <QDialog>
#include <QList>

class QBarSeries;
class QChart;
class QLineSeries;
class QScrollArea;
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
    // The bars of what was bought and sold and the line of the balance, and the range of
    // amounts they span.
    struct Series {
        QBarSeries* bars;
        QLineSeries* balance;
        double low, high;
    };
    Series addSeries(const QString& heading);
    // The months along the bottom, the amounts up the side.
    void addAxes(const Series& series);
    // The chart in an area that scrolls sideways when the months do not fit.
    QScrollArea* makeChartArea();
    // The same sums as a table, a row a month.
    void makeMonthTable();

    QList<Report::Month> m_months;
    QChart* m_chart;
    QTableWidget* m_table = nullptr;
};
