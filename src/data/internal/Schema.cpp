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
            "('boolbuy', '0'), ('datapath', '');"
            "PRAGMA user_version = 1;");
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
    };
    for (const Table& t : tables) {
        // Fixed table names of our own; nothing from the file or the user goes in here.
        const QByteArray sql = QByteArrayLiteral("PRAGMA table_info(") + t.name + ')';
        Stmt info(db, sql.constData());
        QSet<QString> present;
        while (info.step())
            present.insert(info.text(1).toLower()); // the engine matches names in any case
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
