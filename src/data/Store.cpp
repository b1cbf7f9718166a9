#include "Store.h"

#include "Clock.h"
#include "Money.h"
#include "Password.h"
#include "Sqlite.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <new>

namespace {

QString reason(const SqlError& e) {
    QString why;
    switch (e.code() & 0xff) {
    case SQLITE_NOTADB:
        why = QStringLiteral("数据库密码不符，或者它不是本软件的数据文件");
        break;
    case SQLITE_CORRUPT:
        why = QStringLiteral("数据文件已损坏");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        why = QStringLiteral("数据文件正被其他程序使用");
        break;
    case SQLITE_READONLY:
        why = QStringLiteral("数据文件是只读的");
        break;
    case SQLITE_FULL:
        why = QStringLiteral("磁盘空间已满");
        break;
    case SQLITE_CANTOPEN:
        why = QStringLiteral("无法打开数据文件");
        break;
    case SQLITE_IOERR:
        why = QStringLiteral("读写数据文件出错");
        break;
    default:
        return e.detail();
    }
    return QStringLiteral("%1（%2）").arg(why, e.detail());
}

// Errors after which the connection itself is no longer to be trusted.
bool dropsConnection(const SqlError& e) {
    switch (e.code() & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return false;
    }
}

} // namespace

Store::Store(QString path, QByteArray key) : m_path(std::move(path)), m_key(std::move(key)) {}

Store::~Store() = default;

void Store::close() {
    m_db.reset();
}

Status Store::ConnectData() {
    if (m_db)
        return Done{};
    const QFileInfo info(m_path);
    if (!info.exists())
        return Error{QStringLiteral("找不到数据文件：%1").arg(m_path)};
    if (!info.isFile())
        return Error{QStringLiteral("数据文件不是一个普通文件：%1").arg(m_path)};
    try {
        auto db = Db::openExisting(m_path, m_key);
        // The first read proves the key: a wrong one makes every page unreadable.
        Stmt tables(*db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                         "('tb_jy', 'tb_buy', 'tb_sell', 'tb_pwd', 'tb_sysinf')");
        tables.step();
        if (tables.int64(0) != 5)
            return Error{QStringLiteral("不是本软件的数据文件：%1").arg(m_path)};
        if (db->readOnly())
            return Error{QStringLiteral("数据文件是只读的，无法保存修改：%1").arg(m_path)};
        db->exec("PRAGMA synchronous = FULL");
        m_db = std::move(db);
    } catch (const SqlError& e) {
        return Error{QStringLiteral("无法打开数据文件 %1：%2").arg(m_path, reason(e))};
    }
    return Done{};
}

template <class F> Store::RunResult<F> Store::run(const QString& what, F&& f) {
    if (Status s = ConnectData(); !s)
        return Error{s.error()};
    try {
        return f(*m_db);
    } catch (const SqlError& e) {
        const QString message = QStringLiteral("%1失败：%2").arg(what, reason(e));
        if (dropsConnection(e))
            close();
        return Error{message};
    } catch (const std::bad_alloc&) {
        return Error{QStringLiteral("%1失败：内存不足").arg(what)};
    }
}

Result<bool> Store::checkLogon(const QString& typed) {
    return run(QStringLiteral("检查登陆密码"), [&](Db& db) {
        Stmt q(db, "SELECT rowid, pwd FROM tb_pwd ORDER BY rowid LIMIT 1");
        Password::Stored stored;
        qint64 rowid = 0;
        if (q.step()) {
            stored.present = true;
            rowid = q.int64(0);
            if (!q.isNull(1))
                stored.value = q.text(1);
        }
        const Password::Verdict v = Password::judge(stored, typed);
        if (v.accepted && v.rehash) {
            const QString h = Password::hash(typed);
            // Without memory for the hash the plain text stays; the next logon tries again.
            if (!h.isEmpty()) {
                Stmt u(db, "UPDATE tb_pwd SET pwd = ?1 WHERE rowid = ?2");
                u.bind(1, h).bind(2, rowid).step();
            }
        }
        return v.accepted;
    });
}

