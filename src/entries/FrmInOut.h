#pragma once

#include "ItemNameStore.h"
#include "JournalStore.h"
#include "OptionStore.h"

#include "EntryFields.h"
#include "EntryKind.h"
#include "JournalEntry.h"

#include <QDialog>

class CreditFields;
class LineFields;
class QCheckBox;
class QTreeWidget;
class QPushButton;

// The new entry dialog, for buys or for sells.
class FrmInOut : public QDialog {
    Q_OBJECT
public:
    FrmInOut(DataSession& session, EntryKind kind, QWidget* parent);

    EntryKind kind() const { return m_kind; }
    // With no item name of its kind to pick, says so and asks whether to add names in the
    // settings first; true for yes. Asks nothing when there are names.
    bool offerItemNames();

signals:
    // An entry was stored; the list that shows the journal appends it.
    void entryAdded(const JournalEntry& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    // Stores the entry; `stay` keeps the dialog open for the next one whatever ChkAdd says.
    void add(bool stay);
    void storeOption(bool on);
    // Lists the entries added in this run, newest first.
    void showAdded();
    // Ready for the next entry: the date kept, the item at `item` (-1: none), the amount 0
    // and the remark empty, the focus on the item.
    void resetForNext(int item);

    DataSession& m_session;
    JournalStore m_journal;
    ItemNameStore m_names;
    OptionStore m_options;
    EntryKind m_kind;
    EntryFields m_f;
    LineFields* m_line = nullptr;     // when the shop records quantities
    CreditFields* m_credit = nullptr; // and credit
    QPushButton* m_cmdAdd;
    QPushButton* m_cmdExit;
    QCheckBox* m_chkAdd;
    QTreeWidget* m_added;     // what this run added so far
    bool m_namesRead = false; // the item names were read (there may be none)
};
