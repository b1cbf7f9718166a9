#pragma once

#include "ItemNameStore.h"
#include "JournalStore.h"

#include "EntryFields.h"
#include "JournalEntry.h"

#include <QDate>
#include <QDialog>

class QPushButton;

// Changes the item, amount and remark of one journal entry.
class CreditFields;
class LineFields;

class FrmEdit : public QDialog {
    Q_OBJECT
public:
    FrmEdit(DataSession& session, const JournalEntry& entry, QWidget* parent);

signals:
    // The entry was saved; this is how it is stored now.
    void entryChanged(const JournalEntry& entry);

private:
    void save();

    DataSession& m_session;
    JournalStore m_journal;
    ItemNameStore m_names;
    JournalEntry m_entry;
    EntryFields m_f;
    LineFields* m_line = nullptr;     // when the shop records quantities
    CreditFields* m_credit = nullptr; // and credit
    QDate m_shownDate;                // what the date picker showed of the entry
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
};
