/*
 * Manages one keyed data file: opens it, checks the logon, edits item names and settings, and
 * copies, restores or wipes the file as a whole. Small reads and changes are lambdas given to
 * run() and write(), while a change of key is made on a copy that then takes the file's place.
 * m_key is the key the file is opened with and equals m_settingKey as long as no password keys the
 * file. Whole-file copies close the connection first. The connection count and the file id tell
 * whether a journal loaded earlier still matches the file.
 */
#include "Store.h"

#include "DataFile.h"
#include "FileCopy.h"
#include "FileKey.h"
#include "Money.h"
#include "Password.h"
#include "Schema.h"
#include "StoreRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

// m_key is copied from the member m_settingKey, as the parameter has been moved from by then. This
// needs m_settingKey to be declared before m_key.
Store::Store(QString path, QByteArray settingKey)
    : m_path(std::move(path)), m_settingKey(std::move(settingKey)), m_key(m_settingKey) {}

Store::~Store() {
    m_db.reset();
    FileKey::forget(m_key);
}

void Store::close() {
    m_db.reset();
}

// Turns a key that does not fit into an error, since no password is at hand here to try instead;
// checkLogon() calls connectWith() itself for that reason.
Status Store::ConnectData() {
    const Result<bool> opened = connectWith(m_key);
    if (!opened)
        return Error{opened.error()};
    if (!*opened)
        return Error{QStringLiteral("无法打开数据文件 %1：它不是本软件的数据文件，"
                                    "或者它的登陆密码已被别的程序改过")
                         .arg(m_path)};
    return Done{};
}

// Has three outcomes: true when connected, false when the key does not fit, an Error for
// everything else. Keeping the wrong key apart lets checkLogon() go on with the key of the typed
// password. With a connection already open the key is not looked at.
Result<bool> Store::connectWith(const QByteArray& key) {
    if (m_db)
        return true;
    const QFileInfo info(m_path);
    if (!info.exists())
        return Error{QStringLiteral("找不到数据文件：%1").arg(m_path)};
    if (!info.isFile())
        return Error{QStringLiteral("数据文件不是一个普通文件：%1").arg(m_path)};
    try {
        // The connection stays in this local until all checks have passed, so an early return or
        // an exception leaves m_db empty and the next call starts afresh.
        auto db = Db::openExisting(m_path, key);
        // The first read proves the key: a wrong one makes every page unreadable.
        try {
            if (!Schema::hasTables(*db))
                return Error{QStringLiteral("不是本软件的数据文件：%1").arg(m_path)};
        } catch (const SqlError& e) {
            if (EngineError::isWrongKey(e))
                return false;
            // Anything but a wrong key goes on to the outer handler, which puts it into words.
            throw;
        }
        if (Status usable = Schema::checkUsable(*db); !usable)
            return Error{QStringLiteral("无法使用数据文件 %1：%2").arg(m_path, usable.error())};
        if (db->readOnly())
            return Error{QStringLiteral("数据文件是只读的，无法保存修改：%1").arg(m_path)};
        // Every write goes through a journal file made beside the data file.
        if (!QFileInfo(info.absolutePath()).isWritable())
            return Error{QStringLiteral("数据文件所在的文件夹 %1 不能写入，无法保存修改")
                             .arg(info.absolutePath())};
        // SQLite keeps this setting per connection and not in the file, so it is given at each
        // opening.
        db->exec("PRAGMA synchronous = FULL");
        removeStaleJournal(*db);
        Schema::ensureTimeIndex(*db);
        m_db = std::move(db);
        const quint64 id = FileCopy::fileId(m_path);
        if (id != m_fileId)
            m_damaged = false; // what was found damaged was another file
        m_fileId = id;
        // The number tells one connection from the next: journalChangedSinceLoad() compares
        // versions only when the journal was loaded over the current one.
        ++m_connections;
    } catch (const SqlError& e) {
        return Error{
            QStringLiteral("无法打开数据文件 %1：%2").arg(m_path, EngineError::describe(e))};
    }
    return true;
}

