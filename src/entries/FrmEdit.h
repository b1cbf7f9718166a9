#pragma once

#include "EntryFields.h"
#include "JournalEntry.h"

#include <QDialog>

class FrmMain;
class QPushButton;
class Store;

// Changes the item, amount and remark of one journal entry.
class FrmEdit : public QDialog {
    Q_OBJECT
public:
    FrmEdit(Store& store, const JournalEntry& entry, FrmMain* main);

private:
    void save();

    Store& m_store;
    FrmMain* m_main;
    JournalEntry m_entry;
    EntryFields m_f;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
};
