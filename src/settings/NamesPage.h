#pragma once

#include "EntryKind.h"
#include "ItemNameStore.h"
#include "OptionStore.h"
#include "Panel.h"

class DataSession;
class QCheckBox;
class QListWidget;
class QRadioButton;

// The settings window's second page: the item names of either kind, added, renamed and
// deleted, and the options of the shop's ledger.
class NamesPage : public Panel {
    Q_OBJECT
public:
    NamesPage(DataSession& session, QWidget* parent);
    // Reads the names of the chosen kind and the options from the file again.
    void refill();
    // Shows the names of `kind`, ready for a new one to be added.
    void showNames(EntryKind kind);
    // The data file was wiped: no name is left.
    void clear();

private:
    EntryKind kind() const;
    void addName();
    void renameName();
    void deleteName();

    DataSession& m_session;
    ItemNameStore m_names;
    OptionStore m_options;
    QCheckBox* m_chkQuantities;
    QCheckBox* m_chkCredit;
    QRadioButton* m_optBuy;
    QRadioButton* m_optSell;
    QListWidget* m_lt;
};
