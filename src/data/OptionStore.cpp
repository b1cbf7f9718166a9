/*
 * Reads and writes settings as key and value rows of tb_sysinf, through the session's run() and
 * write(). Reads and updates both take the lowest rowid of a key, so with duplicate keys a write
 * lands on the row the next read returns. Yes/no settings go through setText() as the text 1 or 0.
 */
#include "OptionStore.h"

#include "Money.h"
#include "SessionRun.h"

#include <QUuid>

// `whenMissing` stands in for an absent row only: a row holding Null is no, even where the default
// is yes.
Result<bool> OptionStore::flag(const QString& key, bool whenMissing) {
    return m_session.run(QStringLiteral("读取设置"), [&](Db& db) {
        Stmt q(db, "SELECT sysvalue FROM tb_sysinf WHERE syskey = ?1 ORDER BY rowid LIMIT 1");
        q.bind(1, key);
        if (!q.step())
            return whenMissing;
        // Stored as the text "1" or the number 1; both read as 1.
        return !q.isNull(0) && Money::parseStored(q.utf8(0)) == 100;
    });
}

Status OptionStore::setFlag(const QString& key, bool on, Missing missing) {
    return setText(key, QString::number(on ? 1 : 0), missing);
}

Result<QString> OptionStore::text(const QString& key) {
    return m_session.run(QStringLiteral("读取设置"), [&](Db& db) {
        Stmt q(db, "SELECT sysvalue FROM tb_sysinf WHERE syskey = ?1 ORDER BY rowid LIMIT 1");
        q.bind(1, key);
        return q.step() ? q.text(0) : QString();
    });
}

Status OptionStore::setText(const QString& key, const QString& value, Missing missing) {
    return m_session.write(QStringLiteral("保存设置"), [&](Db& db) {
        Stmt u(db, "UPDATE tb_sysinf SET sysvalue = ?2 WHERE rowid = "
                   "(SELECT rowid FROM tb_sysinf WHERE syskey = ?1 ORDER BY rowid LIMIT 1)");
        u.bind(1, key).bind(2, value).step();
        // Without a row for the key the subquery gives Null, which equals no rowid, so the update
        // changes 0 rows.
        if (missing == Missing::Add && db.changes() == 0) {
            Stmt add(db, "INSERT INTO tb_sysinf (syskey, sysvalue) VALUES (?1, ?2)");
            add.bind(1, key).bind(2, value).step();
        }
        return Done{};
    });
}

QString OptionStore::newBookId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Result<QString> OptionStore::bookId() {
    const Result<QString> id = text(kBookId);
    if (!id || !id->isEmpty())
        return id;
    // Reached for a missing row and an empty value alike. The id is returned only once stored, or
    // the next call would make another.
    const QString made = newBookId();
    if (Status s = setText(kBookId, made, Missing::Add); !s)
        return Error{s.error()};
    return made;
}

Result<QString> OptionStore::backupPath() {
    return m_session.run(QStringLiteral("读取备份路径"), [&](Db& db) {
        Stmt q(db,
               "SELECT sysvalue FROM tb_sysinf WHERE syskey = 'datapath' ORDER BY rowid LIMIT 1");
        return q.step() ? q.text(0) : QString();
    });
}

Status OptionStore::setBackupPath(const QString& path) {
    return m_session.write(QStringLiteral("保存备份路径"), [&](Db& db) {
        Stmt u(db,
               "UPDATE tb_sysinf SET sysvalue = ?1 WHERE rowid = "
               "(SELECT rowid FROM tb_sysinf WHERE syskey = 'datapath' ORDER BY rowid LIMIT 1)");
        // No row is added here: without a datapath row nothing is stored.
        u.bind(1, path.trimmed()).step();
        return Done{};
    });
}