// An empty password stands for the setting's key. The path matters because the key is worked out
// for a given file: restoreFrom() passes its temporary copy and not m_path.
Result<QByteArray> Store::keyForPassword(const QString& path, const QString& password) const {
    if (password.isEmpty())
        return m_settingKey;
    QByteArray key = FileKey::forFile(path, password);
    if (key.isEmpty())
        return Error{QStringLiteral("内存不足，无法由密码算出数据文件的密钥")};
    return key;
}

// Changes content and key in one step. The file is copied under the write lock, `change` and the
// new key are applied to the copy, and the copy then replaces the file. A failure before that
// leaves the old content under the old key. The outer transaction is never committed, as it only
// holds the lock. `change` already runs inside a transaction on the copy and should not start its
// own.
Status Store::rewriteKeyed(const QString& what, const QByteArray& newKey,
                           const std::function<void(Db&)>& change) {
    const QString prefix = QStringLiteral("%1失败：").arg(what);
    const Status done = write(what, [&](Db& db) -> Status {
        // The write lock keeps other programs from changing the file until the copy is in
        // its place; the copy is read through the engine's own handle, which keeps it.
        Transaction hold(db);
        QTemporaryFile temp(DataFile::rekeyTempTemplate(m_path));
        if (!temp.open())
            return Error{prefix + QStringLiteral("无法在 %1 建立临时文件（%2）")
                                      .arg(QFileInfo(m_path).absolutePath(), temp.errorString())};
        bool written = true;
        qint64 size = 0;
        db.readFileBytes([&](QByteArrayView piece) {
            size += piece.size();
            written = temp.write(piece.data(), piece.size()) == piece.size();
            return written;
        });
        if (!written)
            return Error{prefix + FileCopy::cannotWrite(temp, size).message};
        if (Status s = FileCopy::sync(temp, size); !s)
            return Error{prefix + s.error()};
        // Closing does not delete the temporary file; that happens when the object goes, so the
        // error returns further down still clean up until setAutoRemove(false).
        temp.close();
        {
            // The copy is the old file byte for byte and so opens with the old key; the new key
            // comes last, once the change is committed. The block ends the connection before the
            // copy is moved into place.
            auto copy = Db::openExisting(temp.fileName(), m_key);
            // A copy that a crash leaves half done is thrown away: it needs no journal.
            copy->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL");
            Transaction tx(*copy);
            change(*copy);
            tx.commit();
            copy->rekey(newKey);
        }
        // From here on the file must outlive the object, so a failed replacement has to delete it
        // by hand.
        temp.setAutoRemove(false);
        if (Status s = FileCopy::replace(temp.fileName(), m_path); !s) {
            QFile::remove(temp.fileName());
            return Error{prefix + s.error()};
        }
        return Done{};
    });
    if (!done)
        return done;
    // The open connection belongs to the replaced file and the old key. It is dropped so that the
    // next use opens the new file, for which m_key has to change as well. After a failure none of
    // this happens, since m_key still fits the old file.
    close();
    FileKey::forget(m_key);
    m_key = newKey;
    return Done{};
}

void Store::removeStaleJournal(Db& db) {
    // The first read has rolled back a journal that held changes. One still there was left
    // by a writer killed before its journal was complete: it holds nothing to undo. With
    // the write lock held no other program is using it.
    const QString journal = m_path + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal))
        return;
    Transaction tx(db);
    // Looked for once more under the lock: the journal seen above may have belonged to a writer
    // that has finished in the meantime.
    if (QFileInfo::exists(journal))
        QFile::remove(journal);
    tx.commit();
}

