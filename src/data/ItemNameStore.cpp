/*
 * Reads and edits the item names of the two kinds in the database. Each method passes the session
 * a label and a lambda that works on the Db it is given; itemNames() goes through itemNameRows()
 * and drops the row ids. Adding and renaming walk the whole list first and write only when it
 * holds no equal name, both steps in one transaction. A refused name comes back as a NameOutcome
 * value, apart from the Result's error.
 */
#include "ItemNameStore.h"

#include "SessionRun.h"

namespace {

// The statements of one kind's list; the table and column names are the program's own,
// never anything typed.
struct NameSql {
    const char* list;
    const char* insert;
    const char* update;
    const char* remove;
};

const NameSql& sqlFor(EntryKind kind) {
    static const NameSql buy{
        "SELECT rowid, buy FROM tb_buy ORDER BY rowid", "INSERT INTO tb_buy (buy) VALUES (?1)",
        "UPDATE tb_buy SET buy = ?1 WHERE rowid = ?2", "DELETE FROM tb_buy WHERE rowid = ?1"};
    static const NameSql sell{
        "SELECT rowid, sell FROM tb_sell ORDER BY rowid", "INSERT INTO tb_sell (sell) VALUES (?1)",
        "UPDATE tb_sell SET sell = ?1 WHERE rowid = ?2", "DELETE FROM tb_sell WHERE rowid = ?1"};
    return kind == EntryKind::Buy ? buy : sell;
}

} // namespace

Result<QList<ItemNameStore::ItemName>> ItemNameStore::itemNameRows(EntryKind kind) {
    return m_session.run(QStringLiteral("读取物品名称"), [&](Db& db) {
        Stmt q(db, sqlFor(kind).list);
        QList<ItemName> names;
        while (q.step())
            names.append({q.int64(0), q.text(1)});
        return names;
    });
}

Result<QStringList> ItemNameStore::itemNames(EntryKind kind) {
    const Result<QList<ItemName>> rows = itemNameRows(kind);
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
        Stmt q(db, sqlFor(kind).list);
        // Stored names are trimmed for the comparison as well, so a row kept as " abc" still
        // blocks "abc", while "ABC" counts as another name. Returning from here skips the commit,
        // with nothing written yet.
        while (q.step())
            if (q.text(1).trimmed() == trimmed)
                return NameOutcome::Duplicate;
        Stmt add(db, sqlFor(kind).insert);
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
        Stmt q(db, sqlFor(kind).list);
        qint64 target = -1;
        bool duplicate = false;
        while (q.step()) {
            const QString stored = q.text(1);
            // The row being renamed is kept out of the duplicate test, so changing "abc " to "abc"
            // does not clash with itself. A second row reading oldName falls to the other branch
            // and does count. The NULL test keeps an empty oldName from picking a row without a
            // name.
            if (target < 0 && !q.isNull(1) && stored == oldName)
                target = q.int64(0);
            else if (stored.trimmed() == trimmed)
                duplicate = true;
        }
        // Tested before the duplicate: with the old name gone, NotFound is reported even if the
        // new name is already listed.
        if (target < 0)
            return NameOutcome::NotFound;
        if (duplicate)
            return NameOutcome::Duplicate;
        Stmt u(db, sqlFor(kind).update);
        u.bind(1, trimmed).bind(2, target).step();
        tx.commit();
        return NameOutcome::Saved;
    });
}

Result<bool> ItemNameStore::deleteItemName(EntryKind kind, qint64 id) {
    return m_session.write(QStringLiteral("删除物品名称"), [&](Db& db) {
        Stmt d(db, sqlFor(kind).remove);
        d.bind(1, id).step();
        return db.changes() > 0;
    });
}