namespace {

// Reads rowid and the five fields of every row of q into a journal with its total.
Result<Journal> readEntries(Stmt& q, qsizetype expectedRows) {
    Journal journal;
    journal.reserve(expectedRows);
    qint64 total = 0;
    while (q.step()) {
        const QByteArrayView fields[Journal::FieldCount] = {q.utf8(1), q.utf8(2), q.utf8(3),
                                                            q.utf8(4), q.utf8(5)};
        if (!journal.append(q.int64(0), fields))
            return Error{QStringLiteral("账目太多，内存放不下")};
        if (!Money::addChecked(total, Money::parseStored(fields[Journal::Amount])))
            return Error{QStringLiteral("合计金额超出范围")};
    }
    journal.setTotalCents(total);
    journal.squeeze();
    return journal;
}

// The last id: a cheap, close guess at the number of entries.
qsizetype lastId(Db& db) {
    Stmt last(db, "SELECT max(rowid) FROM tb_jy");
    return last.step() ? qsizetype(std::clamp<qint64>(last.int64(0), 0, 50000000)) : 0;
}

QString midnight(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace

Result<Journal> Store::loadJournal() {
    return run(QStringLiteral("读取账目"), [&](Db& db) -> Result<Journal> {
        Stmt q(db, "SELECT rowid, Ptime, Plx, Pname, Pcon, Pbz FROM tb_jy ORDER BY rowid");
        Result<Journal> j = readEntries(q, lastId(db));
        if (!j)
            return Error{QStringLiteral("读取账目失败：") + j.error()};
        return j;
    });
}

Result<Journal> Store::findRange(const QDate& from, const QDate& to, const QString& kind) {
    return run(QStringLiteral("查询账目"), [&](Db& db) -> Result<Journal> {
        const QByteArray lo = midnight(from).toUtf8(), hi = midnight(to).toUtf8();
        // Each of min and max on its own is one step down the index.
        Stmt lowest(db, "SELECT min(Ptime) FROM tb_jy");
        Stmt highest(db, "SELECT max(Ptime) FROM tb_jy");
        lowest.step();
        highest.step();
        const QByteArray first = lowest.utf8(0).toByteArray(), last = highest.utf8(0).toByteArray();
        // A range around every entry needs no test per row (times compare as bytes, as the
        // engine compares them); one that spans much of the journal's time is read straight
        // through the table, a short one through the time index. All list in entry order.
        const bool all = lo <= first && last <= hi;
        bool wide = true;
        const QDateTime t0 = Clock::parse(QString::fromUtf8(first)),
                        t1 = Clock::parse(QString::fromUtf8(last));
        if (!all && t0.isValid() && t1.isValid() && t0 < t1) {
            const QDateTime a = std::max(t0, from.startOfDay()), b = std::min(t1, to.startOfDay());
            wide = a<b&& double(a.secsTo(b))> 0.2 * double(t0.secsTo(t1));
        }
        QByteArray sql = "SELECT rowid, Ptime, Plx, Pname, Pcon, Pbz FROM tb_jy ";
        sql += all    ? "NOT INDEXED WHERE ?1 <= ?2"
               : wide ? "NOT INDEXED WHERE Ptime BETWEEN ?1 AND ?2"
                      : "INDEXED BY tb_jy_Ptime WHERE Ptime BETWEEN ?1 AND ?2";
        if (!kind.isEmpty())
            sql += " AND Plx = ?3";
        sql += " ORDER BY rowid";
        Stmt q(db, sql.constData());
        q.bind(1, QString::fromUtf8(lo)).bind(2, QString::fromUtf8(hi));
        if (!kind.isEmpty())
            q.bind(3, kind);
        Result<Journal> j = readEntries(q, wide ? lastId(db) : 0);
        if (!j)
            return Error{QStringLiteral("查询账目失败：") + j.error()};
        return j;
    });
}

Result<qint64> Store::journalTotalCents() {
    return run(QStringLiteral("计算合计金额"), [&](Db& db) -> Result<qint64> {
        qint64 total = 0;
        Stmt q(db, "SELECT Pcon FROM tb_jy");
        while (q.step()) {
            if (!Money::addChecked(total, Money::parseStored(q.utf8(0))))
                return Error{QStringLiteral("计算合计金额失败：合计金额超出范围")};
        }
        return total;
    });
}

Result<QStringList> Store::itemNames(bool buy) {
    return run(QStringLiteral("读取物品名称"), [&](Db& db) {
        Stmt q(db, buy ? "SELECT buy FROM tb_buy ORDER BY rowid"
                       : "SELECT sell FROM tb_sell ORDER BY rowid");
        QStringList names;
        while (q.step())
            names << q.text(0);
        return names;
    });
}

Result<bool> Store::flag(const QString& key) {
    return run(QStringLiteral("读取设置"), [&](Db& db) {
        Stmt q(db, "SELECT sysvalue FROM tb_sysinf WHERE syskey = ?1 ORDER BY rowid LIMIT 1");
        q.bind(1, key);
        // Stored as the text "1" or the number 1; both read as 1.
        return q.step() && !q.isNull(0) && Money::parseStored(q.utf8(0)) == 100;
    });
}

Status Store::setFlag(const QString& key, bool on) {
    return run(QStringLiteral("保存设置"), [&](Db& db) {
        Stmt u(db, "UPDATE tb_sysinf SET sysvalue = ?2 WHERE rowid = "
                   "(SELECT rowid FROM tb_sysinf WHERE syskey = ?1 ORDER BY rowid LIMIT 1)");
        u.bind(1, key).bind(2, QString::number(on ? 1 : 0)).step();
        return Done{};
    });
}

Result<JournalEntry> Store::addEntry(const QString& kind, const QString& item, qint64 amountCents,
                                     const QString& remark) {
    return run(QStringLiteral("添加记录"), [&](Db& db) {
        JournalEntry e;
        e.time = Clock::format(Clock::now());
        e.kind = kind;
        e.item = item.trimmed();
        e.amount = Money::formatAmount(amountCents);
        e.remark = remark.trimmed();
        Stmt add(db,
                 "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) VALUES (?1, ?2, ?3, ?4, ?5)");
        add.bind(1, e.time)
            .bind(2, e.kind)
            .bind(3, e.item)
            .bind(4, e.amount)
            .bind(5, e.remark)
            .step();
        e.id = sqlite3_last_insert_rowid(db.handle());
        return e;
    });
}

Result<bool> Store::updateEntry(qint64 id, const QString& item, qint64 amountCents,
                                const QString& remark) {
    return run(QStringLiteral("修改记录"), [&](Db& db) {
        Stmt q(db, "SELECT Plx FROM tb_jy WHERE rowid = ?1");
        q.bind(1, id);
        if (!q.step())
            return false;
        const QString kind = q.text(0);
        if (kind != kBuy && kind != kSell)
            return false;
        // A sale is dated by its last change, a purchase by when it was made.
        Stmt u(db,
               kind == kSell
                   ? "UPDATE tb_jy SET Pname = ?2, Pcon = ?3, Pbz = ?4, Ptime = ?5 WHERE rowid = ?1"
                   : "UPDATE tb_jy SET Pname = ?2, Pcon = ?3, Pbz = ?4 WHERE rowid = ?1");
        u.bind(1, id)
            .bind(2, item.trimmed())
            .bind(3, Money::formatAmount(amountCents))
            .bind(4, remark.trimmed());
        if (kind == kSell)
            u.bind(5, Clock::format(Clock::now()));
        u.step();
        return true;
    });
}

Status Store::deleteEntry(qint64 id) {
    return run(QStringLiteral("删除记录"), [&](Db& db) {
        Stmt d(db, "DELETE FROM tb_jy WHERE rowid = ?1");
        d.bind(1, id).step();
        return Done{};
    });
}

namespace {
const char* namesQuery(bool buy) {
    return buy ? "SELECT rowid, buy FROM tb_buy ORDER BY rowid"
               : "SELECT rowid, sell FROM tb_sell ORDER BY rowid";
}
} // namespace

Result<Store::NameOutcome> Store::addItemName(bool buy, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return NameOutcome::Empty;
    return run(QStringLiteral("保存物品名称"), [&](Db& db) {
        Transaction tx(db);
        Stmt q(db, namesQuery(buy));
        while (q.step())
            if (q.text(1).trimmed() == trimmed)
                return NameOutcome::Duplicate;
        Stmt add(db, buy ? "INSERT INTO tb_buy (buy) VALUES (?1)"
                         : "INSERT INTO tb_sell (sell) VALUES (?1)");
        add.bind(1, trimmed).step();
        tx.commit();
        return NameOutcome::Saved;
    });
}

Result<Store::NameOutcome> Store::renameItemName(bool buy, const QString& oldName,
                                                 const QString& newName) {
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        return NameOutcome::Empty;
    return run(QStringLiteral("修改物品名称"), [&](Db& db) {
        Transaction tx(db);
        Stmt q(db, namesQuery(buy));
        qint64 target = -1;
        bool duplicate = false;
        while (q.step()) {
            const QString stored = q.text(1);
            if (target < 0 && !q.isNull(1) && stored == oldName)
                target = q.int64(0);
            else if (stored.trimmed() == trimmed)
                duplicate = true;
        }
        if (target < 0)
            return NameOutcome::NotFound;
        if (duplicate)
            return NameOutcome::Duplicate;
        Stmt u(db, buy ? "UPDATE tb_buy SET buy = ?1 WHERE rowid = ?2"
                       : "UPDATE tb_sell SET sell = ?1 WHERE rowid = ?2");
        u.bind(1, trimmed).bind(2, target).step();
        tx.commit();
        return NameOutcome::Saved;
    });
}

Status Store::deleteItemName(bool buy, const QString& name) {
    return run(QStringLiteral("删除物品名称"), [&](Db& db) {
        Stmt d(db,
               buy ? "DELETE FROM tb_buy WHERE buy = ?1" : "DELETE FROM tb_sell WHERE sell = ?1");
        d.bind(1, name).step();
        return Done{};
    });
}

Result<Store::PasswordOutcome> Store::changePassword(const QString& oldPassword,
                                                     const QString& new1, const QString& new2) {
    return run(QStringLiteral("修改密码"), [&](Db& db) -> Result<PasswordOutcome> {
        Stmt q(db, "SELECT rowid, pwd FROM tb_pwd ORDER BY rowid LIMIT 1");
        if (!q.step())
            return PasswordOutcome::NoPasswordRow;
        Password::Stored stored{true, std::nullopt};
        if (!q.isNull(1))
            stored.value = q.text(1);
        const qint64 rowid = q.int64(0);
        if (!Password::judge(stored, oldPassword).accepted)
            return PasswordOutcome::WrongOld;
        if (new1 != new2)
            return PasswordOutcome::Mismatch;
        const QString h = Password::hash(new1);
        if (h.isEmpty())
            return Error{QStringLiteral("修改密码失败：内存不足，无法计算密码摘要")};
        Stmt u(db, "UPDATE tb_pwd SET pwd = ?1 WHERE rowid = ?2");
        u.bind(1, h).bind(2, rowid).step();
        return PasswordOutcome::Changed;
    });
}

Result<QString> Store::backupPath() {
    return run(QStringLiteral("读取备份路径"), [&](Db& db) {
        Stmt q(db,
               "SELECT sysvalue FROM tb_sysinf WHERE syskey = 'datapath' ORDER BY rowid LIMIT 1");
        return q.step() ? q.text(0) : QString();
    });
}

Status Store::setBackupPath(const QString& path) {
    return run(QStringLiteral("保存备份路径"), [&](Db& db) {
        Stmt u(db,
               "UPDATE tb_sysinf SET sysvalue = ?1 WHERE rowid = "
               "(SELECT rowid FROM tb_sysinf WHERE syskey = 'datapath' ORDER BY rowid LIMIT 1)");
        u.bind(1, path.trimmed()).step();
        return Done{};
    });
}

namespace {

// Makes what was written to the file descriptor survive a power cut.
bool syncToDisk(int fd) {
#ifdef Q_OS_UNIX
    return ::fsync(fd) == 0;
#else
    Q_UNUSED(fd);
    return true;
#endif
}

void syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// Copies `from` into `to`, which is open for writing; empty on success, else why not.
QString copyInto(const QString& from, QFileDevice& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取 %1（%2）").arg(from, in.errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return QStringLiteral("无法读取 %1（%2）").arg(from, in.errorString());
        if (n == 0)
            break;
        if (to.write(buffer.constData(), n) != n)
            return QStringLiteral("无法写入 %1（%2）").arg(to.fileName(), to.errorString());
    }
    if (!to.flush() || !syncToDisk(to.handle()))
        return QStringLiteral("无法写入 %1（%2）").arg(to.fileName(), to.errorString());
    return QString();
}

// Why `path` is not a Quillory data file that opens with `key`; empty when it is one.
QString checkDataFile(const QString& path, const QByteArray& key) {
    try {
        auto db = Db::openExisting(path, key);
        Stmt check(*db, "PRAGMA quick_check");
        if (!check.step() || check.text(0) != QLatin1String("ok"))
            return QStringLiteral("文件已损坏");
        Stmt tables(*db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                         "('tb_jy', 'tb_buy', 'tb_sell', 'tb_pwd', 'tb_sysinf')");
        tables.step();
        if (tables.int64(0) != 5)
            return QStringLiteral("它不是本软件的数据文件");
    } catch (const SqlError& e) {
        return reason(e);
    }
    return QString();
}

} // namespace

Status Store::backupTo(const QString& target) {
    const QString prefix = QStringLiteral("数据备份失败：");
    if (target.trimmed().isEmpty())
        return Error{prefix + QStringLiteral("没有指定备份文件")};
    const QFileInfo to(target);
    if (to.exists() && to.canonicalFilePath() == QFileInfo(m_path).canonicalFilePath())
        return Error{prefix + QStringLiteral("不能备份到数据文件本身")};
    if (to.isDir())
        return Error{prefix + QStringLiteral("%1 是一个文件夹").arg(target)};
    if (!QFileInfo::exists(m_path))
        return Error{prefix + QStringLiteral("找不到数据文件：%1").arg(m_path)};
    close(); // the file is copied whole, with no connection in the middle of it
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return Error{prefix + QStringLiteral("无法写入 %1（%2）").arg(target, out.errorString())};
    if (const QString why = copyInto(m_path, out); !why.isEmpty()) {
        out.cancelWriting();
        return Error{prefix + why};
    }
    if (!out.commit())
        return Error{prefix + QStringLiteral("无法写入 %1（%2）").arg(target, out.errorString())};
    syncFolder(to.absolutePath());
    return Done{};
}

Status Store::restoreFrom(const QString& source) {
    const QString prefix = QStringLiteral("数据恢复失败：");
    const QFileInfo from(source);
    if (source.isEmpty() || !from.exists())
        return Error{prefix + QStringLiteral("找不到文件 %1").arg(source)};
    if (from.isDir())
        return Error{prefix + QStringLiteral("%1 是一个文件夹，请选择备份文件").arg(source)};
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString temp = QDir(folder).filePath(QStringLiteral("dataTemp.hdb"));
    close();
    {
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Error{prefix + QStringLiteral("无法写入 %1（%2）").arg(temp, out.errorString())};
        if (const QString why = copyInto(source, out); !why.isEmpty()) {
            out.close();
            QFile::remove(temp);
            return Error{prefix + why};
        }
    }
    if (const QString why = checkDataFile(temp, m_key); !why.isEmpty()) {
        QFile::remove(temp);
        return Error{prefix + QStringLiteral("%1 不能使用：%2").arg(source, why)};
    }
    // rename() replaces the data file in one step: there is never a moment without one.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_path).constData()) !=
        0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        return Error{prefix + QStringLiteral("无法替换数据文件 %1（%2）").arg(m_path, why)};
    }
    syncFolder(folder);
    return Done{};
}

Status Store::wipeAll() {
    return run(QStringLiteral("初始化"), [&](Db& db) {
        Transaction tx(db);
        db.exec("DELETE FROM tb_jy;"
                "DELETE FROM tb_buy;"
                "DELETE FROM tb_sell;"
                "UPDATE tb_pwd SET pwd = '*initmark*' WHERE rowid = "
                "(SELECT rowid FROM tb_pwd ORDER BY rowid LIMIT 1);"
                "UPDATE tb_sysinf SET sysvalue = '0' WHERE rowid = "
                "(SELECT rowid FROM tb_sysinf WHERE syskey = 'booladd' ORDER BY rowid LIMIT 1);"
                "UPDATE tb_sysinf SET sysvalue = '0' WHERE rowid = "
                "(SELECT rowid FROM tb_sysinf WHERE syskey = 'boolbuy' ORDER BY rowid LIMIT 1);");
        tx.commit();
        return Done{};
    });
}
