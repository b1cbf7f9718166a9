/*
 * Lists the item names of one kind and lets the user add, rename or delete them. The checked
 * option gives the kind for every call to the store, and each list entry carries the row id of its
 * name. Adding and renaming are done in a separate dialog that reports back by signal, while
 * deleting is done here. The list is a copy of what the file held, so it is read again or adjusted
 * after each change.
 */
#include "NamesPage.h"

#include "Controls.h"
#include "FrmAdd.h"
#include "Msg.h"
#include "StateChange.h"
#include "Twips.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

NamesPage::NamesPage(DataSession& session, QWidget* parent)
    : Panel(parent), m_session(session), m_names(session) {
    m_optBuy = makeOption(this, QStringLiteral("OptBuy"), QStringLiteral("买入物品名"),
                          twRect(300, 60, 1335, 315));
    m_optSell = makeOption(this, QStringLiteral("OptSell"), QStringLiteral("卖出物品名"),
                           twRect(1860, 60, 1395, 315));
    // Checked before the handlers are connected, so building the page reads nothing from the file.
    // The owner calls refill when it wants the names.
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
    connect(add, &QPushButton::clicked, this, &NamesPage::addName);
    connect(edit, &QPushButton::clicked, this, &NamesPage::renameName);
    connect(m_lt, &QListWidget::itemDoubleClicked, this, &NamesPage::renameName);
    // A double-click beside the names asks for one, as 修改 does without one.
    onBlankDoubleClick(m_lt, [this] {
        Msg::show(window(), QStringLiteral("请选择一条记录！"), Msg::kAppTitle, Msg::Icon::None);
    });
    connect(del, &QPushButton::clicked, this, &NamesPage::deleteName);
}

// Anything other than a checked buy option counts as Sell.
EntryKind NamesPage::kind() const {
    return m_optBuy->isChecked() ? EntryKind::Buy : EntryKind::Sell;
}

// Checking the option is what changes the list, through the handlers that call refill.
void NamesPage::showNames(EntryKind kind) {
    (kind == EntryKind::Buy ? m_optBuy : m_optSell)->setChecked(true);
    // The button is not kept as a member, so it is looked up by the object name set in the
    // constructor. The two names must stay the same.
    findChild<QPushButton*>(QStringLiteral("CmdAdd"))->setFocus();
}

void NamesPage::clear() {
    m_lt->clear();
}

// The list is emptied before the read, so after an error it is blank and does not show names of
// the other kind.
void NamesPage::refill() {
    m_lt->clear();
    const Result<QList<ItemNameStore::ItemName>> names = m_names.itemNameRows(kind());
    if (!names) {
        Msg::warn(window(), names.error());
        return;
    }
    for (const ItemNameStore::ItemName& n : names.value()) {
        // Passing the list to the item's constructor appends the item and makes the list its
        // owner.
        auto* item = new QListWidgetItem(n.name, m_lt);
        // The id lets deleteName address the exact row instead of searching by text.
        item->setData(Qt::UserRole, n.id);
    }
}

// The kind is fixed when the dialog opens. A dialog that stays open for several names causes a
// refill after each one.
void NamesPage::addName() {
    auto* add = new FrmAdd(m_session, FrmAdd::AddName, kind(), window());
    // Read back from the file, so the new name comes with its row.
    connect(add, &FrmAdd::nameSaved, this, &NamesPage::refill);
    add->open();
}

void NamesPage::renameName() {
    // A list can have a current item that is not selected, so both are tested before the entry
    // counts as chosen.
    QListWidgetItem* item = m_lt->currentRow() >= 0 ? m_lt->currentItem() : nullptr;
    if (!item || !item->isSelected()) {
        Msg::show(window(), QStringLiteral("请选择一条记录！"), Msg::kAppTitle, Msg::Icon::None);
        return;
    }
    auto* rename = new FrmAdd(m_session, FrmAdd::RenameName, kind(), window(), item->text());
    // Looks up the current item when the signal arrives and holds no pointer to it, since the list
    // may have changed meanwhile. Only the text is replaced, so the entry keeps its row id.
    connect(rename, &FrmAdd::nameSaved, m_lt, [this](const QString& name) {
        if (QListWidgetItem* current = m_lt->currentItem())
            current->setText(name);
    });
    rename->open();
}

// Deletes the selected name from the file first and from the list only when that has worked.
void NamesPage::deleteName() {
    QListWidgetItem* item = m_lt->currentRow() >= 0 ? m_lt->currentItem() : nullptr;
    if (!item || !item->isSelected()) {
        Msg::show(window(), QStringLiteral("请选择一条记录！"), Msg::kAppTitle, Msg::Icon::None);
        return;
    }
    const Result<bool> deleted =
        m_names.deleteItemName(kind(), item->data(Qt::UserRole).toLongLong());
    if (!deleted) {
        Msg::warn(window(), deleted.error());
        return;
    }
    // A false value is no error: the store worked but found no such row. The list is then out of
    // date and is read again.
    if (!deleted.value()) {
        Msg::show(window(), QStringLiteral("找不到要删除的名称，它可能已被删除。"), Msg::kTitleInfo,
                  Msg::Icon::Warning);
        refill();
        return;
    }
    // takeItem gives the item up to the caller, so it must be deleted here.
    delete m_lt->takeItem(m_lt->row(item));
    // Qt makes a neighbour current when an item is removed. Clearing that means another press of
    // the button asks for a choice and does not delete the next name.
    m_lt->setCurrentRow(-1);
    m_lt->clearSelection();
    Msg::show(window(), QStringLiteral("删除成功！"), Msg::kTitleInfo, Msg::Icon::Information);
}
