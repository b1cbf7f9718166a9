/*
 * Shows one list of either item names or counterparties, with check boxes below it for the
 * ledger's options. The checked radio button is the only record of the choice: names() and kind()
 * read it to pick the store and the entry kind for reading, adding, renaming and deleting.
 * refill() brings the file's state to the screen; it runs when a radio button is chosen, after a
 * name is added, and when an option cannot be stored or a name to delete is gone. The constructor
 * reads nothing from the file, so the list stays empty until refill() runs.
 */
#include "NamesPage.h"

#include "Controls.h"
#include "FrmAdd.h"
#include "Msg.h"
#include "StateChange.h"
#include "Twips.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {
// The options of the shop's ledger, in the order the page lists them; the second is credit,
// which also shows the lists of customers and suppliers.
struct ShopOption {
    const char* name;
    const char* text;
    // In twips, as twRect() takes them. The rows are 360 apart (3960, 4320, 4680, 5040) and each
    // box is 315 high, which leaves 45 between them.
    int top, width;
    const char* description;
    // Pointers to members, so that one loop can build and read every option: refill() calls read
    // and the check box's handler calls store, both on m_options.
    Result<bool> (OptionStore::*read)();
    Status (OptionStore::*store)(bool);
};
const ShopOption kShopOptions[] = {
    {"ChkQty", "记录数量和单价(&Q)", 3960, 2400,
     "添加和修改记录时填写数量、单位和单价，金额由数量乘单价算出", &OptionStore::recordsQuantities,
     &OptionStore::setRecordsQuantities},
    {"ChkCredit", "记录赊账(&R)", 4320, 2400, "添加和修改记录时填写客户或供应商，并可记为赊账",
     &OptionStore::recordsCredit, &OptionStore::setRecordsCredit},
    {"ChkClose", "每日结账(&J)", 4680, 2400, "在列表菜单和收支查询中提供日结和月结，核对当日现金",
     &OptionStore::closesDays, &OptionStore::setClosesDays},
    {"ChkImport", "导入微信、支付宝账单(&B)", 5040, 3000,
     "在列表菜单和收支查询中提供导入微信支付、支付宝导出的账单", &OptionStore::importsBills,
     &OptionStore::setImportsBills},
};
} // namespace

