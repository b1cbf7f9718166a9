#pragma once

#include "Credit.h"
#include "JournalEntry.h"
#include "JournalStore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// 应收应付: per counterparty what it still owes the shop for sales on credit (应收) and what
// the shop owes it for purchases (应付), with the open entries under each, oldest first,
// and the totals of both. A payment is recorded against the selected entry, or spread
// over the selected counterparty's oldest open entries; never more than is owed.
class FrmOwed : public QDialog {
    Q_OBJECT
public:
    FrmOwed(DataSession& session, const Journal& journal, QWidget* parent);

signals:
    // A payment changed the entry; this is how it is stored now.
    void entryChanged(const JournalEntry& entry);

private:
    // One open entry as listed.
    struct Open {
        qint64 id = 0;
        QString time, item, amount;
        qint64 paid = 0, owed = 0;
    };
    void fill();
    // Lists a counterparty's entries under it when it is opened: the window opens at
    // once with any number of them.
    void listEntries(QTreeWidgetItem* top);
    void selected();
    void pay();
    // What the selected row stands for: its entries, oldest first.
    std::vector<Open*> selectedEntries() const;

    JournalStore m_journal;
    // Per counterparty and side (sales first), its open entries, oldest first.
    struct Side {
        QString party;
        bool sales;
        std::vector<Open> open;
    };
    std::vector<Side> m_sides;
    QTreeWidget* m_lv;
    QLabel* m_totals;
    QLineEdit* m_amount;
    QPushButton* m_pay;
};
