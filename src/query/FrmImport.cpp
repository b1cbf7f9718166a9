/*
 * Lets the user choose a bill file, lists its rows with what each would become, and stores the
 * ticked ones as journal entries. The file is read before the window exists; the constructor then
 * restores the options and has plan() fill the list. From there m_plan.rows and the list's ticks
 * are the shared state: a tick renews the row's last column and the sums, and the import collects
 * what is ticked. Choosing another source for the item names plans again and rebuilds the list,
 * ticks included.
 */
#include "FrmImport.h"

#include "Announce.h"
#include "Controls.h"
#include "DialogSetup.h"
#include "ItemNameStore.h"
#include "Money.h"
#include "Msg.h"
#include "SaveFile.h"
#include "StateChange.h"
#include "Twips.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>

namespace {
// The order is that of the header labels and widths in the constructor and of the texts in plan(),
// so a new column goes into all of them and into the loops that count to 8. The check box sits in
// ColTime.
enum Column {
    ColTime,
    ColDirection,
    ColParty,
    ColGoods,
    ColAmount,
    ColStatus,
    ColOrder,
    ColBecomes
};
} // namespace

namespace {
// "卖出 豆浆" for a row imported; why it is not: "跳过：退款", or "不导入" for one unticked.
QString becomes(const BillImport::Planned& e, bool ticked) {
    // The tick is asked first, so a row the plan skipped reads as an import once ticked; the
    // reason returns when the tick is taken away.
    if (ticked)
        return QStringLiteral("%1 %2").arg(kindText(e.kind), e.item);
    return e.skipped.isEmpty() ? QStringLiteral("不导入")
                               : QStringLiteral("跳过：%1").arg(e.skipped);
}
} // namespace

// Null means that no file was chosen, which passes silently, or that it could not be read, which
// the user has been told. Otherwise the window comes back built but not shown; the caller opens
// it.
FrmImport* FrmImport::askForBill(DataSession& session, const Journal& journal, QWidget* parent) {
    const QString path =
        chooseOpenFile(parent, QStringLiteral("请选择微信支付或支付宝导出的账单"),
                       QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                       QStringLiteral("账单 (*.csv *.xlsx);;所有文件 (*)"));
    if (path.isEmpty())
        return nullptr;
    Result<Bill::Bill> bill = Bill::readFile(path);
    if (!bill) {
        Msg::show(parent, bill.error(), Msg::kTitleInfo, Msg::Icon::Warning);
        return nullptr;
    }
    return new FrmImport(session, journal, path, std::move(bill).value(), parent);
}

FrmImport::FrmImport(DataSession& session, const Journal& journal, const QString& path,
                     Bill::Bill bill, QWidget* parent)
    : QDialog(parent), m_session(session), m_journal(session), m_options(session),
      m_importedBefore(BillImport::importedOrders(journal)), m_fileName(QFileInfo(path).fileName()),
      m_bill(std::move(bill)) {
    setUpDialog(this, "FrmImport", QStringLiteral("导入账单"), 11400, 7800, EscapeCloses::Yes);
    makeLabel(this, QStringLiteral("LblBill"),
              QStringLiteral("%1：%2，共 %3 行")
                  .arg(Bill::formatName(m_bill.format), m_fileName)
                  .arg(m_bill.rows.size()),
              twRect(240, 180, 7000, 255));
    auto* fromCaption =
        makeLabel(this, QStringLiteral("Label1"), QStringLiteral("物品名称取自(&N)："),
                  twRect(7440, 180, 1600, 255));
    m_itemFrom = new QComboBox(this);
    m_itemFrom->setObjectName(QStringLiteral("CmbItemFrom"));
    m_itemFrom->setGeometry(twRect(9060, 120, 2100, 315));
    m_itemFrom->addItems({QStringLiteral("商品说明"), QStringLiteral("交易对方")});
    fromCaption->setBuddy(m_itemFrom);
    m_credit = Msg::isOn(parent, m_options.recordsCredit());
    // The choice is kept for each bill format. The index is set before the handler below is
    // attached, so restoring it writes nothing back.
    const bool byParty = Msg::isOn(parent, m_options.itemsFromCounterparty(int(m_bill.format)));
    m_itemFrom->setCurrentIndex(byParty ? 1 : 0);

    auto* caption =
        makeLabel(this, QStringLiteral("Label2"), QStringLiteral("账单各行（勾选的将导入）(&L)："),
                  twRect(240, 600, 6000, 255));
    m_lv = new QTreeWidget(this);
    m_lv->setObjectName(QStringLiteral("LvBill"));
    m_lv->setAccessibleName(QStringLiteral("账单各行"));
    m_lv->setGeometry(twRect(240, 900, 10920, 5000));
    m_lv->setRootIsDecorated(false);
    m_lv->setUniformRowHeights(true);
    m_lv->setHeaderLabels({QStringLiteral("交易时间"), QStringLiteral("收/支"),
                           QStringLiteral("交易对方"), QStringLiteral("商品"),
                           QStringLiteral("金额"), QStringLiteral("状态"), QStringLiteral("单号"),
                           QStringLiteral("导入为")});
    // In twips, 10400 together in a list 10920 wide, which leaves 520 for the frame and a vertical
    // scroll bar.
    const int widths[] = {1800, 550, 1250, 1450, 950, 1050, 1450, 1900};
    for (int c = 0; c < 8; ++c)
        m_lv->setColumnWidth(c, tw(widths[c]));
    selectOnKeyboardFocus(m_lv);
    caption->setBuddy(m_lv);
    m_sums = makeLabel(this, QStringLiteral("LblSums"), QString(), twRect(240, 6000, 10920, 255));
    m_comparison =
        makeLabel(this, QStringLiteral("LblCompare"), QString(), twRect(240, 6300, 10920, 510));
    m_comparison->setWordWrap(true);
    auto* import = makeButton(this, QStringLiteral("CmdImport"), QStringLiteral("导入(&I)"),
                              twRect(8340, 7080, 1300, 435));
    auto* cancel = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("取消(&C)"),
                              twRect(9860, 7080, 1300, 435));
    connect(import, &QPushButton::clicked, this, &FrmImport::importRows);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_lv, &QTreeWidget::itemChanged, this, &FrmImport::ticked);
    onItemChosen(m_itemFrom, [this](int index) {
        if (const Status s = m_options.setItemsFromCounterparty(int(m_bill.format), index == 1); !s)
            Msg::warn(this, s.error());
        plan();
    });
    setTabOrder(m_itemFrom, m_lv);
    setTabOrder(m_lv, import);
    setTabOrder(import, cancel);
    // Comes after the widgets, as it reads the combo box and fills the list and both labels.
    plan();
    m_lv->setFocus();
}

