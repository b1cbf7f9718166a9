/*
 * Reads and edits name lists in SQLite, one table for each pairing of list sort and entry kind.
 * sqlFor() turns the pair into fixed statements, which each method runs on the Db that the session
 * hands to its callback. Reading and deleting first ask holds() whether the table exists, since a
 * statement on a missing table cannot be prepared. Adding and renaming bring the schema up to date
 * inside their transaction, then walk the list for a clash before they write.
 */
#include "ItemNameStore.h"

#include "Schema.h"
#include "SessionRun.h"

namespace {

// The statements of one kind's list; the table and column names are the program's own,
// never anything typed.
struct NameSql {
    const char* table;
    const char* list;
    const char* insert;
    const char* update;
    const char* remove;
};

// The statements are static, so the returned reference outlives the call.
const NameSql& sqlFor(ItemNameStore::Names names, EntryKind kind) {
    static const NameSql buy{"tb_buy", "SELECT rowid, buy FROM tb_buy ORDER BY rowid",
                             "INSERT INTO tb_buy (buy) VALUES (?1)",
                             "UPDATE tb_buy SET buy = ?1 WHERE rowid = ?2",
                             "DELETE FROM tb_buy WHERE rowid = ?1"};
    static const NameSql sell{"tb_sell", "SELECT rowid, sell FROM tb_sell ORDER BY rowid",
                              "INSERT INTO tb_sell (sell) VALUES (?1)",
                              "UPDATE tb_sell SET sell = ?1 WHERE rowid = ?2",
                              "DELETE FROM tb_sell WHERE rowid = ?1"};
    static const NameSql supplier{"tb_supplier",
                                  "SELECT rowid, supplier FROM tb_supplier ORDER BY rowid",
                                  "INSERT INTO tb_supplier (supplier) VALUES (?1)",
                                  "UPDATE tb_supplier SET supplier = ?1 WHERE rowid = ?2",
                                  "DELETE FROM tb_supplier WHERE rowid = ?1"};
    static const NameSql customer{"tb_customer",
                                  "SELECT rowid, customer FROM tb_customer ORDER BY rowid",
                                  "INSERT INTO tb_customer (customer) VALUES (?1)",
                                  "UPDATE tb_customer SET customer = ?1 WHERE rowid = ?2",
                                  "DELETE FROM tb_customer WHERE rowid = ?1"};
    if (names == ItemNameStore::Names::Parties)
        return kind == EntryKind::Buy ? supplier : customer;
    return kind == EntryKind::Buy ? buy : sell;
}

// A file of an earlier version has no lists of counterparties until its first change.
bool holds(Db& db, const NameSql& sql) {
    // count(*) yields one row even when nothing matches, so a single step() is enough and 0 means
    // no such table.
    Stmt q(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    q.bind(1, QString::fromLatin1(sql.table)).step();
    return q.int64(0) > 0;
}
void makeCurrent(Db& db) {
    if (!Schema::isCurrent(db))
        Schema::upgrade(db);
}

} // namespace

Result<QList<ItemNameStore::ItemName>> ItemNameStore::itemNameRows(EntryKind kind) {
    return m_session.run(QStringLiteral("读取物品名称"), [&](Db& db) {
        QList<ItemName> names;
        if (!holds(db, sqlFor(m_names, kind)))
            return names;
        Stmt q(db, sqlFor(m_names, kind).list);
        while (q.step())
            names.append({q.int64(0), q.text(1)});
        return names;
    });
}

Result<QStringList> ItemNameStore::itemNames(EntryKind kind) {
    const Result<QList<ItemName>> rows = itemNameRows(kind);
    // A failed read is passed on, so that the caller can tell it from an empty list.
    if (!rows)
        return Error{rows.error()};
    QStringList names;
    names.reserve(rows->size());
    for (const ItemName& row : *rows)
        names << row.name;
    return names;
}

Result<ItemNameStore::NameOutcome> ItemNameStore::addItemName(EntryKind kind, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return NameOutcome::Empty;
    return m_session.write(QStringLiteral("保存物品名称"), [&](Db& db) {
        Transaction tx(db);
        makeCurrent(db);
        Stmt q(db, sqlFor(m_names, kind).list);
        // Compared here and not in SQL: SQLite's trim() strips only plain spaces by default,
        // QString::trimmed() also tabs and the full-width space. The stored name is trimmed too,
        // so a row reading " A" still blocks a new "A".
        while (q.step())
            if (q.text(1).trimmed() == trimmed)
                return NameOutcome::Duplicate;
        Stmt add(db, sqlFor(m_names, kind).insert);
        add.bind(1, trimmed).step();
        tx.commit();
        return NameOutcome::Saved;
    });
}

Result<ItemNameStore::NameOutcome>
ItemNameStore::renameItemName(EntryKind kind, const QString& oldName, const QString& newName) {
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        return NameOutcome::Empty;
    return m_session.write(QStringLiteral("修改物品名称"), [&](Db& db) {
        Transaction tx(db);
        makeCurrent(db);
        Stmt q(db, sqlFor(m_names, kind).list);
        qint64 target = -1;
        bool duplicate = false;
        while (q.step()) {
            const QString stored = q.text(1);
            // The first exact match becomes the target and is left out of the duplicate test, so
            // "A " can be renamed to "A". A further row reading "A" falls through to that test and
            // counts as a duplicate. A NULL is never the target, even when oldName is empty.
            if (target < 0 && !q.isNull(1) && stored == oldName)
                target = q.int64(0);
            else if (stored.trimmed() == trimmed)
                duplicate = true;
        }
        // A missing old name is reported ahead of a duplicate, whichever the loop met first.
        if (target < 0)
            return NameOutcome::NotFound;
        if (duplicate)
            return NameOutcome::Duplicate;
        Stmt u(db, sqlFor(m_names, kind).update);
        u.bind(1, trimmed).bind(2, target).step();
        tx.commit();
        return NameOutcome::Saved;
    });
}

Result<bool> ItemNameStore::deleteItemName(EntryKind kind, qint64 id) {
    return m_session.write(QStringLiteral("删除物品名称"), [&](Db& db) {
        if (!holds(db, sqlFor(m_names, kind)))
            return false;
        Stmt d(db, sqlFor(m_names, kind).remove);
        d.bind(1, id).step();
        // A DELETE that matches no rowid is no error in SQL; the count of changed rows tells
        // whether the row was there.
        return db.changes() > 0;
    });
}
