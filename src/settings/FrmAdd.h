#pragma once

#include <QDialog>

#include "EntryKind.h"
#include "ItemNameStore.h"
#include "OptionStore.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Types one item name: a new one for a kind's list, or a new text for an existing one; or
// the same for a counterparty, a customer (of sales) or a supplier (of purchases).
class FrmAdd : public QDialog {
    Q_OBJECT
public:
    enum Mode { AddName, RenameName };

    FrmAdd(DataSession& session, Mode mode, EntryKind category, QWidget* parent,
           const QString& oldCategoryName = QString(),
           ItemNameStore::Names names = ItemNameStore::Names::Items);

signals:
    // A name was stored, as it was stored (trimmed): a new one, or the new text of the
    // name being renamed.
    void nameSaved(const QString& name);

private:
    void saveNew();
    void saveRename();
    void storeOption(bool on);
    // Tells the user why a name was not saved; true when it was.
    bool saved(const Result<ItemNameStore::NameOutcome>& outcome);

    ItemNameStore m_names;
    OptionStore m_options;
    Mode m_mode;
    EntryKind m_kind;
    QString m_oldName;
    QLabel* m_lblLx;
    QLineEdit* m_txtStr;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdExit;
    QCheckBox* m_chkSave;
    QPushButton* m_cmdEdit;
};
