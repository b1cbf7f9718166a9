#pragma once

#include "EntryFields.h"
#include "JournalEntry.h"

#include <QDialog>

class QPushButton;
class Store;

// Changes the item, amount and remark of one journal entry.
class FrmEdit : public QDialog {
    Q_OBJECT
public:
    FrmEdit(Store& store, const JournalEntry& entry, QWidget* parent);

signals:
    // The entry was saved; this is how it is stored now.
    void entryChanged(const JournalEntry& entry);

private:
    void save();

    Store& m_store;
    JournalEntry m_entry;
    EntryFields m_f;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
};
