/*
 * Draws monthly purchases and sales as paired bars with their difference as a line, and repeats
 * the figures in a table. The constructor's order matters: addSeries fills the chart and returns
 * the span of values, addAxes scales to it, makeChartArea puts the chart in a view, and
 * makeMonthTable creates the table that the layout needs. A month's position in m_months ties it
 * all together, being the bar index, the line's x value, the table row and the index given to
 * hoverText. Plotting uses doubles in yuan, while the table and hover texts format whole cents.
 */
#include "FrmChart.h"

#include "Controls.h"
#include "Money.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMonthsThatFit = 24;  // more than this and the chart scrolls sideways
constexpr int kPixelsPerMonth = 40; // room for one bar group then

// For drawing only: 12345 cents becomes 123.45, and the rounding of a double never reaches the
// table or the hover texts.
double yuan(qint64 cents) {
    return double(cents) / 100.0;
}
} // namespace

FrmChart::FrmChart(QList<Report::Month> months, const QString& heading, QWidget* parent)
    : QDialog(parent), m_months(std::move(months)), m_chart(new QChart) {
    setObjectName(QStringLiteral("FrmChart"));
    setWindowTitle(QStringLiteral("收支图表"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(960, 680);

    const Series series = addSeries(heading);
    addAxes(series);
    // The view made here takes ownership of the chart, which has had no parent since the
    // initializer list.
    QScrollArea* scroll = makeChartArea();
    makeMonthTable();

    auto* close = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("关闭(&C)"), QRect());
    close->setMinimumWidth(100);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    // The table comes before the chart in the tab order although it stands below it.
    setTabOrder(m_table, scroll);
    setTabOrder(scroll, close);
    m_table->setFocus();
}

FrmChart::Series FrmChart::addSeries(const QString& heading) {
    auto* bought = new QBarSet(QStringLiteral("买入"));
    auto* sold = new QBarSet(QStringLiteral("卖出"));
    auto* balance = new QLineSeries;
    balance->setName(QStringLiteral("差额（卖出 − 买入）"));
    balance->setPointsVisible(true);
    balance->setPen(QPen(QColor(200, 60, 20), 2));
    bought->setColor(QColor(50, 110, 190));
    sold->setColor(QColor(90, 170, 90));
    // Starting both at zero keeps the baseline in the range: amounts of 50 and 80 yuan give 0 to
    // 80, not 50 to 80.
    double low = 0, high = 0;
    for (int i = 0; i < m_months.size(); ++i) {
        const KindTotals& t = m_months[i].totals;
        // An overflowed month is plotted as 0 rather than skipped, since skipping it would shift
        // the later bars against their labels and their positions in m_months.
        const bool ok = !t.overflowed();
        *bought << (ok ? yuan(t.buyCents()) : 0.0);
        *sold << (ok ? yuan(t.sellCents()) : 0.0);
        balance->append(i, ok ? yuan(t.balanceCents()) : 0.0);
        for (double v : {bought->at(i), sold->at(i), balance->at(i).y()}) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    auto* bars = new QBarSeries;
    bars->append(bought);
    bars->append(sold);
    m_chart->addSeries(bars);
    m_chart->addSeries(balance);
    m_chart->setTitle(QStringLiteral("收支图表  %1").arg(heading));
    m_chart->legend()->setAlignment(Qt::AlignBottom);

    connect(bought, &QBarSet::hovered, this, [this](bool on, int index) {
        if (on)
            QToolTip::showText(QCursor::pos(), hoverText(0, index));
    });
    connect(sold, &QBarSet::hovered, this, [this](bool on, int index) {
        if (on)
            QToolTip::showText(QCursor::pos(), hoverText(1, index));
    });
    // The bars report an index, the line only a point in chart coordinates. Its x values are month
    // positions, so rounding finds the nearest month: 2.4 gives 2 and 2.6 gives 3.
    connect(balance, &QLineSeries::hovered, this, [this](const QPointF& point, bool on) {
        if (on)
            QToolTip::showText(QCursor::pos(), hoverText(2, int(std::lround(point.x()))));
    });

    return {bars, balance, low, high};
}

void FrmChart::addAxes(const Series& series) {
    auto* monthsAxis = new QBarCategoryAxis;
    for (const Report::Month& m : m_months)
        monthsAxis->append(m.first.toString(QStringLiteral("yyyy-MM")));
    if (m_months.size() > 12)
        monthsAxis->setLabelsAngle(-90);
    auto* amountAxis = new QValueAxis;
    amountAxis->setTitleText(QStringLiteral("金额（元）"));
    amountAxis->setLabelFormat(QStringLiteral("%.0f"));
    // With no months, or nothing but zeros, low and high are both 0 and the range becomes 0 to 1
    // instead of empty. applyNiceNumbers works on the range already set and widens it to round
    // tick values, so it has to come second.
    amountAxis->setRange(series.low, series.high > series.low ? series.high : series.low + 1);
    amountAxis->applyNiceNumbers();
    m_chart->addAxis(monthsAxis, Qt::AlignBottom);
    m_chart->addAxis(amountAxis, Qt::AlignLeft);
    // A series can be attached to an axis only when both are in the chart, hence addSeries earlier
    // and addAxis just above. Sharing both axes puts the line on the bars' scale, and since
    // category i is centred on x = i, each balance point stands in the middle of its month's bars.
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(series.bars),
                               static_cast<QAbstractSeries*>(series.balance)}) {
        s->attachAxis(monthsAxis);
        s->attachAxis(amountAxis);
    }
}

