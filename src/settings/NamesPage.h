#pragma once

#include "EntryKind.h"
#include "ItemNameStore.h"
#include "OptionStore.h"
#include "Panel.h"

#include <vector>

class DataSession;
class QCheckBox;
class QListWidget;
class QRadioButton;

// The settings window's second page: the item names of either kind, added, renamed and
// deleted, and the options of the shop's ledger; with credit recorded, the customers and
// suppliers too.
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
    // The names the list shows: item names, or counterparties.
    ItemNameStore::Names names() const;
    ItemNameStore& store();
    // Shows the choice of customers and suppliers, or takes it away.
    void showParties(bool shown);
    void addName();
    void renameName();
    void deleteName();

    DataSession& m_session;
    ItemNameStore m_names;
    ItemNameStore m_parties;
    OptionStore m_options;
    // The options of the shop's ledger, and the one of credit among them.
    std::vector<QCheckBox*> m_shopOptions;
    QCheckBox* m_chkCredit;
    QRadioButton* m_optBuy;
    QRadioButton* m_optSell;
    QRadioButton* m_optCustomer;
    QRadioButton* m_optSupplier;
    QListWidget* m_lt;
};