// False means a refused password, an Error that it could not be checked. The file is opened with
// m_key or, if that does not fit, with the key of the typed password; then the first row of tb_pwd
// decides. Once the password is accepted, a failure to store its hash or to change the key no
// longer refuses the logon; a failed change of key is told in m_logonNotice.
Result<bool> Store::checkLogon(const QString& typed) {
    m_logonNotice.clear();
    bool keyProvesPassword = false; // the file opened with the key of the typed password
    if (!m_db) {
        const Result<bool> opened = connectWith(m_key);
        if (!opened)
            return Error{opened.error()};
        if (!*opened) {
            // Keyed with its logon password: only the right one opens it, and the empty
            // password never does.
            if (typed.isEmpty())
                return false;
            Result<QByteArray> key = keyForPassword(m_path, typed);
            if (!key)
                return Error{QStringLiteral("检查登陆密码失败：%1").arg(key.error())};
            const Result<bool> withPassword = connectWith(*key);
            if (!withPassword)
                return Error{withPassword.error()};
            if (!*withPassword)
                return false;
            // Only a key that has opened the file takes the place of m_key; after a wrong password
            // the next try starts from the same state.
            FileKey::forget(m_key);
            m_key = std::move(*key);
            keyProvesPassword = true;
        }
    }
    struct Checked {
        Password::Verdict verdict;
        bool passwordSet = false; // the row holds a password of the user's (text or hash)
        qint64 rowid = 0;
    };
    const Result<Checked> checked = run(QStringLiteral("检查登陆密码"), [&](Db& db) {
        Stmt q(db, "SELECT rowid, pwd FROM tb_pwd ORDER BY rowid LIMIT 1");
        Password::Stored stored;
        Checked c;
        if (q.step()) {
            stored.present = true;
            c.rowid = q.int64(0);
            if (!q.isNull(1))
                stored.value = q.text(1);
        }
        // A key made from the password has opened the file: hashing it once more to
        // compare with the row would prove nothing new. A Null row still accepts nothing.
        c.verdict = keyProvesPassword && stored.value ? Password::Verdict{true, false}
                                                      : Password::judge(stored, typed);
        // Typing the mark itself is accepted against the mark but is no password, and must not
        // become the key of the file further down.
        c.passwordSet = stored.value && *stored.value != Password::kInitMark;
        return c;
    });
    if (!checked)
        return Error{checked.error()};
    const Checked& c = *checked;
    // A file found damaged is not written to, so the logon ends with the bare verdict.
    if (!c.verdict.accepted || m_damaged)
        return c.verdict.accepted;

    // A plain-text password is stored as its hash from now on, and a file that has a
    // password is keyed with it. Either may wait: without memory for the hash, or with the
    // file locked or the disk full, the next logon tries again.
    const QString hash = c.verdict.rehash ? Password::hash(typed) : QString();
    // An empty hash means that the row needs no change or that the hash could not be made. The key
    // may change all the same, with the row left as it is.
    const auto storeHash = [&](Db& db) {
        if (hash.isEmpty())
            return;
        Stmt u(db, "UPDATE tb_pwd SET pwd = ?1 WHERE rowid = ?2");
        u.bind(1, hash).bind(2, c.rowid).step();
    };
    // Due only while the file still has the setting's key. The hash goes in together with the new
    // key, so one replacement of the file covers both.
    if (c.passwordSet && !typed.isEmpty() && m_key == m_settingKey) {
        const Result<QByteArray> key = keyForPassword(m_path, typed);
        const Status keyed =
            key ? rewriteKeyed(QStringLiteral("用登陆密码加密数据文件"), *key, storeHash)
                : Status(Error{key.error()});
        if (!keyed)
            m_logonNotice = QStringLiteral("%1\n数据文件暂时仍用原来的方式加密，下次登陆时会再试。")
                                .arg(keyed.error());
    } else if (!hash.isEmpty()) {
        // Reached when the key is to stay, for instance when an empty stored text was matched by
        // an empty typed password.
        const Status stored = write(QStringLiteral("保存密码摘要"), [&](Db& db) {
            storeHash(db);
            return Done{};
        });
        Q_UNUSED(stored); // the plain text keeps working until the next logon stores it
    }
    return true;
}

