#pragma once

#include "Credit.h"
#include "EntryKind.h"
#include "ItemNameStore.h"
#include "JournalEntry.h"

#include <QObject>

class DataSession;
class EntryFields;
class ItemPicker;
class QCheckBox;
class QComboBox;
class QDialog;
class QWidget;

// The counterparty of an entry and whether it is on credit: a row above the amount in the
// entry dialogs, there when the shop records credit. The counterparty is picked by typing,
// as an item is, from the customers for a sale and the suppliers for a purchase; a new
// one is asked about and added to its list.
class CreditFields : public QObject {
    Q_OBJECT
public:
    // The row comes after `after` in the order of Tab, and before the amount.
    CreditFields(DataSession& session, QDialog* dialog, EntryFields& f, EntryKind kind,
                 QWidget* after);
    // The row, made when the shop records credit; null when it does not, or when the
    // setting could not be read (said in a warning).
    static CreditFields* ifRecorded(DataSession& session, QDialog* dialog, EntryFields& f,
                                    EntryKind kind, QWidget* after);

    // The terms as chosen; false when the user would rather change a counterparty that is
    // not in its list, or it could not be added (the box has the focus then).
    bool read(QWidget* window, Credit::Terms& terms);
    // Shows an entry's terms.
    void show(const JournalEntry& e);
    // Ready for the next entry: no counterparty, not on credit.
    void clear();

    QComboBox* party;
    QCheckBox* onCredit;

private:
    ItemNameStore m_parties;
    EntryKind m_kind;
    ItemPicker* m_picker;
};