void FrmImport::plan() {
    const Result<QStringList> buy = ItemNameStore(m_session).itemNames(EntryKind::Buy);
    const Result<QStringList> sell = ItemNameStore(m_session).itemNames(EntryKind::Sell);
    // A failed read is told but does not stop the plan: that side goes in as an empty list. When
    // both fail, only the buying side's error is shown.
    if (!buy || !sell)
        Msg::warn(this, buy ? sell.error() : buy.error());
    m_plan = BillImport::plan(m_bill,
                              m_itemFrom->currentIndex() == 1 ? BillImport::ItemFrom::Counterparty
                                                              : BillImport::ItemFrom::Goods,
                              m_importedBefore, buy ? *buy : QStringList(),
                              sell ? *sell : QStringList());
    const QSignalBlocker quiet(m_lv);
    m_lv->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(m_plan.rows.size());
    // Each planned row gives one item, in the same order, so position i in the list is position i
    // in m_plan.rows. The other methods find their rows this way; sorting the list or leaving a
    // row out would pair ticks with the wrong entries.
    for (const BillImport::Planned& e : m_plan.rows) {
        const Bill::Row& r = m_bill.rows[e.row];
        // Cents below zero show the bill's own amount text. Zero is formatted, yet its row gets no
        // box, as that takes more than zero.
        auto* item =
            new QTreeWidgetItem({r.time, r.directionText, r.counterparty, r.goods,
                                 r.cents >= 0 ? Money::formatAmount(r.cents) : r.amountText,
                                 r.status, r.orderNo, becomes(e, e.skipped.isEmpty())});
        item->setTextAlignment(ColAmount, Qt::AlignRight | Qt::AlignVCenter);
        // A row that has no amount or time could not be an entry; any other may be ticked.
        const bool possible =
            r.cents > 0 && !e.time.isEmpty() && r.direction != Bill::Direction::Neither;
        // New items are checkable by default, so the flag has to be taken off. An item never given
        // a check state reports Unchecked, which keeps it out of the sums and the import.
        item->setFlags(possible ? item->flags() | Qt::ItemIsUserCheckable
                                : item->flags() & ~Qt::ItemIsUserCheckable);
        if (possible)
            item->setCheckState(ColTime, e.skipped.isEmpty() ? Qt::Checked : Qt::Unchecked);
        if (!e.skipped.isEmpty())
            for (int c = 0; c < 8; ++c)
                item->setForeground(c, palette().color(QPalette::Disabled, QPalette::Text));
        items.append(item);
    }
    m_lv->addTopLevelItems(items);
    if (!items.isEmpty())
        m_lv->setCurrentItem(items.front());
    showSums();
}