Result<QStringList> Store::itemNames(EntryKind kind) {
    return run(QStringLiteral("读取物品名称"), [&](Db& db) {
        // SQL parameters can stand for values but not for tables or columns, so each kind has a
        // statement of its own.
        Stmt q(db, kind == EntryKind::Buy ? "SELECT buy FROM tb_buy ORDER BY rowid"
                                          : "SELECT sell FROM tb_sell ORDER BY rowid");
        QStringList names;
        while (q.step())
            names << q.text(0);
        return names;
    });
}

// The rowid goes along so that deleteItemName() can point at one row even when two names are
// equal.
Result<QList<Store::ItemName>> Store::itemNameRows(EntryKind kind) {
    return run(QStringLiteral("读取物品名称"), [&](Db& db) {
        Stmt q(db, kind == EntryKind::Buy ? "SELECT rowid, buy FROM tb_buy ORDER BY rowid"
                                          : "SELECT rowid, sell FROM tb_sell ORDER BY rowid");
        QList<ItemName> names;
        while (q.step())
            names.append({q.int64(0), q.text(1)});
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

// With no row for the key the inner SELECT gives Null, the UPDATE matches nothing and the call
// still succeeds.
Status Store::setFlag(const QString& key, bool on) {
    return write(QStringLiteral("保存设置"), [&](Db& db) {
        Stmt u(db, "UPDATE tb_sysinf SET sysvalue = ?2 WHERE rowid = "
                   "(SELECT rowid FROM tb_sysinf WHERE syskey = ?1 ORDER BY rowid LIMIT 1)");
        u.bind(1, key).bind(2, QString::number(on ? 1 : 0)).step();
        return Done{};
    });
}

namespace {
// Callers rely on the column order: 0 is the rowid, 1 the name.
const char* namesQuery(EntryKind kind) {
    return kind == EntryKind::Buy ? "SELECT rowid, buy FROM tb_buy ORDER BY rowid"
                                  : "SELECT rowid, sell FROM tb_sell ORDER BY rowid";
}
} // namespace

// The search and the INSERT share one transaction, so that no other program can add the same name
// in between. Both sides are trimmed for the comparison: a stored " Tea" makes "Tea" a duplicate.
// Leaving early drops the transaction, which has written nothing by then.
Result<Store::NameOutcome> Store::addItemName(EntryKind kind, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return NameOutcome::Empty;
    return write(QStringLiteral("保存物品名称"), [&](Db& db) {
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
    return write(QStringLiteral("修改物品名称"), [&](Db& db) {
        Transaction tx(db);
        Stmt q(db, namesQuery(kind));
        qint64 target = -1;
        bool duplicate = false;
        while (q.step()) {
            const QString stored = q.text(1);
            // The first row that equals oldName exactly, spaces included, is the target, and it is
            // not compared with the new name; this lets " Tea" be renamed to "Tea". A second row
            // with the same old name does count as a duplicate if it matches. A Null name is never
            // the target, even when oldName is empty.
            if (target < 0 && !q.isNull(1) && stored == oldName)
                target = q.int64(0);
            else if (stored.trimmed() == trimmed)
                duplicate = true;
        }
        // Asked before the duplicate, so a name that has vanished is reported as such even if the
        // new one exists too.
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

Result<bool> Store::deleteItemName(EntryKind kind, qint64 id) {
    return write(QStringLiteral("删除物品名称"), [&](Db& db) {
        Stmt d(db, kind == EntryKind::Buy ? "DELETE FROM tb_buy WHERE rowid = ?1"
                                          : "DELETE FROM tb_sell WHERE rowid = ?1");
        d.bind(1, id).step();
        // False when no row has this id, for example because it was deleted before.
        return db.changes() > 0;
    });
}

// Works in three steps: check the old password and the repetition, work out hash and key, then
// store them. The slow Argon2id work comes only after the check has passed, and outside the
// database lambdas. A wrong old password is reported before a mismatch of the new ones.
Result<Store::PasswordOutcome> Store::changePassword(const QString& oldPassword,
                                                     const QString& new1, const QString& new2) {
    const QString what = QStringLiteral("修改密码");
    qint64 rowid = 0;
    const Result<PasswordOutcome> checked = write(what, [&](Db& db) -> Result<PasswordOutcome> {
        Stmt q(db, "SELECT rowid, pwd FROM tb_pwd ORDER BY rowid LIMIT 1");
        if (!q.step())
            return PasswordOutcome::NoPasswordRow;
        Password::Stored stored{true, std::nullopt};
        if (!q.isNull(1))
            stored.value = q.text(1);
        rowid = q.int64(0);
        if (!Password::judge(stored, oldPassword).accepted)
            return PasswordOutcome::WrongOld;
        if (new1 != new2)
            return PasswordOutcome::Mismatch;
        // Nothing is stored yet; here the value only means that the change may go ahead.
        return PasswordOutcome::Changed;
    });
    if (!checked || *checked != PasswordOutcome::Changed)
        return checked;
    const QString h = Password::hash(new1);
    if (h.isEmpty())
        return Error{QStringLiteral("修改密码失败：内存不足，无法计算密码摘要")};
    const Result<QByteArray> key = keyForPassword(m_path, new1);
    if (!key)
        return Error{QStringLiteral("修改密码失败：%1").arg(key.error())};
    const auto storeHash = [&](Db& db) {
        Stmt u(db, "UPDATE tb_pwd SET pwd = ?1 WHERE rowid = ?2");
        u.bind(1, h).bind(2, rowid).step();
    };
    // The key stays the same when, say, an empty new password meets a file under the setting's
    // key; then updating the row is enough. Otherwise row and key change together in
    // rewriteKeyed(), so that a failure cannot leave a new hash in a file with the old key.
    const Status changed = *key == m_key ? write(what,
                                                 [&](Db& db) {
                                                     storeHash(db);
                                                     return Done{};
                                                 })
                                         : rewriteKeyed(what, *key, storeHash);
    if (!changed)
        return Error{changed.error()};
    return PasswordOutcome::Changed;
}

Result<QString> Store::backupPath() {
    return run(QStringLiteral("读取备份路径"), [&](Db& db) {
        Stmt q(db,
               "SELECT sysvalue FROM tb_sysinf WHERE syskey = 'datapath' ORDER BY rowid LIMIT 1");
        return q.step() ? q.text(0) : QString();
    });
}

Status Store::setBackupPath(const QString& path) {
    return write(QStringLiteral("保存备份路径"), [&](Db& db) {
        Stmt u(db,
               "UPDATE tb_sysinf SET sysvalue = ?1 WHERE rowid = "
               "(SELECT rowid FROM tb_sysinf WHERE syskey = 'datapath' ORDER BY rowid LIMIT 1)");
        u.bind(1, path.trimmed()).step();
        return Done{};
    });
}

// A relative path counts from the folder of the data file and not from the working directory; an
// absolute one comes back unchanged.
QString Store::resolve(const QString& path) const {
    return QFileInfo(m_path).dir().filePath(path);
}

QString Store::safetyCopyFolder() const {
    return DataFile::safetyCopyFolder(m_path);
}

// Copies the data file into its own folder of copies and thins that folder out afterwards. Older
// copies are deleted only after the new one has succeeded, so a full disk does not cost any of
// them.
Status Store::keepSafetyCopy(const QString& operation) {
    const QString prefix = QStringLiteral("无法先保留当前数据的安全副本：");
    QDir folder(safetyCopyFolder());
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return Error{prefix + QStringLiteral("无法建立文件夹 %1").arg(folder.path())};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("data-%1-%2.hdb").arg(stamp, operation);
    // Two copies within the same second would share a name: the second one gets "-2" at its end,
    // the next "-3".
    for (int n = 2; folder.exists(name); ++n)
        name = QStringLiteral("data-%1-%2-%3.hdb").arg(stamp, operation).arg(n);
    close(); // the file is copied whole, with no connection in the middle of it
    if (Status s = FileCopy::copyWhole(m_path, folder.filePath(name)); !s)
        return Error{prefix + s.error()};
    // The names sort by time; only the newest are kept.
    const QStringList copies =
        folder.entryList({QStringLiteral("data-*.hdb")}, QDir::Files, QDir::Name);
    // The list is sorted with the oldest first. If 10 were kept, 12 copies would lose those at
    // index 0 and 1. A copy that cannot be deleted is no failure.
    for (qsizetype i = 0; i + kSafetyCopiesKept < copies.size(); ++i)
        folder.remove(copies[i]);
    return Done{};
}

Status Store::backupTo(const QString& path) {
    const QString prefix = QStringLiteral("数据备份失败：");
    if (path.trimmed().isEmpty())
        return Error{prefix + QStringLiteral("没有指定备份文件")};
    const QString target = resolve(path);
    const QFileInfo to(target);
    // Canonical paths have links and ".." resolved, so a link to the data file is recognised too.
    // Qt gives an empty one for a missing file, hence the test for existence first.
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

// The current data stays untouched until the backup has proved usable. The backup is copied to a
// temporary file, its key is found, the copy is checked and given its index, the current file is
// kept as a safety copy, and only then is it replaced. m_key follows last, because a failure must
// leave it fitting the old file.
Status Store::restoreFrom(const QString& path, const PasswordPrompt& askPassword) {
    const QString prefix = QStringLiteral("数据恢复失败：");
    const QString source = path.isEmpty() ? path : resolve(path);
    const QFileInfo from(source);
    if (source.isEmpty() || !from.exists())
        return Error{prefix + QStringLiteral("找不到文件 %1").arg(path)};
    if (from.isDir())
        return Error{prefix + QStringLiteral("%1 是一个文件夹，请选择备份文件").arg(source)};
    close();
    // A name of its own, made new (never an existing file or a link followed), readable
    // by the owner only; the source itself is only ever read.
    QTemporaryFile temp(DataFile::restoreTempTemplate(m_path));
    if (!temp.open())
        return Error{prefix + QStringLiteral("无法在 %1 建立临时文件（%2）")
                                  .arg(QFileInfo(m_path).absolutePath(), temp.errorString())};
    if (Status s = FileCopy::copyInto(source, temp); !s)
        return Error{prefix + s.error()};
    temp.close();
    // The copy carries the password it was made with: the current one, none (the
    // setting's key), or one only the user knows.
    QByteArray key;
    // The current key is tried first; once one fits, key is no longer empty and the other is
    // passed over.
    for (const QByteArray& known : {m_key, m_settingKey})
        if (key.isEmpty() && DataFile::opensWith(temp.fileName(), known))
            key = known;
    if (key.isEmpty() && askPassword && DataFile::mayBeKeyed(temp.fileName())) {
        // No value means that the question was called off. An empty password leads to the
        // setting's key, which has just failed, and so ends as a wrong password.
        const std::optional<QString> password = askPassword();
        if (!password)
            return Error{prefix + QStringLiteral("没有输入备份文件的密码")};
        const Result<QByteArray> asked = keyForPassword(temp.fileName(), *password);
        if (!asked)
            return Error{prefix + asked.error()};
        if (!DataFile::opensWith(temp.fileName(), *asked))
            return Error{prefix + QStringLiteral("备份文件的密码不正确")};
        key = *asked;
    }
    if (key.isEmpty())
        key = m_key; // the check below says why it does not open
    if (Status s = DataFile::check(temp.fileName(), key); !s)
        return Error{prefix + QStringLiteral("%1 不能使用：%2").arg(source, s.error())};
    try {
        // Done on the copy, so that an error here still leaves the data file alone. The connection
        // ends with the block, before the file is moved.
        auto db = Db::openExisting(temp.fileName(), key);
        Schema::ensureTimeIndex(*db);
    } catch (const SqlError& e) {
        return Error{prefix + EngineError::describe(e)};
    }
    if (Status s = keepSafetyCopy(QStringLiteral("restore")); !s)
        return Error{prefix + s.error()};
    temp.setAutoRemove(false);
    if (Status s = FileCopy::replace(temp.fileName(), m_path); !s) {
        QFile::remove(temp.fileName());
        return Error{prefix + s.error()};
    }
    // The damage was found in the file that has just been replaced.
    m_damaged = false;
    // The old key is given up only if it differs, since otherwise it is still in use.
    if (key != m_key) {
        FileKey::forget(m_key);
        m_key = key;
    }
    return Done{};
}

// Damage is ruled out before the safety copy is made: a copy of a damaged file could push an older
// good one out of the folder.
Status Store::wipeAll() {
    const QString what = QStringLiteral("初始化");
    if (Status s = refuseIfDamaged(what); !s)
        return s;
    if (Status s = keepSafetyCopy(QStringLiteral("init")); !s)
        return Error{QStringLiteral("%1失败：%2").arg(what, s.error())};
    // Starts no transaction itself; rewriteKeyed() and the write() below each supply one, so that
    // the statements take effect together or not at all. The remembered backup path is not reset.
    const auto wipe = [](Db& db) {
        db.exec("DELETE FROM tb_jy;"
                "DELETE FROM tb_buy;"
                "DELETE FROM tb_sell;"
                "UPDATE tb_pwd SET pwd = '*initmark*' WHERE rowid = "
                "(SELECT rowid FROM tb_pwd ORDER BY rowid LIMIT 1);"
                "UPDATE tb_sysinf SET sysvalue = '0' WHERE rowid = "
                "(SELECT rowid FROM tb_sysinf WHERE syskey = 'booladd' ORDER BY rowid LIMIT 1);"
                "UPDATE tb_sysinf SET sysvalue = '0' WHERE rowid = "
                "(SELECT rowid FROM tb_sysinf WHERE syskey = 'boolbuy' ORDER BY rowid LIMIT 1);");
    };
    // Without a password the file is keyed with the setting again.
    if (m_key != m_settingKey)
        return rewriteKeyed(what, m_settingKey, wipe);
    return write(what, [&](Db& db) {
        Transaction tx(db);
        wipe(db);
        tx.commit();
        return Done{};
    });
}

Status Store::refuseIfDamaged(const QString& what) const {
    // The refusal holds only for the very file in which the damage was found; if another one has
    // been put in its place, writing is allowed again.
    if (m_damaged && FileCopy::fileId(m_path) == m_fileId)
        return Error{QStringLiteral("%1失败：数据文件已损坏，为免损失更多数据，不再写入。"
                                    "请在“软件设置”的“数据库操作”页选择“数据恢复”，从备份还原。")
                         .arg(what)};
    return Done{};
}

// Answers true whenever it cannot be sure. Without a connection that is at once the case, so a
// backup, which closes it, also makes the journal count as changed. Versions are compared last,
// when connection and file are known to be those of the load.
bool Store::journalChangedSinceLoad() {
    if (!m_db || m_loadedConnection != m_connections || FileCopy::fileId(m_path) != m_fileId)
        return true;
    try {
        return dataVersion(*m_db) != m_loadedVersion;
    } catch (const SqlError&) {
        return true; // unknown: read it again, which reports what is wrong
    }
}
