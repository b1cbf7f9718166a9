#include "Store.h"

#include "DataFile.h"
#include "FileCopy.h"
#include "Money.h"
#include "Password.h"
#include "Schema.h"
#include "StoreRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        if (!Schema::hasTables(*db))
            return Error{QStringLiteral("不是本软件的数据文件：%1").arg(m_path)};
        if (db->readOnly())
            return Error{QStringLiteral("数据文件是只读的，无法保存修改：%1").arg(m_path)};
        db->exec("PRAGMA synchronous = FULL");
        m_db = std::move(db);
    } catch (const SqlError& e) {
        return Error{
            QStringLiteral("无法打开数据文件 %1：%2").arg(m_path, EngineError::describe(e))};
    }
    return Done{};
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

Result<QStringList> Store::itemNames(EntryKind kind) {
    return run(QStringLiteral("读取物品名称"), [&](Db& db) {
        Stmt q(db, kind == EntryKind::Buy ? "SELECT buy FROM tb_buy ORDER BY rowid"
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

namespace {
const char* namesQuery(EntryKind kind) {
    return kind == EntryKind::Buy ? "SELECT rowid, buy FROM tb_buy ORDER BY rowid"
                                  : "SELECT rowid, sell FROM tb_sell ORDER BY rowid";
}
} // namespace

Result<Store::NameOutcome> Store::addItemName(EntryKind kind, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return NameOutcome::Empty;
    return run(QStringLiteral("保存物品名称"), [&](Db& db) {
        Transaction tx(db);
        Stmt q(db, namesQuery(kind));
        while (q.step())
            if (q.text(1).trimmed() == trimmed)
                return NameOutcome::Duplicate;
        Stmt add(db, kind == EntryKind::Buy ? "INSERT INTO tb_buy (buy) VALUES (?1)"
                                            : "INSERT INTO tb_sell (sell) VALUES (?1)");
        add.bind(1, trimmed).step();
        tx.commit();
        return NameOutcome::Saved;
    });
}

Result<Store::NameOutcome> Store::renameItemName(EntryKind kind, const QString& oldName,
                                                 const QString& newName) {
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        return NameOutcome::Empty;
    return run(QStringLiteral("修改物品名称"), [&](Db& db) {
        Transaction tx(db);
        Stmt q(db, namesQuery(kind));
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
        Stmt u(db, kind == EntryKind::Buy ? "UPDATE tb_buy SET buy = ?1 WHERE rowid = ?2"
                                          : "UPDATE tb_sell SET sell = ?1 WHERE rowid = ?2");
        u.bind(1, trimmed).bind(2, target).step();
        tx.commit();
        return NameOutcome::Saved;
    });
}

Status Store::deleteItemName(EntryKind kind, const QString& name) {
    return run(QStringLiteral("删除物品名称"), [&](Db& db) {
        Stmt d(db, kind == EntryKind::Buy ? "DELETE FROM tb_buy WHERE buy = ?1"
                                          : "DELETE FROM tb_sell WHERE sell = ?1");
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
    if (Status s = FileCopy::copyWhole(m_path, target); !s)
        return Error{prefix + s.error()};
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
        if (Status s = FileCopy::copyInto(source, out); !s) {
            out.close();
            QFile::remove(temp);
            return Error{prefix + s.error()};
        }
    }
    if (Status s = DataFile::check(temp, m_key); !s) {
        QFile::remove(temp);
        return Error{prefix + QStringLiteral("%1 不能使用：%2").arg(source, s.error())};
    }
    if (Status s = FileCopy::replace(temp, m_path); !s) {
        QFile::remove(temp);
        return Error{prefix + s.error()};
    }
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
