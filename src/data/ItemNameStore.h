#pragma once

#include "EntryKind.h"
#include "Result.h"

#include <QList>
#include <QString>
#include <QStringList>

class DataSession;

// The two lists of item names, one per kind (tb_buy and tb_sell), in the order they were
// made; or the two of counterparties, customers for sales and suppliers for purchases
// (tb_customer and tb_supplier). Names are compared and stored trimmed (the full-width
// space included): an empty name and a second copy of a name are refused.
class ItemNameStore {
public:
    enum class Names { Items, Parties };
    explicit ItemNameStore(DataSession& session, Names names = Names::Items)
        : m_session(session), m_names(names) {}

    // The item names offered for one kind.
    Result<QStringList> itemNames(EntryKind kind);
    // The same with each name's row, so that one row can be deleted.
    struct ItemName {
        qint64 id = 0;
        QString name;
    };
    Result<QList<ItemName>> itemNameRows(EntryKind kind);

    enum class NameOutcome { Saved, Empty, Duplicate, NotFound };
    Result<NameOutcome> addItemName(EntryKind kind, const QString& name);
    // Renames the first name that reads exactly `oldName`.
    Result<NameOutcome> renameItemName(EntryKind kind, const QString& oldName,
                                       const QString& newName);
    // Deletes the one name row `id`; false when it was no longer there.
    Result<bool> deleteItemName(EntryKind kind, qint64 id);

private:
    DataSession& m_session;
    Names m_names;
};
