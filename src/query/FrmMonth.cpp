/*
 * Lists the days of one month with their figures and the month's sums. showMonth() does the work:
 * it reads the saved closes, works out the live figures from the journal, pairs the two by date
 * and rebuilds the list. The month buttons call it again from m_first, the one piece of state that
 * says which month is shown. choose() sends the selected day out through dayChosen and closes the
 * window.
 */
#include "FrmMonth.h"

#include "Controls.h"
#include "DayClose.h"
#include "DialogSetup.h"
#include "Money.h"
#include "Msg.h"
#include "Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

// The journal is kept by reference and read again for every month shown, so it must outlive this
// window.
FrmMonth::FrmMonth(DataSession& session, const Journal& journal, const QDate& day, QWidget* parent)
    : QDialog(parent), m_closes(session), m_journal(journal) {
    setUpDialog(this, "FrmMonth", QStringLiteral("月结"), 10200, 7200, EscapeCloses::Yes);
    auto* before = makeButton(this, QStringLiteral("CmdBefore"), QStringLiteral("上月(&B)"),
                              twRect(240, 120, 1200, 375));
    m_month = makeLabel(this, QStringLiteral("LblMonth"), QString(), twRect(1560, 180, 2400, 255));
    auto* after = makeButton(this, QStringLiteral("CmdAfter"), QStringLiteral("下月(&N)"),
                             twRect(4080, 120, 1200, 375));
    auto* caption = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("各日(&L)："),
                              twRect(240, 660, 2400, 255));
    m_lv = new QTreeWidget(this);
    m_lv->setObjectName(QStringLiteral("LvDays"));
    m_lv->setAccessibleName(QStringLiteral("本月各日"));
    m_lv->setGeometry(twRect(240, 960, 9720, 5000));
    m_lv->setRootIsDecorated(false);
    m_lv->setHeaderLabels({QStringLiteral("日期"), QStringLiteral("笔数"), QStringLiteral("买入"),
                           QStringLiteral("卖出"), QStringLiteral("净额"),
                           QStringLiteral("实点现金"), QStringLiteral("差额"),
                           QStringLiteral("状态")});
    // Eight widths for the eight headers above and the eight cells showMonth() gives a row; a new
    // column has to be added in all three places.
    const int widths[] = {1200, 600, 1150, 1150, 1150, 1150, 1700, 1100};
    for (int c = 0; c < 8; ++c)
        m_lv->setColumnWidth(c, tw(widths[c]));
    selectOnKeyboardFocus(m_lv);
    caption->setBuddy(m_lv);
    m_totals =
        makeLabel(this, QStringLiteral("LblTotals"), QString(), twRect(240, 6060, 9720, 255));
    m_totals->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    auto* open = makeButton(this, QStringLiteral("CmdOpen"), QStringLiteral("查看日结(&O)"),
                            twRect(6960, 6540, 1500, 435));
    auto* exit = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("关闭(&C)"),
                            twRect(8760, 6540, 1200, 435));
    // m_first is read at the click, so each step starts from the month on view. Stepping from the
    // first of a month avoids the shortening of addMonths(), which turns 31 January into the last
    // day of February. It also means that the 1st is selected after a step.
    connect(before, &QPushButton::clicked, this, [this] { showMonth(m_first.addMonths(-1)); });
    connect(after, &QPushButton::clicked, this, [this] { showMonth(m_first.addMonths(1)); });
    connect(open, &QPushButton::clicked, this, &FrmMonth::choose);
    connect(m_lv, &QTreeWidget::itemActivated, this, &FrmMonth::choose);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_lv, open);
    setTabOrder(open, exit);
    setTabOrder(exit, before);
    setTabOrder(before, after);
    // Comes after the widgets are made, as it writes to the label, the list and the totals.
    showMonth(day);
    m_lv->setFocus();
}

// Takes any day of the wanted month: 15 March sets m_first to 1 March, and the 15th is then the
// row selected.
void FrmMonth::showMonth(const QDate& day) {
    m_first = QDate(day.year(), day.month(), 1);
    m_month->setText(m_first.toString(QStringLiteral("yyyy 年 M 月")));
    const Result<QList<DayClose::Close>> closes = m_closes.month(m_first);
    // The list is filled all the same: without the closes every day shows live figures and counts
    // as not closed.
    if (!closes)
        Msg::warn(this, closes.error());
    QList<DayClose::Figures> days = DayClose::month(m_journal, m_first);
    m_lv->clear();
    qint64 entries = 0, bought = 0, sold = 0;
    bool overflowed = false;
    QTreeWidgetItem* chosen = nullptr;
    for (const DayClose::Figures& live : days) {
        // Stays null for a day without a close; should several bear the same date, the last in the
        // list is used.
        const DayClose::Close* saved = nullptr;
        for (const DayClose::Close& c : closes ? *closes : QList<DayClose::Close>())
            if (c.figures.day == live.day)
                saved = &c;
        // A day closed counts with what its close saved.
        const DayClose::Figures& f = saved && saved->stands() ? saved->figures : live;
        // A reopened day has a close that no longer stands. It shows live figures again, yet the
        // cash counted and the difference beside them are still those of the saved close.
        const QString state = !saved            ? QStringLiteral("未结账")
                              : saved->stands() ? QStringLiteral("已结账")
                                                : QStringLiteral("已重新打开");
        auto* row = new QTreeWidgetItem(
            {f.day.toString(QStringLiteral("yyyy-MM-dd")), QString::number(f.entries),
             Money::formatAmount(f.bought), Money::formatAmount(f.sold),
             Money::formatAmount(f.net()),
             saved && saved->counted ? Money::formatAmount(*saved->counted) : QString(),
             saved ? DayClose::differenceText(*saved) : QString(), state});
        for (int c = 1; c < 6; ++c)
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // The date itself is stored with the row, so choose() need not read it back from the text.
        row->setData(0, Qt::UserRole, f.day);
        m_lv->addTopLevelItem(row);
        if (f.day == day)
            chosen = row;
        entries += f.entries;
        // Once set, the flag stays set and the `||` skips further adding. The sums are then
        // incomplete, which does no harm as they are not shown.
        overflowed = overflowed || f.overflowed || qAddOverflow(bought, f.bought, &bought) ||
                     qAddOverflow(sold, f.sold, &sold);
    }
    // One day out of range is enough to withhold all the month's sums.
    m_totals->setText(overflowed
                          ? QStringLiteral("本月合计：超出范围")
                          : QStringLiteral("本月合计：%1 笔，买入 %2 元，卖出 %3 元，净额 %4 元")
                                .arg(entries)
                                .arg(Money::formatTotal(bought), Money::formatTotal(sold),
                                     Money::formatTotal(sold - bought)));
    // Falls back to the first row when none bears the day asked for.
    m_lv->setCurrentItem(chosen ? chosen : m_lv->topLevelItem(0));
}

// Reached from the button and from activating a row. The signal goes out before accept(), so
// directly connected receivers run while the window is still open; with no current row nothing
// happens.
void FrmMonth::choose() {
    if (const QTreeWidgetItem* item = m_lv->currentItem()) {
        emit dayChosen(item->data(0, Qt::UserRole).toDate());
        accept();
    }
}
