#pragma once

#include "EntryKind.h"
#include "Result.h"

#include <QList>
#include <QString>
#include <QStringList>

class DataSession;

// The two lists of item names, one per kind (tb_buy and tb_sell), in the order they were
// made. Names are compared and stored trimmed (the full-width space included): an empty
// name and a second copy of a name are refused.
class ItemNameStore {
public:
    explicit ItemNameStore(DataSession& session) : m_session(session) {}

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
};
