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
const QStringList kTables = {QStringLiteral("tb_jy"),     QStringLiteral("tb_buy"),
                             QStringLiteral("tb_sell"),   QStringLiteral("tb_pwd"),
                             QStringLiteral("tb_sysinf"), QStringLiteral("tb_log"),
                             QStringLiteral("tb_bin")};
// The program's indexes, each on its table.
const QList<std::pair<QString, QString>> kIndexes = {
    {QStringLiteral("tb_jy_Ptime"), QStringLiteral("tb_jy")},
    {QStringLiteral("tb_log_entry"), QStringLiteral("tb_log")},
    {QStringLiteral("tb_log_state"), QStringLiteral("tb_log")},
    {QStringLiteral("tb_bin_deleted"), QStringLiteral("tb_bin")}};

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

// The change log and the bin of a file that has them, each value of the kind the program
// writes; an earlier version's file has none, and the copy then starts without.
void copyChanges(Db& from, Db& to) {
    if (!Schema::hasChangeTables(from))
        return;
    Stmt read(from, "SELECT seq, at, op, entry, target, state, was_there, was_time, was_kind, "
                    "was_item, was_amount, was_remark, now_there, now_time, now_kind, now_item, "
                    "now_amount, now_remark FROM tb_log ORDER BY seq");
    Stmt add(to, "INSERT INTO tb_log VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                 "?13, ?14, ?15, ?16, ?17, ?18)");
    const QStringList ops = {QStringLiteral("add"),    QStringLiteral("edit"),
                             QStringLiteral("delete"), QStringLiteral("putback"),
                             QStringLiteral("undo"),   QStringLiteral("redo")};
    while (read.step()) {
        const QString where = QStringLiteral("第 %1 条修改记录").arg(read.int64(0));
        const bool intsOk =
            read.isInteger(0) && read.isInteger(3) && (read.isNull(4) || read.isInteger(4)) &&
            (read.isNull(5) || (read.isInteger(5) && read.int64(5) >= 0 && read.int64(5) <= 2)) &&
            read.isInteger(6) && read.isInteger(12);
        if (!intsOk || !read.isText(1) || !isTimeStamp(read.utf8(1)) || !read.isText(2) ||
            !ops.contains(read.text(2)))
            throw Refused{where + QStringLiteral("不是本软件写的格式")};
        for (int col : {7, 8, 9, 10, 11, 13, 14, 15, 16, 17})
            requireText(read, col, where + QStringLiteral("的值"));
        for (int col = 0; col < 18; ++col) {
            if (read.isNull(col))
                add.bindNull(col + 1);
            else if (read.isInteger(col))
                add.bind(col + 1, read.int64(col));
            else
                add.bind(col + 1, read.text(col));
        }
        add.step();
        add.reset();
    }
    Stmt bin(from, "SELECT id, Ptime, Plx, Pname, Pcon, Pbz, deleted FROM tb_bin ORDER BY id");
    Stmt keep(to, "INSERT INTO tb_bin VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    while (bin.step()) {
        const QString where = QStringLiteral("回收站中第 %1 号记录").arg(bin.int64(0));
        if (!bin.isText(6) || !isTimeStamp(bin.utf8(6)))
            throw Refused{where + QStringLiteral("的删除时间不是本软件写的格式")};
        keep.bind(1, bin.int64(0));
        for (int col = 1; col <= 6; ++col) {
            requireText(bin, col, where + QStringLiteral("的值"));
            if (bin.isNull(col))
                keep.bindNull(col + 1);
            else
                keep.bind(col + 1, bin.text(col));
        }
        keep.step();
        keep.reset();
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
        copyChanges(from, to);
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
        const bool ownIndex =
            type == QLatin1String("index") && kIndexes.contains(std::pair(name, q.text(2)));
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
                                            {"tb_sysinf", "SELECT rowid FROM tb_sysinf LIMIT 0"},
                                            {"tb_log", "SELECT rowid FROM tb_log LIMIT 0"},
                                            {"tb_bin", "SELECT rowid FROM tb_bin LIMIT 0"}};
    const bool changeTables = Schema::hasChangeTables(db);
    for (const auto& [table, sql] : rowids) {
        if (!changeTables && (qstrcmp(table, "tb_log") == 0 || qstrcmp(table, "tb_bin") == 0))
            continue;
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
