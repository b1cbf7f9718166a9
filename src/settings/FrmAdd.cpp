/*
 * Takes a name from the user and stores it as a new name or as the new text of an old one. The
 * mode given at construction decides which of two save buttons is shown and whether Enter leads to
 * saveNew() or saveRename(). Both pass the store's result through saved(), which reports a refusal
 * and leaves the dialog open for another try. On success nameSaved goes out first; then the dialog
 * closes or, for a new name with the box ticked, empties for the next one.
 */
#include "FrmAdd.h"

#include "Controls.h"
#include "DialogSetup.h"
#include "Msg.h"
#include "StateChange.h"
#include "Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kOptionKey = QStringLiteral("booladd");

} // namespace

FrmAdd::FrmAdd(DataSession& session, Mode mode, EntryKind category, QWidget* parent,
               const QString& oldCategoryName, ItemNameStore::Names names)
    : QDialog(parent), m_names(session, names), m_options(session), m_mode(mode), m_kind(category),
      m_oldName(oldCategoryName) {
    const bool add = mode == AddName;
    const bool buy = m_kind == EntryKind::Buy;
    // A counterparty is named for what it is: the supplier of purchases, the customer of sales.
    const QString what = names == ItemNameStore::Names::Parties
                             ? (buy ? QStringLiteral("供应商") : QStringLiteral("客户"))
                             : (buy ? QStringLiteral("收入类型") : QStringLiteral("支出类型"));
    // Mode, kind and list are combined into the title: RenameName with Parties and a kind other
    // than Buy gives 修改客户. The noun alone labels the text box.
    const QString caption = (add ? QStringLiteral("添加") : QStringLiteral("修改")) + what;
    setUpDialog(this, "FrmAdd", caption, 4440, 1395);

    m_lblLx = new QLabel(what + QStringLiteral("："), this);
    m_lblLx->setObjectName(QStringLiteral("LblLx"));
    m_lblLx->setGeometry(twRect(240, 360, 975, 255));
    m_txtStr = new QLineEdit(this);
    m_txtStr->setObjectName(QStringLiteral("TxtStr"));
    m_txtStr->setGeometry(twRect(1320, 360, 2595, 315));
    // Enter saves with the visible button.
    onEnterMoveOn(m_txtStr, [this] { m_mode == AddName ? saveNew() : saveRename(); });
    m_lblLx->setBuddy(m_txtStr);
    m_cmdOk = makeButton(this, QStringLiteral("CmdOK"), QStringLiteral("保存(&S)"),
                         twRect(1620, 900, 975, 375));
    m_cmdExit = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("取消(&C)"),
                           twRect(2820, 900, 1095, 375));
    m_chkSave = new QCheckBox(QStringLiteral("保存后继续"), this);
    m_chkSave->setObjectName(QStringLiteral("ChkSave"));
    m_chkSave->setGeometry(twRect(60, 1020, 1275, 255));
    // Lies in the same rectangle as m_cmdOk. The setVisible() calls below leave one of the two
    // showing, so a change of position has to be made to both.
    m_cmdEdit = makeButton(this, QStringLiteral("CmdEdit"), QStringLiteral("保存(&S)"),
                           twRect(1620, 900, 975, 375));
    setTabOrder(m_txtStr, m_cmdOk);
    setTabOrder(m_cmdOk, m_cmdExit);
    setTabOrder(m_cmdExit, m_chkSave);
    setTabOrder(m_chkSave, m_cmdEdit);

    m_cmdOk->setVisible(add);
    m_chkSave->setVisible(add);
    m_cmdEdit->setVisible(!add);

    connect(m_cmdOk, &QPushButton::clicked, this, &FrmAdd::saveNew);
    connect(m_cmdEdit, &QPushButton::clicked, this, &FrmAdd::saveRename);
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    onCheckChanged(m_chkSave, [this](bool on) { storeOption(on); });

    if (add) {
        // The stored option is shown and, as every change of the box is, stored once more.
        const Result<bool> stay = m_options.flag(kOptionKey);
        if (!stay)
            Msg::warn(this, stay.error());
        else
            m_chkSave->setChecked(stay.value());
    } else {
        // The old name is offered for editing, while m_oldName keeps the original text, by which
        // saveRename() tells the store what to rename.
        m_txtStr->setText(oldCategoryName);
    }
    m_txtStr->setFocus();
}

// Runs when the box changes and not when a name is saved, so the choice is kept even if the dialog
// is then cancelled.
void FrmAdd::storeOption(bool on) {
    if (const Status s = m_options.setFlag(kOptionKey, on); !s)
        Msg::warn(this, s.error());
}

// Two kinds of failure are told apart: an error from the store itself, and an outcome that refuses
// the name. Outcomes other than Saved leave the switch and reach the final false.
bool FrmAdd::saved(const Result<ItemNameStore::NameOutcome>& r) {
    if (!r) {
        Msg::warn(this, r.error());
        return false;
    }
    switch (r.value()) {
    case ItemNameStore::NameOutcome::Saved:
        return true;
    case ItemNameStore::NameOutcome::Empty:
        Msg::show(this, QStringLiteral("不能为空！"), Msg::kTitleInfo, Msg::Icon::Warning);
        m_txtStr->setFocus();
        break;
    case ItemNameStore::NameOutcome::Duplicate:
        Msg::show(this, QStringLiteral("记录重复！"), Msg::kTitleInfo, Msg::Icon::None);
        break;
    case ItemNameStore::NameOutcome::NotFound:
        Msg::show(this, QStringLiteral("找不到要修改的名称，它可能已被删除。"), Msg::kTitleInfo,
                  Msg::Icon::Warning);
        break;
    }
    return false;
}

void FrmAdd::saveNew() {
    if (!saved(m_names.addItemName(m_kind, m_txtStr->text())))
        return;
    // Sent before clear(), which would leave no text to send. Surrounding spaces are cut, so " 工资
    // " goes out as "工资".
    emit nameSaved(m_txtStr->text().trimmed());
    if (m_chkSave->isChecked()) {
        m_txtStr->clear();
        m_txtStr->setFocus();
    } else {
        accept();
    }
}

void FrmAdd::saveRename() {
    if (!saved(m_names.renameItemName(m_kind, m_oldName, m_txtStr->text())))
        return;
    emit nameSaved(m_txtStr->text().trimmed());
    Msg::show(this, QStringLiteral("修改成功！"), Msg::kTitleInfo, Msg::Icon::Information);
    accept();
}