QScrollArea* FrmChart::makeChartArea() {
    // The picture takes no focus; the area around it does, and scrolls it by the arrows.
    auto* view = new QChartView(m_chart);
    view->setObjectName(QStringLiteral("ChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFocusPolicy(Qt::NoFocus);
    view->viewport()->setFocusPolicy(Qt::NoFocus);
    view->setAccessibleName(QStringLiteral("收支图表"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ChartScroll"));
    scroll->setAccessibleName(QStringLiteral("收支图表"));
    scroll->setAccessibleDescription(
        QStringLiteral("%1 个月的买入、卖出和差额，数字见下方的表格").arg(m_months.size()));
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // it scrolls sideways only
    scroll->setWidget(view);
    // The area resizes the view only down to its minimum width, and that is what makes it scroll:
    // 30 months ask for 30 * 40 = 1200 pixels, while 24 set no minimum here and share the width
    // there is.
    if (m_months.size() > kMonthsThatFit)
        view->setMinimumWidth(int(m_months.size()) * kPixelsPerMonth);

    return scroll;
}

void FrmChart::makeMonthTable() {
    // The same numbers as a table, for the keyboard and the screen reader: a row a month.
    m_table = new QTableWidget(int(m_months.size()), 4, this);
    m_table->setObjectName(QStringLiteral("LvMonths"));
    m_table->setAccessibleName(QStringLiteral("各月收支"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("月份"), QStringLiteral("买入（元）"),
                                        QStringLiteral("卖出（元）"),
                                        QStringLiteral("差额（卖出 − 买入）")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the next widget instead of walking through the cells, so the tab
    // order set in the constructor works.
    m_table->setTabKeyNavigation(false);
    for (int i = 0; i < m_months.size(); ++i) {
        const KindTotals& t = m_months[i].totals;
        // Overflow is judged for the month as a whole, so all three of its amounts read as out of
        // range, just as in hoverText.
        const auto amount = [&t](qint64 cents) {
            auto* item = new QTableWidgetItem(t.overflowed() ? QStringLiteral("超出范围")
                                                             : Money::formatAmount(cents));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return item;
        };
        m_table->setItem(
            i, 0, new QTableWidgetItem(m_months[i].first.toString(QStringLiteral("yyyy年M月"))));
        m_table->setItem(i, 1, amount(t.buyCents()));
        m_table->setItem(i, 2, amount(t.sellCents()));
        m_table->setItem(i, 3, amount(t.balanceCents()));
    }
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Room for the header and six rows; a longer range scrolls inside the table, and spare height
    // goes to the chart, which has the stretch in the layout.
    m_table->setMaximumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              6 * m_table->verticalHeader()->defaultSectionSize() + 4);
    if (!m_months.isEmpty())
        m_table->setCurrentCell(0, 0);
    selectOnKeyboardFocus(m_table);
}

QString FrmChart::hoverText(int series, int index) const {
    // An index outside the months gives an empty text, for which QToolTip shows no tip.
    if (index < 0 || index >= m_months.size())
        return {};
    const Report::Month& m = m_months[index];
    const QString month = m.first.toString(QStringLiteral("yyyy年M月"));
    const KindTotals& t = m.totals;
    const QString what = series == 0   ? QStringLiteral("买入")
                         : series == 1 ? QStringLiteral("卖出")
                                       : QStringLiteral("差额（卖出 − 买入）");
    if (t.overflowed())
        return QStringLiteral("%1 %2：超出范围").arg(month, what);
    const qint64 cents = series == 0   ? t.buyCents()
                         : series == 1 ? t.sellCents()
                                       : t.balanceCents();
    return QStringLiteral("%1 %2：%3 元").arg(month, what, Money::formatAmount(cents));
}
