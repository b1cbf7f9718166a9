#include "FreshFile.h"

#include "EngineError.h"
#include "EntryKind.h"
#include "FileCopy.h"
#include "Money.h"
#include "Password.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <QTime>
#include <QUuid>

namespace FreshFile {

namespace {
const QStringList kTables = {QStringLiteral("tb_jy"), QStringLiteral("tb_buy"),
                             QStringLiteral("tb_sell"), QStringLiteral("tb_pwd"),
                             QStringLiteral("tb_sysinf")};

// A value the program would not have written; ends the copy.
struct Refused {
    QString why;
};

void count(Tally& t, QByteArrayView kind, QByteArrayView amount) {
    ++t.entries;
    const auto cents = quint64(Money::parseStored(amount));
    if (kind == kBuy.toUtf8())
        t.buyCents += cents;
    else if (kind == kSell.toUtf8())
        t.sellCents += cents;
}

// Whether a stored time stamp is in the program's form, "yyyy-MM-dd HH:mm:ss", naming a
// real day and time of day. Checked on the bytes: a million of them go through here.
bool isTimeStamp(QByteArrayView t) {
    if (t.size() != 19)
        return false;
    int n[6] = {};
    int field = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const char separator = i == 4 || i == 7     ? '-'
                               : i == 10            ? ' '
                               : i == 13 || i == 16 ? ':'
                                                    : 0;
        if (separator) {
            if (c != separator)
                return false;
            ++field;
        } else if (c < '0' || c > '9') {
            return false;
        } else {
            n[field] = n[field] * 10 + (c - '0');
        }
    }
    return QDate::isValid(n[0], n[1], n[2]) && QTime::isValid(n[3], n[4], n[5]);
}

// A text column that may also be Null, as files of earlier versions hold.
void requireText(Stmt& q, int col, const QString& what) {
    if (!q.isNull(col) && !q.isText(col))
        throw Refused{QStringLiteral("%1不是文本").arg(what)};
}

void copyJournal(Db& from, Db& to, Tally& t) {
    Stmt read(from, "SELECT rowid, Ptime, Plx, Pname, Pcon, Pbz FROM tb_jy ORDER BY rowid");
    Stmt add(to, "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    while (read.step()) {
        const qint64 id = read.int64(0);
        const QString where = QStringLiteral("第 %1 号记录的").arg(id);
        if (!read.isText(1) || !isTimeStamp(read.utf8(1)))
            throw Refused{where + QStringLiteral("时间不是本软件写的格式（年-月-日 时:分:秒）")};
        requireText(read, 2, where + QStringLiteral("类别"));
        requireText(read, 3, where + QStringLiteral("品名"));
        requireText(read, 4, where + QStringLiteral("金额"));
        requireText(read, 5, where + QStringLiteral("备注"));
        add.bind(1, id).bind(2, read.text(1));
        for (int col = 2; col <= 5; ++col) {
            if (read.isNull(col))
                add.bindNull(col + 1);
            else
                add.bind(col + 1, read.text(col));
        }
        count(t, read.utf8(2), read.utf8(4));
        add.step();
        add.reset();
    }
}

void copyNames(Db& from, Db& to, const char* select, const char* insert, const QString& what) {
    Stmt read(from, select);
    Stmt add(to, insert);
    while (read.step()) {
        if (!read.isText(0))
            throw Refused{QStringLiteral("%1中有一个不是文本的名称").arg(what)};
        add.bind(1, read.text(0)).step();
        add.reset();
    }
}

QString checkedPasswordRow(Db& from) {
    Stmt q(from, "SELECT pwd FROM tb_pwd ORDER BY rowid LIMIT 1");
    if (!q.step())
        throw Refused{QStringLiteral("它没有登陆密码记录")};
    if (q.isNull(0))
        throw Refused{QStringLiteral("它的登陆密码记录是空值，用它将无法登陆")};
    const QString pwd = q.text(0);
    const bool hash = q.isText(0) && Password::isWellFormedHash(pwd);
    if (!hash && pwd != Password::kInitMark)
        throw Refused{QStringLiteral("它的登陆密码记录既不是密码摘要，也不是“未设密码”的标记")};
    return pwd;
}

void copyOptions(Db& from, Db& to, Rows rows) {
    Stmt read(from, "SELECT syskey, sysvalue FROM tb_sysinf ORDER BY rowid");
    Stmt set(to, "UPDATE tb_sysinf SET sysvalue = ?2 WHERE syskey = ?1");
    QSet<QString> seen; // only the first row of a setting is ever read
    while (read.step()) {
        const QString key = read.text(0);
        if (!read.isText(0) || seen.contains(key))
            continue;
        seen.insert(key);
        if (key == QLatin1String("datapath")) {
            requireText(read, 1, QStringLiteral("备份路径"));
            set.bind(1, key).bind(2, read.text(1)).step(); // Null reads as an empty path
        } else if (rows == Rows::All &&
                   (key == QLatin1String("booladd") || key == QLatin1String("boolbuy"))) {
            const QString v = read.text(1).trimmed();
            if (!read.isNull(1) && v != QLatin1String("0") && v != QLatin1String("1"))
                throw Refused{QStringLiteral("选项 %1 的值既不是 0 也不是 1").arg(key)};
            set.bind(1, key).bind(2, v == QLatin1String("1") ? v : QStringLiteral("0")).step();
        } else {
            continue; // not a setting of the program's
        }
        set.reset();
    }
}

void copyRows(Db& from, Db& to, Rows rows, const QString& passwordRow, Tally& t) {
    if (rows == Rows::All) {
        copyJournal(from, to, t);
        copyNames(from, to, "SELECT buy FROM tb_buy ORDER BY rowid",
                  "INSERT INTO tb_buy (buy) VALUES (?1)", QStringLiteral("买入品名"));
        copyNames(from, to, "SELECT sell FROM tb_sell ORDER BY rowid",
                  "INSERT INTO tb_sell (sell) VALUES (?1)", QStringLiteral("卖出品名"));
        Stmt pwd(to, "UPDATE tb_pwd SET pwd = ?1");
        pwd.bind(1, passwordRow.isEmpty() ? checkedPasswordRow(from) : passwordRow).step();
    }
    copyOptions(from, to, rows);
}
} // namespace

