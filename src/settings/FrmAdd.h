#pragma once

#include <QDialog>

#include "Store.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Types one item name: a new one for a kind's list, or a new text for an existing one.
class FrmAdd : public QDialog {
    Q_OBJECT
public:
    enum Mode { AddName, RenameName };

    // `list` is the settings window's list, kept in step with what is saved.
    FrmAdd(Store& store, Mode mode, bool isBuyCategory, QListWidget* list, QWidget* parent,
           const QString& oldCategoryName = QString());

private:
    void saveNew();
    void saveRename();
    void optionClicked(bool on);
    // Tells the user why a name was not saved; true when it was.
    bool saved(const Result<Store::NameOutcome>& outcome);

    Store& m_store;
    Mode m_mode;
    bool m_isBuy;
    QListWidget* m_list;
    QString m_oldName;
    QLabel* m_lblLx;
    QLineEdit* m_txtStr;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdExit;
    QCheckBox* m_chkSave;
    QPushButton* m_cmdEdit;
};