void FrmImport::ticked(QTreeWidgetItem* item) {
    // What the row becomes now, in its last column: seen, and said by a screen reader with
    // the row and at once.
    const BillImport::Planned& e = m_plan.rows[m_lv->indexOfTopLevelItem(item)];
    const QString now = becomes(e, item->checkState(ColTime) == Qt::Checked);
    {
        // setText emits itemChanged, which would enter this slot again and announce the row twice.
        // The cell still repaints, as the view listens to its model, whose signals are not
        // blocked.
        const QSignalBlocker quiet(m_lv);
        item->setText(ColBecomes, now);
    }
    announce(now, this);
    showSums();
}

void FrmImport::showSums() {
    // Counted anew from the ticks, in cents: ticked sales of 500 and 250 and a purchase of 300
    // give 2 and 750 for income, 1 and 300 for spending.
    qint64 income = 0, incomeCents = 0, spending = 0, spendingCents = 0;
    for (int i = 0; i < m_lv->topLevelItemCount(); ++i) {
        if (m_lv->topLevelItem(i)->checkState(ColTime) != Qt::Checked)
            continue;
        const BillImport::Planned& e = m_plan.rows[i];
        (e.kind == EntryKind::Sell ? income : spending) += 1;
        (e.kind == EntryKind::Sell ? incomeCents : spendingCents) += e.cents;
    }
    m_sums->setText(QStringLiteral("将导入：收入 %1 笔 %2 元，支出 %3 笔 %4 元")
                        .arg(income)
                        .arg(Money::formatAmount(incomeCents))
                        .arg(spending)
                        .arg(Money::formatAmount(spendingCents)));
    const QString comparison = BillImport::comparison(m_bill, m_plan).join(QStringLiteral("\n"));
    // The colour is chosen by a full-width bracket in this text, so rewording the comparison can
    // change it.
    m_comparison->setText(comparison);
    // Red only where the bill and the import differ.
    m_comparison->setStyleSheet(comparison.contains(u'（') ? QStringLiteral("color: rgb(255,0,0);")
                                                           : QString());
}

void FrmImport::importRows() {
    QList<JournalStore::Imported> rows;
    QStringList newBuy, newSell;
    // Unlike in plan(), a failed read stops here: against an empty list, names already known would
    // count as new.
    const Result<QStringList> buy = ItemNameStore(m_session).itemNames(EntryKind::Buy);
    const Result<QStringList> sell = ItemNameStore(m_session).itemNames(EntryKind::Sell);
    if (!buy || !sell)
        return Msg::warn(this, buy ? sell.error() : buy.error());
    for (int i = 0; i < m_lv->topLevelItemCount(); ++i) {
        if (m_lv->topLevelItem(i)->checkState(ColTime) != Qt::Checked)
            continue;
        const BillImport::Planned& e = m_plan.rows[i];
        // With credit recorded, the counterparty becomes the entry's.
        rows.append({e.kind, e.time, e.item, e.cents, e.remark, m_credit ? e.party : QString()});
        const bool sale = e.kind == EntryKind::Sell;
        QStringList& fresh = sale ? newSell : newBuy;
        // A name is looked up in its own side's list and collected once: three ticked sales of an
        // unlisted 豆浆 put it into newSell a single time.
        if (!(sale ? *sell : *buy).contains(e.item) && !fresh.contains(e.item))
            fresh.append(e.item);
    }
    if (rows.isEmpty())
        return Msg::show(this, QStringLiteral("没有要导入的行！"), Msg::kTitleInfo,
                         Msg::Icon::Warning);
    if (!newBuy.isEmpty() || !newSell.isEmpty()) {
        QStringList lines;
        if (!newSell.isEmpty())
            lines << QStringLiteral("卖出物品：%1").arg(newSell.join(QStringLiteral("、")));
        if (!newBuy.isEmpty())
            lines << QStringLiteral("买入物品：%1").arg(newBuy.join(QStringLiteral("、")));
        // A refusal returns before anything is stored and leaves the window open with its ticks.
        if (!Msg::ask(this,
                      QStringLiteral("以下物品名称不在列表中，导入时一并添加吗？\n%1")
                          .arg(lines.join(u'\n')),
                      Msg::kTitleInfo))
            return;
    }
    const Result<QList<JournalEntry>> added =
        m_journal.importEntries(rows, m_fileName, newBuy, newSell);
    if (!added)
        return Msg::warn(this, added.error());
    // Emitted before the window closes; the count is of the entries the store returned.
    emit imported(*added,
                  QStringLiteral("已导入 %1 条记录（%2）").arg(added->size()).arg(m_fileName));
    accept();
}