Tally tally(Db& db) {
    Tally t;
    Stmt q(db, "SELECT Plx, Pcon FROM tb_jy");
    while (q.step())
        count(t, q.utf8(0), q.utf8(1));
    return t;
}

Status checkOwnSchema(Db& db) {
    Stmt q(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (q.step()) {
        const QString type = q.text(0);
        const QString name = q.text(1);
        const bool ownTable =
            type == QLatin1String("table") && kTables.contains(name) &&
            !q.text(3).startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
        const bool ownIndex = type == QLatin1String("index") &&
                              name == QLatin1String("tb_jy_Ptime") &&
                              q.text(2) == QLatin1String("tb_jy");
        if (ownTable || ownIndex)
            continue;
        if (type == QLatin1String("trigger"))
            return Error{QStringLiteral("有触发器 %1，它不是本软件的").arg(name)};
        if (type == QLatin1String("view"))
            return Error{QStringLiteral("有视图 %1，它不是本软件的").arg(name)};
        return Error{QStringLiteral("有不属于本软件的表或索引 %1").arg(name)};
    }
    // A table without row ids fails to prepare its statement.
    static const char* const rowids[][2] = {{"tb_jy", "SELECT rowid FROM tb_jy LIMIT 0"},
                                            {"tb_buy", "SELECT rowid FROM tb_buy LIMIT 0"},
                                            {"tb_sell", "SELECT rowid FROM tb_sell LIMIT 0"},
                                            {"tb_pwd", "SELECT rowid FROM tb_pwd LIMIT 0"},
                                            {"tb_sysinf", "SELECT rowid FROM tb_sysinf LIMIT 0"}};
    for (const auto& [table, sql] : rowids) {
        try {
            Stmt rowid(db, sql);
        } catch (const SqlError&) {
            return Error{
                QStringLiteral("表 %1 没有行号，不是本软件的结构").arg(QString::fromLatin1(table))};
        }
    }
    return Done{};
}

Status checkSound(Db& db) {
    {
        Stmt mac(db, "PRAGMA cipher_integrity_check");
        if (mac.step())
            return Error{QStringLiteral("文件已损坏（有页面未通过加密校验）")};
    }
    Stmt check(db, "PRAGMA integrity_check");
    if (!check.step() || check.text(0) != QLatin1String("ok"))
        return Error{QStringLiteral("文件已损坏")};
    return Done{};
}

Result<QString> write(const QString& dataPath, const QByteArray& key, Db& source, Rows rows,
                      const QString& passwordRow) {
    const QString path =
        dataPath + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // Made empty and private first; the engine takes an empty file for a new one.
        QFile empty(path);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Error{
                QStringLiteral("无法建立新的数据文件 %1：%2").arg(path, empty.errorString())};
        FileCopy::ownerOnly(empty);
    }
    struct RemoveUnlessKept {
        const QString& path;
        bool keep = false;
        ~RemoveUnlessKept() {
            if (!keep)
                QFile::remove(path);
        }
    } cleanup{path};
    Tally copied;
    try {
        {
            auto db = Db::openExisting(path, key);
            // A file that a crash leaves half made is thrown away: it needs no journal.
            // A cache that holds the tables while they fill: every page the engine writes
            // out early is encrypted and read back.
            db->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL; "
                     "PRAGMA cache_size = -65536");
            Transaction tx(*db);
            Schema::create(*db);
            // The time index is built once the rows are in, in one sorted pass, instead of
            // one step down it per row.
            db->exec("DROP INDEX tb_jy_Ptime");
            copyRows(source, *db, rows, passwordRow, copied);
            Schema::ensureTimeIndex(*db);
            tx.commit();
        }
        auto db = Db::openExisting(path, key);
        if (Status s = checkSound(*db); !s)
            return Error{QStringLiteral("新的数据文件未通过检查：%1").arg(s.error())};
        if (tally(*db) != copied)
            return Error{QStringLiteral("新的数据文件与原来的记录数或金额合计不符")};
    } catch (const Refused& r) {
        return Error{r.why};
    } catch (const SqlError& e) {
        return Error{QStringLiteral("写入新的数据文件失败：%1").arg(EngineError::describe(e))};
    }
    cleanup.keep = true;
    return path;
}

} // namespace FreshFile
