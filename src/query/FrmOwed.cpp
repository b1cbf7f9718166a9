/*
 * Lists the credit still open, split for each counterparty into sales and purchases, and records
 * payments against it. The constructor copies what it needs from the journal into m_sides, and
 * from then on the window works on that copy. fill() draws one heading row per side with the
 * totals, and listEntries() adds the rows below a heading when it opens. Rows carry indexes into
 * m_sides, which selectedEntries() turns back into entries for selected() and pay(). After erasing
 * from m_sides the list must therefore be built anew, as pay() does.
 */
#include "FrmOwed.h"

#include "Controls.h"
#include "DialogSetup.h"
#include "Money.h"
#include "Msg.h"
#include "Twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// `journal` is read only here, while m_journal is the store through which payments are written.
FrmOwed::FrmOwed(DataSession& session, const Journal& journal, QWidget* parent)
    : QDialog(parent), m_journal(session) {
    setUpDialog(this, "FrmOwed", QStringLiteral("应收应付"), 9000, 6600, EscapeCloses::Yes);
    auto* caption = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("未结清的赊账(&L)："),
                              twRect(240, 120, 8520, 255));
    m_lv = new QTreeWidget(this);
    m_lv->setObjectName(QStringLiteral("LvOwed"));
    m_lv->setAccessibleName(QStringLiteral("未结清的赊账"));
    m_lv->setGeometry(twRect(240, 420, 8520, 4500));
    m_lv->setHeaderLabels({QStringLiteral("往来单位 / 日期"), QStringLiteral("物品名称"),
                           QStringLiteral("金额"), QStringLiteral("已付"), QStringLiteral("未付")});
    const int widths[] = {2700, 1800, 1300, 1300, 1300};
    for (int c = 0; c < 5; ++c)
        m_lv->setColumnWidth(c, tw(widths[c]));
    caption->setBuddy(m_lv);
    m_totals =
        makeLabel(this, QStringLiteral("LblTotals"), QString(), twRect(240, 5040, 8520, 255));
    m_totals->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    auto* amountCaption = makeLabel(this, QStringLiteral("Label2"),
                                    QStringLiteral("付款金额(&M)："), twRect(240, 5520, 1300, 255));
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("TxtPay"));
    m_amount->setGeometry(twRect(1560, 5460, 1600, 315));
    amountCaption->setBuddy(m_amount);
    m_pay = makeButton(this, QStringLiteral("CmdPay"), QStringLiteral("记录付款(&P)"),
                       twRect(3300, 5400, 1500, 435));
    auto* close = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("关闭(&C)"),
                             twRect(7260, 5940, 1500, 435));
    connect(m_pay, &QPushButton::clicked, this, &FrmOwed::pay);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // These two must be connected before fill() runs: its expanding of headings is what lists
    // their entries, and its choice of a current row is what puts the first amount into the box.
    connect(m_lv, &QTreeWidget::currentItemChanged, this, &FrmOwed::selected);
    connect(m_lv, &QTreeWidget::itemExpanded, this, &FrmOwed::listEntries);
    setTabOrder(m_lv, m_amount);
    setTabOrder(m_amount, m_pay);
    setTabOrder(m_pay, close);

    // Sales of each counterparty before its purchases, in the order the counterparties
    // first come.
    for (const Credit::Party& p : Credit::open(journal)) {
        // A counterparty with both kinds of entry gives two sides, each with its own heading and
        // sum.
        Side sales{p.name, true, {}}, purchases{p.name, false, {}};
        for (const Credit::Party::Open& open : p.open) {
            const qsizetype row = open.row;
            // The part already paid is not read but derived: an entry of 100.00 with 30.00 owed
            // gives 10000 - 3000 = 7000 cents, 70.00 paid.
            Open o{journal.id(row),
                   journal.text(row, Journal::Time),
                   journal.text(row, Journal::Item),
                   Money::formatAmount(journal.cents(row)),
                   journal.cents(row) - open.owed,
                   open.owed};
            (journal.kindCode(row) == KindCode::Sell ? sales : purchases)
                .open.push_back(std::move(o));
        }
        // An empty side is dropped here and again after a payment, so a heading always has at
        // least one entry under it.
        for (Side* s : {&sales, &purchases})
            if (!s->open.empty())
                m_sides.push_back(std::move(*s));
    }
    fill();
    m_lv->setFocus();
}

// Redraws everything from m_sides; the indexes stored in the rows are valid until that vector or
// one of its entry lists changes.
void FrmOwed::fill() {
    m_lv->clear();
    // Every sum checked: past 64 bits it is out of range, never wrapped round.
    qint64 receivable = 0, payable = 0;
    bool overflowed = false;
    for (size_t s = 0; s < m_sides.size(); ++s) {
        const Side& side = m_sides[s];
        qint64 owed = 0;
        bool partyOverflowed = false;
        for (const Open& o : side.open)
            partyOverflowed |= !Money::addChecked(owed, o.owed);
        // When the side itself overflowed, the `||` skips adding its incomplete sum to the total;
        // the flag alone tells that the totals cannot be shown.
        overflowed |=
            partyOverflowed || !Money::addChecked(side.sales ? receivable : payable, owed);
        const QString name = side.party.isEmpty() ? QStringLiteral("（未填往来单位）") : side.party;
        auto* top = new QTreeWidgetItem(
            {QStringLiteral("%1 %2").arg(name, side.sales ? QStringLiteral("应收")
                                                          : QStringLiteral("应付")),
             QString(), QString(), QString(),
             partyOverflowed ? QStringLiteral("超出范围") : Money::formatAmount(owed)});
        // Column 0 holds the index of the side, in headings and entries alike. Column 1 holds the
        // index of the entry within it, and -1 marks a heading, which stands for all of them.
        top->setData(0, Qt::UserRole, qint64(s));
        top->setData(1, Qt::UserRole, qint64(-1));
        // The heading has no children yet, and without this it would show no arrow to open it by.
        top->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        top->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        m_lv->addTopLevelItem(top);
    }
    // A short list opens whole.
    if (m_sides.size() <= 20)
        for (int i = 0; i < m_lv->topLevelItemCount(); ++i)
            m_lv->topLevelItem(i)->setExpanded(true);
    m_totals->setText(overflowed
                          ? QStringLiteral("应收合计、应付合计超出范围")
                          : QStringLiteral("应收合计：%1 元　　应付合计：%2 元")
                                .arg(Money::formatTotal(receivable), Money::formatTotal(payable)));
    // Making a row current leads to selected(), which fills in the amount.
    if (m_lv->topLevelItemCount() > 0)
        m_lv->setCurrentItem(m_lv->topLevelItem(0));
    m_pay->setEnabled(m_lv->topLevelItemCount() > 0);
}

