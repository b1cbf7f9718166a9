#include "FreshFile.h"

#include "ChangeRecords.h"
#include "ColumnRules.h"
#include "Credit.h"
#include "EngineError.h"
#include "FileCopy.h"
#include "Money.h"
#include "Password.h"
#include "Phase.h"
#include "RowDigest.h"
#include "Schema.h"
#include "Sqlite.h"

#include <algorithm>
#include <optional>

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QUuid>

namespace FreshFile {

namespace {

using Schema::Column;
using Schema::Rule;
using Schema::Table;

// A value the program would not have written; ends the copy.
struct Refused {
    QString why;
    QString table = {};
};

// Whether the file holds table `t`: one that came later is missing from an earlier
// version's file.
bool holds(Db& db, const Table& t) {
    if (t.since == 1)
        return true;
    if (t.since == 2)
        return Schema::hasChangeTables(db);
    Stmt q(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    q.bind(1, QString::fromLatin1(t.name)).step();
    return q.int64(0) > 0;
}

// Every column of `t` as a file holds it, in the description's order: a key as the row id,
// which every table has; a column that came after the file was made as the value its
// rows hold in its place.
QByteArray selectOf(Db& db, const Table& t) {
    QSet<QString> present;
    {
        const QByteArray sql = QByteArrayLiteral("PRAGMA table_info(") + t.name + ')';
        Stmt info(db, sql.constData());
        while (info.step())
            present.insert(info.text(1).toLower());
    }
    QByteArray sql = "SELECT ";
    for (const Column& c : t.columns) {
        sql += &c == &t.columns.front() ? "" : ", ";
        if (c.rule == Rule::Key)
            sql += "rowid";
        else if (present.contains(QString::fromLatin1(c.name).toLower()))
            sql += c.name;
        else
            sql += c.initial;
    }
    return sql + " FROM " + t.name + " ORDER BY rowid";
}

// The statement that adds a row of `t`: the names are the description's own, never a
// file's or a user's, and every value is bound.
QByteArray insertOf(const Table& t) {
    QByteArray names, values;
    for (qsizetype i = 0; i < qsizetype(t.columns.size()); ++i) {
        names += (i ? ", " : "") + QByteArray(t.columns[size_t(i)].name);
        values += (i ? ", ?" : "?") + QByteArray::number(i + 1);
    }
    return "INSERT INTO " + QByteArray(t.name) + " (" + names + ") VALUES (" + values + ')';
}

// Every row of `t`, each value checked by its column's rule and copied as it is (into
// nothing, when `to` is null: only checked); returns the digest of what was copied.
// An amount and the payments against it, as a table holds them side by side (an entry, a
// deleted one, an entry before and after a change).
struct PaidAgainst {
    int amount, paid;
};
std::vector<PaidAgainst> paidAgainst(const Table& t) {
    static const std::pair<const char*, const char*> pairs[] = {
        {"Pcon", "Ppaid"}, {"was_amount", "was_paid"}, {"now_amount", "now_paid"}};
    const auto at = [&](const char* name) {
        for (size_t i = 0; i < t.columns.size(); ++i)
            if (qstrcmp(t.columns[i].name, name) == 0)
                return int(i);
        return -1;
    };
    std::vector<PaidAgainst> out;
    for (const auto& [amount, paid] : pairs)
        if (at(amount) >= 0 && at(paid) >= 0)
            out.push_back({at(amount), at(paid)});
    return out;
}

// What is wrong with the payments of a row: never more than the amount they are paid
// against, which would make what is owed negative and every sum over it wrong. Each
// payment has passed its column's rule.
QString paidFault(const Stmt& q, const PaidAgainst& p) {
    if (q.isNull(p.paid))
        return QString();
    qint64 sum = 0;
    for (const Credit::Payment& payment :
         Credit::read(q.utf8(p.paid)).value_or(std::vector<Credit::Payment>()))
        if (__builtin_add_overflow(sum, payment.cents, &sum))
            return QStringLiteral("合计超出了本软件使用的范围");
    const std::optional<qint64> amount =
        q.isText(p.amount) ? Money::readStored(q.utf8(p.amount)) : std::nullopt;
    if (sum > amount.value_or(0))
        return QStringLiteral("合计 %1 元超过了它所付的金额").arg(Money::formatTotal(sum));
    return QString();
}

QByteArray copyTable(Db& from, Db* to, const Table& t, Origin origin) {
    // Only the journal's own times may be of an earlier program's form; what the bin and
    // the log hold beside them came from this program.
    if (&t != Schema::table(u"tb_jy"))
        origin = Origin::Outside;
    Stmt read(from, selectOf(from, t).constData());
    std::optional<Stmt> add;
    if (to)
        add.emplace(*to, insertOf(t).constData());
    RowDigest digest;
    const auto count = int(t.columns.size());
    // A refusal names a row by its key, or else by its place.
    const auto key = std::find_if(t.columns.begin(), t.columns.end(),
                                  [](const Column& c) { return c.rule == Rule::Key; });
    const std::vector<PaidAgainst> paid = paidAgainst(t);
    qint64 place = 0;
    while (read.step()) {
        ++place;
        const auto refuse = [&](const QString& why) {
            return Refused{
                QString::fromUtf8(t.row).arg(
                    key == t.columns.end() ? place : read.int64(int(key - t.columns.begin()))) +
                    why,
                QString::fromLatin1(t.name)};
        };
        for (int col = 0; col < count; ++col) {
            const Column& c = t.columns[size_t(col)];
            if (const QString why = ColumnRules::fault(read, col, c.rule, origin == Origin::Own);
                !why.isEmpty())
                throw refuse(QString::fromUtf8(c.word) + why);
            if (add)
                add->bindColumn(col + 1, read, col);
        }
        for (const PaidAgainst& p : paid)
            if (const QString why = paidFault(read, p); !why.isEmpty())
                throw refuse(QString::fromUtf8(t.columns[size_t(p.paid)].word) + why);
        // Only a copy is read back and compared; a check copies nothing.
        if (add) {
            digest.addRow(read, count);
            add->step();
            add->reset();
        }
    }
    return digest.result();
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

// The program's settings as the source holds them (only the first row of each is ever
// read), each by its rule; what is not a setting of the program's is dropped.
QByteArray copySettings(Db& from, Db* to, Rows rows, const Settings& kept) {
    QHash<QString, QString> value;
    Stmt read(from, "SELECT syskey, sysvalue FROM tb_sysinf ORDER BY rowid");
    while (read.step()) {
        const QString key = read.text(0);
        if (!read.isText(0) || value.contains(key))
            continue;
        for (const Schema::Setting& s : Schema::settings()) {
            if (key != QLatin1String(s.key))
                continue;
            const QString word = QString::fromUtf8(s.word);
            if (s.rule == Schema::SettingRule::Text) {
                if (!read.isNull(1) && !read.isText(1))
                    throw Refused{word + QStringLiteral("不是文本")};
                value.insert(key, read.text(1)); // Null reads as empty
            } else if (rows == Rows::All) {
                const QString v = read.text(1).trimmed();
                if (!read.isNull(1) && v != QLatin1String("0") && v != QLatin1String("1"))
                    throw Refused{word + QStringLiteral(" 的值既不是 0 也不是 1")};
                value.insert(key, v == QLatin1String("1") ? v : QStringLiteral("0"));
            }
        }
    }
    // What this machine keeps whatever the source says (a restore: the book's identity and
    // the folder of its copies).
    for (auto k = kept.begin(); k != kept.end(); ++k)
        value.insert(k.key(), k.value());
    if (!to)
        return {};
    // The new file holds the rows of a first start; a setting written only once changed
    // follows them when the source holds it.
    Stmt set(*to, "UPDATE tb_sysinf SET sysvalue = ?2 WHERE syskey = ?1");
    Stmt add(*to, "INSERT INTO tb_sysinf (syskey, sysvalue) VALUES (?1, ?2)");
    RowDigest digest;
    for (const Schema::Setting& s : Schema::settings()) {
        const QString key = QString::fromLatin1(s.key);
        if (!s.atFirstStart && !value.contains(key))
            continue;
        const QString v = value.value(key, QString::fromUtf8(s.initial));
        Stmt& write = s.atFirstStart ? set : add;
        write.bind(1, key).bind(2, v).step();
        write.reset();
        digest.addTexts({QByteArrayView(s.key), v.toUtf8()});
    }
    return digest.result();
}

QByteArray copyPasswordRow(Db& from, Db* to, Rows rows, const QString& passwordRow) {
    QString pwd = Password::kInitMark;
    if (rows == Rows::All)
        pwd = passwordRow.isEmpty() ? checkedPasswordRow(from) : passwordRow;
    if (!to)
        return {};
    Stmt set(*to, "UPDATE tb_pwd SET pwd = ?1");
    set.bind(1, pwd).step();
    RowDigest digest;
    digest.addTexts({pwd.toUtf8()});
    return digest.result();
}

// What the digest of each table read back from the new file must be, in the order of
// the description.
QList<QByteArray> copyRows(Db& from, Db* to, Rows rows, const QString& passwordRow, Origin origin,
                           const Settings& kept = {}) {
    QList<QByteArray> digests;
    for (const Table& t : Schema::tables()) {
        switch (t.copy) {
        case Schema::Copy::Rows:
            digests << (rows == Rows::All && holds(from, t) ? copyTable(from, to, t, origin)
                                                            : RowDigest().result());
            break;
        case Schema::Copy::PasswordRow:
            digests << copyPasswordRow(from, to, rows, passwordRow);
            break;
        case Schema::Copy::Settings:
            digests << copySettings(from, to, rows, kept);
            break;
        }
    }
    return digests;
}

// The first table that the new file does not hold as it was copied, every column of every
// row compared; null when each is as copied.
const Table* differing(Db& db, const QList<QByteArray>& digests) {
    const QList<QByteArray> now = tableDigests(db);
    for (qsizetype i = 0; i < now.size(); ++i)
        if (now[i] != digests.value(i))
            return &Schema::tables()[size_t(i)];
    return nullptr;
}
} // namespace

QByteArray tableDigest(Db& db, const Table& t) {
    RowDigest digest;
    if (holds(db, t)) {
        Stmt read(db, selectOf(db, t).constData());
        while (read.step())
            digest.addRow(read, int(t.columns.size()));
    }
    return digest.result();
}

QList<QByteArray> tableDigests(Db& db) {
    QList<QByteArray> digests;
    for (const Table& t : Schema::tables())
        digests << tableDigest(db, t);
    return digests;
}

Status checkOwnSchema(Db& db) {
    Stmt q(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (q.step()) {
        const QString type = q.text(0);
        const QString name = q.text(1);
        const Table* owner = Schema::table(q.text(2));
        const bool ownTable =
            type == QLatin1String("table") && owner && name == q.text(2) &&
            !q.text(3).startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
        const bool ownIndex =
            type == QLatin1String("index") && owner &&
            std::any_of(owner->indexes.begin(), owner->indexes.end(),
                        [&](const Schema::Index& i) { return name == QLatin1String(i.name); });
        if (ownTable || ownIndex)
            continue;
        if (type == QLatin1String("trigger"))
            return Error{QStringLiteral("有触发器 %1，它不是本软件的").arg(name)};
        if (type == QLatin1String("view"))
            return Error{QStringLiteral("有视图 %1，它不是本软件的").arg(name)};
        return Error{QStringLiteral("有不属于本软件的表或索引 %1").arg(name)};
    }
    // A table without row ids fails to prepare its statement.
    for (const Table& t : Schema::tables()) {
        if (!holds(db, t))
            continue;
        try {
            // The name is the description's own.
            Stmt rowid(db, QByteArray(QByteArrayLiteral("SELECT rowid FROM ") + t.name + " LIMIT 0")
                               .constData());
        } catch (const SqlError&) {
            return Error{QStringLiteral("表 %1 没有行号，不是本软件的结构")
                             .arg(QString::fromLatin1(t.name))};
        }
    }
    return Done{};
}

Status checkRows(Db& db, QString* table) {
    try {
        copyRows(db, nullptr, Rows::All, QString(), Origin::Outside);
    } catch (const Refused& r) {
        if (table)
            *table = r.table;
        return Error{r.why};
    }
    return Done{};
}

QString unrestorable(const QString& refused, const QString& table) {
    // What the user can do about it, where the program offers a way.
    const QString remedy =
        table == QLatin1String("tb_jy")
            ? QStringLiteral("请在主窗口中修改这条记录（时间不对的，为它选择日期）。")
        : table == QLatin1String("tb_log")
            ? QStringLiteral("可在“软件设置”的“数据库操作”页清除这条修改记录。")
        : table == QLatin1String("tb_bin") ? QStringLiteral("可清空回收站，或恢复这条记录。")
                                           : QString();
    return QStringLiteral("数据文件中%1，用它做的备份将无法恢复。%2").arg(refused, remedy);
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

qint64 oddTimeStamps(Db& db) {
    // The engine's datetime() gives back a stamp of the program's form as it is, and
    // anything else changed (a day that is not there moves on) or Null.
    Stmt q(db, "SELECT count(*) FROM tb_jy WHERE datetime(Ptime) IS NOT Ptime");
    q.step();
    return q.int64(0);
}

Result<QString> write(const QString& dataPath, const QByteArray& key, Db& source, Rows rows,
                      const QString& passwordRow, Origin origin, const Settings& kept) {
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
    QList<QByteArray> copied;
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
            // The indexes are built once the rows are in, each in one sorted pass, instead
            // of one step down it per row.
            for (const Table& t : Schema::tables())
                for (const Schema::Index& i : t.indexes)
                    db->exec(QByteArray(QByteArrayLiteral("DROP INDEX ") + i.name).constData());
            copied = copyRows(source, db.get(), rows, passwordRow, origin, kept);
            Schema::upgrade(*db);
            tx.commit();
        }
        Phase::reach("new file written");
        auto db = Db::openExisting(path, key);
        if (Status s = checkSound(*db); !s)
            return Error{QStringLiteral("新的数据文件未通过检查：%1").arg(s.error())};
        if (const Table* t = differing(*db, copied))
            return Error{QStringLiteral("新的数据文件的表 %1 与原来的不符")
                             .arg(QString::fromLatin1(t->name))};
    } catch (const Refused& r) {
        return Error{r.why};
    } catch (const SqlError& e) {
        return Error{QStringLiteral("写入新的数据文件失败：%1").arg(EngineError::describe(e))};
    }
    cleanup.keep = true;
    return path;
}

} // namespace FreshFile
