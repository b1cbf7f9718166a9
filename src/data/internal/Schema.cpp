#include "Schema.h"

#include "Sqlite.h"

#include <QSet>

namespace Schema {

void create(Db& db) {
    db.exec("CREATE TABLE tb_jy (id INTEGER PRIMARY KEY, Ptime TEXT NOT NULL, Plx TEXT, "
            "Pname TEXT, Pcon TEXT, Pbz TEXT);"
            "CREATE INDEX tb_jy_Ptime ON tb_jy (Ptime);"
            "CREATE TABLE tb_buy (buy TEXT);"
            "CREATE TABLE tb_sell (sell TEXT);"
            "CREATE TABLE tb_pwd (pwd TEXT);"
            "CREATE TABLE tb_sysinf (syskey TEXT, sysvalue TEXT);"
            "INSERT INTO tb_pwd (pwd) VALUES ('*initmark*');"
            "INSERT INTO tb_sysinf (syskey, sysvalue) VALUES ('booladd', '0'), "
            "('boolbuy', '0'), ('datapath', '');");
    ensureChangeTables(db);
}

void ensureChangeTables(Db& db) {
    // Each change of one entry, with what the entry was before and after it: `there` says
    // whether the entry was in the journal at all (its values are then the row's, Null
    // included, as the engine kept them). `state` is the undo state of a change made by a
    // user: 0 done, 1 undone (and redoable), 2 undone for good (a change came after it);
    // Null for an undo or a redo, which name the change they undid or redid in `target`.
    db.exec("CREATE TABLE IF NOT EXISTS tb_log (seq INTEGER PRIMARY KEY, at TEXT NOT NULL, "
            "op TEXT NOT NULL, entry INTEGER NOT NULL, target INTEGER, state INTEGER, "
            "was_there INTEGER NOT NULL, was_time TEXT, was_kind TEXT, was_item TEXT, "
            "was_amount TEXT, was_remark TEXT, "
            "now_there INTEGER NOT NULL, now_time TEXT, now_kind TEXT, now_item TEXT, "
            "now_amount TEXT, now_remark TEXT);"
            "CREATE INDEX IF NOT EXISTS tb_log_entry ON tb_log (entry);"
            "CREATE INDEX IF NOT EXISTS tb_log_state ON tb_log (state, seq);"
            // The deleted entries, as they were, and when they were deleted.
            "CREATE TABLE IF NOT EXISTS tb_bin (id INTEGER PRIMARY KEY, Ptime TEXT, Plx TEXT, "
            "Pname TEXT, Pcon TEXT, Pbz TEXT, deleted TEXT NOT NULL);"
            // The bin lists the newest deletion first; this index holds each number
            // beside its time, so the list is read without reading the rows.
            "CREATE INDEX IF NOT EXISTS tb_bin_deleted ON tb_bin (deleted);");
    Stmt version(db, "PRAGMA user_version");
    version.step();
    if (version.int64(0) < kVersion) {
        version.reset();
        db.exec("PRAGMA user_version = 2");
    }
}

bool hasChangeTables(Db& db) {
    Stmt tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                    "('tb_log', 'tb_bin')");
    tables.step();
    return tables.int64(0) == 2;
}

bool hasCurrentChangeTables(Db& db) {
    Stmt q(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('tb_log', 'tb_bin', "
               "'tb_log_entry', 'tb_log_state', 'tb_bin_deleted')");
    q.step();
    return q.int64(0) == 5;
}

bool hasTables(Db& db) {
    Stmt tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                    "('tb_jy', 'tb_buy', 'tb_sell', 'tb_pwd', 'tb_sysinf')");
    tables.step();
    return tables.int64(0) == 5;
}

Status checkUsable(Db& db) {
    struct Table {
        const char* name;
        QStringList columns;
    };
    const Table tables[] = {
        {"tb_jy", {"Ptime", "Plx", "Pname", "Pcon", "Pbz"}},
        {"tb_buy", {"buy"}},
        {"tb_sell", {"sell"}},
        {"tb_pwd", {"pwd"}},
        {"tb_sysinf", {"syskey", "sysvalue"}},
        // The change log and the bin, when the file has them (an earlier version's has not).
        {"tb_log",
         {"seq", "at", "op", "entry", "target", "state", "was_there", "was_time", "was_kind",
          "was_item", "was_amount", "was_remark", "now_there", "now_time", "now_kind", "now_item",
          "now_amount", "now_remark"}},
        {"tb_bin", {"id", "Ptime", "Plx", "Pname", "Pcon", "Pbz", "deleted"}},
    };
    for (const Table& t : tables) {
        // Fixed table names of our own; nothing from the file or the user goes in here.
        const QByteArray sql = QByteArrayLiteral("PRAGMA table_info(") + t.name + ')';
        Stmt info(db, sql.constData());
        QSet<QString> present;
        while (info.step())
            present.insert(info.text(1).toLower()); // the engine matches names in any case
        if (present.isEmpty() && (qstrcmp(t.name, "tb_log") == 0 || qstrcmp(t.name, "tb_bin") == 0))
            continue;
        for (const QString& c : t.columns)
            if (!present.contains(c.toLower()))
                return Error{
                    QStringLiteral("表 %1 缺少 %2 列").arg(QString::fromLatin1(t.name), c)};
    }
    Stmt version(db, "PRAGMA user_version");
    version.step();
    if (version.int64(0) > kVersion)
        return Error{QStringLiteral("它由更新版本的本软件写成（文件版本 %1），本版本不能使用")
                         .arg(version.int64(0))};
    return Done{};
}

bool hasPasswordRow(Db& db) {
    Stmt q(db, "SELECT count(*) FROM (SELECT 1 FROM tb_pwd LIMIT 1)");
    q.step();
    return q.int64(0) > 0;
}

void ensureTimeIndex(Db& db) {
    // The query names this index; it must exist under this name.
    db.exec("CREATE INDEX IF NOT EXISTS tb_jy_Ptime ON tb_jy (Ptime)");
}

} // namespace Schema