NamesPage::NamesPage(DataSession& session, QWidget* parent)
    : Panel(parent), m_session(session), m_names(session),
      m_parties(session, ItemNameStore::Names::Parties), m_options(session) {
    m_optBuy = makeOption(this, QStringLiteral("OptBuy"), QStringLiteral("买入物品名"),
                          twRect(300, 60, 1335, 315));
    m_optSell = makeOption(this, QStringLiteral("OptSell"), QStringLiteral("卖出物品名"),
                           twRect(1860, 60, 1395, 315));
    // Shown with credit recorded, on a row of their own above the list.
    m_optCustomer = makeOption(this, QStringLiteral("OptCustomer"), QStringLiteral("客户名"),
                               twRect(300, 420, 1335, 315));
    m_optSupplier = makeOption(this, QStringLiteral("OptSupplier"), QStringLiteral("供应商名"),
                               twRect(1860, 420, 1395, 315));
    // Checked before refill() is tied to the buttons: refill() uses the list and the check boxes,
    // which do not exist yet.
    m_optBuy->setChecked(true);
    m_lt = new QListWidget(this);
    m_lt->setObjectName(QStringLiteral("Lt"));
    m_lt->setAccessibleName(QStringLiteral("物品名称"));
    m_lt->setGeometry(twRect(300, 480, 4035, 2580));
    selectOnKeyboardFocus(m_lt);
    auto* add = makeButton(this, QStringLiteral("CmdAdd"), QStringLiteral("增加(&A)"),
                           twRect(300, 3300, 1155, 375));
    auto* edit = makeButton(this, QStringLiteral("CmdEdit"), QStringLiteral("修改(&E)"),
                            twRect(1680, 3300, 1155, 375));
    auto* del = makeButton(this, QStringLiteral("CmdDel"), QStringLiteral("删除(&D)"),
                           twRect(3180, 3300, 1155, 375));
    onOptionChosen(m_optBuy, [this] { refill(); });
    onOptionChosen(m_optSell, [this] { refill(); });
    onOptionChosen(m_optCustomer, [this] { refill(); });
    onOptionChosen(m_optSupplier, [this] { refill(); });
    setTabOrder(m_optSell, m_optCustomer);
    setTabOrder(m_optCustomer, m_optSupplier);
    setTabOrder(m_optSupplier, m_lt);
    connect(add, &QPushButton::clicked, this, &NamesPage::addName);
    connect(edit, &QPushButton::clicked, this, &NamesPage::renameName);
    connect(m_lt, &QListWidget::itemDoubleClicked, this, &NamesPage::renameName);
    // A double-click beside the names asks for one, as 修改 does without one.
    onBlankDoubleClick(m_lt, [this] {
        Msg::show(window(), QStringLiteral("请选择一条记录！"), Msg::kAppTitle, Msg::Icon::None);
    });
    connect(del, &QPushButton::clicked, this, &NamesPage::deleteName);

    // Off unless the shop asks for them: without them every window is as it always was.
    for (const ShopOption& o : kShopOptions) {
        auto* box = new QCheckBox(QString::fromUtf8(o.text), this);
        box->setObjectName(QString::fromLatin1(o.name));
        box->setGeometry(twRect(300, o.top, o.width, 315));
        box->setAccessibleDescription(QString::fromUtf8(o.description));
        // Only what the user changes is stored; showing the stored state writes nothing.
        onCheckChanged(box, [this, store = o.store](bool on) {
            if (const Status s = (m_options.*store)(on); !s) {
                Msg::warn(window(), s.error());
                // The box already shows the state that could not be stored; reading the file again
                // sets it back.
                refill();
                return;
            }
            // Runs after a change to any of the options, but depends on the credit box alone.
            // m_chkCredit is set only after this loop, in time for the user's first click.
            showParties(m_chkCredit->isChecked());
        });
        // A box has the same index here as its row in kShopOptions; refill() pairs the two by that
        // index.
        m_shopOptions.push_back(box);
    }
    // Index 1 is the ChkCredit row, so moving that row in the table means changing this index too.
    m_chkCredit = m_shopOptions[1];
    showParties(false);
}

void NamesPage::showParties(bool shown) {
    // With its buttons hidden, a list of counterparties would have nothing on screen to say what
    // it shows or to leave it by, so the choice goes back to the bought items.
    if (!shown && (m_optCustomer->isChecked() || m_optSupplier->isChecked()))
        m_optBuy->setChecked(true); // reads the item names
    m_optCustomer->setVisible(shown);
    m_optSupplier->setVisible(shown);
    // The list gives up 360 at its top for the second row of buttons, and its bottom stays at 3060
    // (840 + 2220 or 480 + 2580), clear of the buttons at 3300.
    m_lt->setGeometry(shown ? twRect(300, 840, 4035, 2220) : twRect(300, 480, 4035, 2580));
}

ItemNameStore::Names NamesPage::names() const {
    return m_optCustomer->isChecked() || m_optSupplier->isChecked() ? ItemNameStore::Names::Parties
                                                                    : ItemNameStore::Names::Items;
}

ItemNameStore& NamesPage::store() {
    return names() == ItemNameStore::Names::Parties ? m_parties : m_names;
}

// Suppliers go with buying and customers with selling. With OptSupplier checked, names() gives
// Parties and this gives Buy, so refill() reads the Buy rows of m_parties.
EntryKind NamesPage::kind() const {
    return m_optBuy->isChecked() || m_optSupplier->isChecked() ? EntryKind::Buy : EntryKind::Sell;
}

// This always leads to item names, since checking either button unchecks the customer or supplier
// one. A button that is checked already does not change, and the list then stays as it is.
void NamesPage::showNames(EntryKind kind) {
    (kind == EntryKind::Buy ? m_optBuy : m_optSell)->setChecked(true);
    findChild<QPushButton*>(QStringLiteral("CmdAdd"))->setFocus();
}