// Called at every expansion. A heading that already has its children returns here, or closing and
// reopening it would list the entries twice.
void FrmOwed::listEntries(QTreeWidgetItem* top) {
    if (top->parent() || top->childCount() > 0)
        return;
    const qint64 s = top->data(0, Qt::UserRole).toLongLong();
    const Side& side = m_sides[size_t(s)];
    // Collected first and added in one call, so the tree is changed once and not once per entry.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(side.open.size()));
    for (size_t i = 0; i < side.open.size(); ++i) {
        const Open& o = side.open[i];
        auto* row = new QTreeWidgetItem(
            {o.time, o.item, o.amount, Money::formatAmount(o.paid), Money::formatAmount(o.owed)});
        row->setData(0, Qt::UserRole, s);
        row->setData(1, Qt::UserRole, qint64(i));
        for (int c = 2; c < 5; ++c)
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(row);
    }
    top->addChildren(rows);
}

// The pointers lead into m_sides and die when its vectors are changed; pay() is done with them
// before it erases anything. The result is empty only without a current row, since a side with no
// entries is not kept.
std::vector<FrmOwed::Open*> FrmOwed::selectedEntries() const {
    std::vector<Open*> out;
    const QTreeWidgetItem* item = m_lv->currentItem();
    if (!item)
        return out;
    // The const is cast away because pay() updates the entries through these pointers.
    Side& side = const_cast<Side&>(m_sides[size_t(item->data(0, Qt::UserRole).toLongLong())]);
    const qint64 at = item->data(1, Qt::UserRole).toLongLong();
    if (at >= 0)
        out.push_back(&side.open[size_t(at)]);
    else
        for (Open& o : side.open)
            out.push_back(&o);
    return out;
}

// Offers the whole unpaid sum, so that paying in full needs no typing; a smaller amount can be
// typed over it.
void FrmOwed::selected() {
    qint64 owed = 0;
    for (const Open* o : selectedEntries())
        owed += o->owed;
    m_amount->setText(owed > 0 ? Money::formatAmount(owed) : QString());
}

// The store is written first and the copy in m_sides only after that succeeded, so a failed
// payment leaves the list showing what it showed before, with the typed amount still in the box.
void FrmOwed::pay() {
    const std::vector<Open*> open = selectedEntries();
    if (open.empty()) {
        Msg::show(this, QStringLiteral("请选择一条记录！"), Msg::kTitleInfo, Msg::Icon::Warning);
        return;
    }
    std::vector<qint64> owed;
    qint64 total = 0;
    for (const Open* o : open) {
        owed.push_back(o->owed);
        total += o->owed;
    }
    const std::optional<qint64> cents = Money::parseTyped(m_amount->text());
    // Spread over the oldest entries first, as one change.
    const std::vector<qint64> spread = cents ? Credit::spread(owed, *cents) : std::vector<qint64>();
    // An empty spread stands for both kinds of refusal, a text that could not be read and an
    // amount that cannot be spread over these entries, and one message answers both.
    if (spread.empty()) {
        Msg::show(this,
                  QStringLiteral("付款金额须大于 0，且不超过未付的 %1 元！")
                      .arg(Money::formatAmount(total)),
                  Msg::kTitleInfo, Msg::Icon::Warning);
        m_amount->setFocus();
        m_amount->selectAll();
        return;
    }
    // Shares and entries go by the same index. Paying 60.00 on entries owing 50.00, 30.00 and
    // 20.00 gives shares of 50.00, 10.00 and 0, and the third sends no part to the store.
    std::vector<JournalStore::Part> parts;
    for (std::size_t i = 0; i < open.size(); ++i)
        if (spread[i] > 0)
            parts.push_back({open[i]->id, spread[i]});
    const Result<QList<JournalEntry>> paid = m_journal.pay(parts);
    if (!paid)
        return Msg::warn(this, paid.error());
    // The same shares are applied to the copy, which saves reading the journal again.
    for (std::size_t i = 0; i < open.size(); ++i) {
        open[i]->paid += spread[i];
        open[i]->owed -= spread[i];
    }
    for (const JournalEntry& e : *paid)
        emit entryChanged(e);
    // Paid in full, an entry leaves the list; a counterparty with none left too.
    for (Side& side : m_sides)
        std::erase_if(side.open, [](const Open& o) { return o.owed <= 0; });
    // Has to follow the erasing of the entries, as only that leaves a side empty. The indexes kept
    // in the rows no longer fit from here on, until fill() replaces the rows.
    std::erase_if(m_sides, [](const Side& s) { return s.open.empty(); });
    fill();
}