void NamesPage::clear() {
    m_lt->clear();
}

void NamesPage::refill() {
    for (size_t i = 0; i < std::size(kShopOptions); ++i) {
        const bool on = Msg::isOn(window(), (m_options.*kShopOptions[i].read)());
        // Keeps the box's handler from running and writing back the value just read.
        const QSignalBlocker quiet(m_shopOptions[i]);
        m_shopOptions[i]->setChecked(on);
    }
    // Has to come after the loop, which sets the credit box, and before names() and kind() are
    // used below, because it may move the choice to OptBuy.
    showParties(m_chkCredit->isChecked());
    m_lt->setAccessibleName(names() == ItemNameStore::Names::Items ? QStringLiteral("物品名称")
                            : kind() == EntryKind::Buy ? QStringLiteral("供应商名称")
                                                       : QStringLiteral("客户名称"));
    // Emptied before the read, so that a failure leaves no names of the former choice under the
    // new one.
    m_lt->clear();
    const Result<QList<ItemNameStore::ItemName>> names = store().itemNameRows(kind());
    if (!names) {
        Msg::warn(window(), names.error());
        return;
    }
    for (const ItemNameStore::ItemName& n : names.value()) {
        auto* item = new QListWidgetItem(n.name, m_lt);
        // deleteName() finds the row in the file by this id, not by the text shown.
        item->setData(Qt::UserRole, n.id);
    }
}

void NamesPage::addName() {
    auto* add = new FrmAdd(m_session, FrmAdd::AddName, kind(), window(), QString(), names());
    // Read back from the file, so the new name comes with its row.
    connect(add, &FrmAdd::nameSaved, this, &NamesPage::refill);
    add->open();
}

void NamesPage::renameName() {
    // An item can be current without being selected, so both are checked; otherwise a name that is
    // not highlighted could be renamed.
    QListWidgetItem* item = m_lt->currentRow() >= 0 ? m_lt->currentItem() : nullptr;
    if (!item || !item->isSelected()) {
        Msg::show(window(), QStringLiteral("请选择一条记录！"), Msg::kAppTitle, Msg::Icon::None);
        return;
    }
    auto* rename =
        new FrmAdd(m_session, FrmAdd::RenameName, kind(), window(), item->text(), names());
    // The item is looked up again when the name is saved, because a refill() in the meantime would
    // have deleted the one found above. Only the text changes; the id kept with the item stays
    // valid.
    connect(rename, &FrmAdd::nameSaved, m_lt, [this](const QString& name) {
        if (QListWidgetItem* current = m_lt->currentItem())
            current->setText(name);
    });
    rename->open();
}

void NamesPage::deleteName() {
    QListWidgetItem* item = m_lt->currentRow() >= 0 ? m_lt->currentItem() : nullptr;
    if (!item || !item->isSelected()) {
        Msg::show(window(), QStringLiteral("请选择一条记录！"), Msg::kAppTitle, Msg::Icon::None);
        return;
    }
    // There are three outcomes: an error leaves the list alone, false means that no such row was
    // found and the list is read again, and true removes the item below without another read.
    const Result<bool> deleted =
        store().deleteItemName(kind(), item->data(Qt::UserRole).toLongLong());
    if (!deleted) {
        Msg::warn(window(), deleted.error());
        return;
    }
    if (!deleted.value()) {
        Msg::show(window(), QStringLiteral("找不到要删除的名称，它可能已被删除。"), Msg::kTitleInfo,
                  Msg::Icon::Warning);
        refill();
        return;
    }
    // takeItem() hands the item over to the caller, so it must be deleted here.
    delete m_lt->takeItem(m_lt->row(item));
    // Qt makes a neighbouring item current once one is taken out. Dropping that and the selection
    // means another press of the delete button asks for a choice instead of deleting the next
    // name.
    m_lt->setCurrentRow(-1);
    m_lt->clearSelection();
    Msg::show(window(), QStringLiteral("删除成功！"), Msg::kTitleInfo, Msg::Icon::Information);
}
