#include "DataSession.h"

#include "DataFile.h"
#include "FileKey.h"
#include "FreshFile.h"
#include "Phase.h"
#include "Schema.h"
#include "SessionRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <system_error>

DataSession::DataSession(QString path, QByteArray settingKey)
    : m_path(std::move(path)), m_settingKey(std::move(settingKey)), m_key(m_settingKey) {}

DataSession::~DataSession() {
    m_db.reset();
    FileKey::forget(m_key);
}

void DataSession::close() {
    m_db.reset();
}

Status DataSession::closeForCopy() {
    close();
    const Status opened = ConnectData();
    close();
    return opened;
}

void DataSession::setBusyTimeoutMs(int ms) {
    Db::setBusyTimeoutMs(ms);
}

int DataSession::busyTimeoutMs() {
    return Db::busyTimeoutMs();
}

Status DataSession::ConnectData() {
    const Result<bool> opened = connectWith(m_key);
    if (!opened)
        return Error{opened.error()};
    if (!*opened)
        return Error{QStringLiteral("无法打开数据文件 %1：它不是本软件的数据文件，"
                                    "或者它的登陆密码已被别的程序改过")
                         .arg(m_path)};
    return Done{};
}

Result<bool> DataSession::connectWith(const QByteArray& key) {
    if (m_db)
        return true;
    const QFileInfo info(m_path);
    if (!info.exists())
        return Error{QStringLiteral("找不到数据文件：%1").arg(m_path)};
    if (!info.isFile())
        return Error{QStringLiteral("数据文件不是一个普通文件：%1").arg(m_path)};
    try {
        // The file is in the format it was last found in, else in the other one: earlier
        // versions of the program wrote SQLCipher 3's.
        std::unique_ptr<Db> db;
        for (const bool legacy : {m_legacy, !m_legacy}) {
            db = Db::openExisting(m_path, key,
                                  legacy ? CipherFormat::Legacy : CipherFormat::Current);
            // The first read proves the key: a wrong one makes every page unreadable.
            try {
                if (!Schema::hasTables(*db))
                    return Error{QStringLiteral("不是本软件的数据文件：%1").arg(m_path)};
                m_legacy = legacy;
                break;
            } catch (const SqlError& e) {
                if (!EngineError::isWrongKey(e))
                    throw;
                db.reset();
            }
        }
        if (!db)
            return false;
        if (Status usable = Schema::checkUsable(*db); !usable)
            return Error{QStringLiteral("无法使用数据文件 %1：%2").arg(m_path, usable.error())};
        // Another program may have added to the schema what would run on our writes; the
        // engine runs none of it, but nothing is written to such a file either.
        const Status own = FreshFile::checkOwnSchema(*db);
        // A file on a read-only disk or in a folder that cannot be written is still read;
        // every write is refused with the reason. Every write goes through a journal file
        // made beside the data file.
        m_readOnly.clear();
        if (db->readOnly())
            m_readOnly = QStringLiteral("数据文件 %1 是只读的").arg(m_path);
        else if (!QFileInfo(info.absolutePath()).isWritable())
            m_readOnly =
                QStringLiteral("数据文件所在的文件夹 %1 不能写入").arg(info.absolutePath());
        else if (const QString fs = DataFile::sharedFileSystem(info.absolutePath()); !fs.isEmpty())
            // SQLite's locks do not hold there: two PCs writing one file destroy it.
            m_readOnly = QStringLiteral("数据文件 %1 在网络或 FUSE 文件系统（%2）上，那里的文件锁"
                                        "不可靠，两台电脑同时使用它会把它毁掉；请把它复制到本机"
                                        "的磁盘上再用")
                             .arg(m_path, fs);
        db->exec("PRAGMA synchronous = FULL");
        if (m_readOnly.isEmpty()) {
            keepRollbackJournal(*db);
            removeStaleJournal(*db);
            // A file of an earlier format is left as it is until its conversion has kept a
            // copy of it; the converted file has the index.
            if (!m_legacy)
                Schema::ensureTimeIndex(*db);
        }
        m_db = std::move(db);
        const quint64 id = FileCopy::fileId(m_path);
        if (id != m_fileId)
            m_damaged = false; // what was found damaged was another file
        m_fileId = id;
        m_foreign = own ? QString() : own.error();
        ++m_connections;
    } catch (const SqlError& e) {
        return Error{
            QStringLiteral("无法打开数据文件 %1：%2").arg(m_path, EngineError::describe(e))};
    }
    return true;
}

void DataSession::adoptKey(QByteArray key) {
    if (key == m_key)
        return;
    FileKey::forget(m_key);
    m_key = std::move(key);
}

Result<QByteArray> DataSession::keyForPassword(const QString& path, const QString& password,
                                               FileKey::Strength strength) const {
    if (password.isEmpty())
        return m_settingKey;
    QByteArray key = FileKey::forFile(path, password, strength);
    if (key.isEmpty())
        return Error{QStringLiteral("内存不足，无法由密码算出数据文件的密钥")};
    return key;
}

Status DataSession::rewriteKeyed(const QString& what, const QByteArray& newKey,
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
        const QString name = temp.fileName();
        int error = 0;
        qint64 size = 0;
        db.readFileBytes([&](QByteArrayView piece) {
            size += piece.size();
            if (temp.write(piece.data(), piece.size()) != piece.size())
                error = errno ? errno : EIO;
            return !error;
        });
        if (error)
            return Error{prefix + FileCopy::cannotWrite(name, error, size).message};
        if (Status s = FileCopy::sync(temp, size); !s)
            return Error{prefix + s.error()};
        temp.close();
        // What the keyed copy must hold: the file's rows, and the change.
        QList<QByteArray> expected = FreshFile::tableDigests(db);
        {
            auto copy = Db::openExisting(temp.fileName(), m_key);
            // A copy that a crash leaves half done is thrown away: it needs no journal.
            copy->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL");
            Transaction tx(*copy);
            change(*copy);
            // The change touches the password row alone.
            for (qsizetype i = 0; i < expected.size(); ++i)
                if (const Schema::Table& t = Schema::tables()[size_t(i)];
                    t.copy == Schema::Copy::PasswordRow)
                    expected[i] = FreshFile::tableDigest(*copy, t);
            tx.commit();
            copy->rekey(newKey);
        }
        Phase::reach("copy rekeyed");
        // The engine writes the pages anew one by one; a disk that fails one of them leaves
        // a copy that no key opens. It replaces the file only once it reads back whole.
        if (Status s = checkKeyedCopy(temp.fileName(), newKey, expected); !s)
            return Error{prefix + s.error()};
        temp.setAutoRemove(false);
        if (Status s = FileCopy::replace(temp.fileName(), m_path); !s) {
            QFile::remove(temp.fileName());
            return Error{prefix + s.error()};
        }
        return Done{};
    });
    if (!done)
        return done;
    close();
    adoptKey(newKey);
    return Done{};
}

Status DataSession::checkKeyedCopy(const QString& path, const QByteArray& key,
                                   const QList<QByteArray>& expected) {
    try {
        auto copy = Db::openExisting(path, key);
        if (Status s = FreshFile::checkSound(*copy); !s)
            return Error{QStringLiteral("新加密的副本未通过检查：%1").arg(s.error())};
        const QList<QByteArray> read = FreshFile::tableDigests(*copy);
        for (qsizetype i = 0; i < read.size(); ++i)
            if (read[i] != expected.value(i))
                return Error{QStringLiteral("新加密的副本的表 %1 与原来的不符")
                                 .arg(QString::fromLatin1(Schema::tables()[size_t(i)].name))};
    } catch (const SqlError& e) {
        return Error{QStringLiteral("新加密的副本无法读出：%1").arg(EngineError::describe(e))};
    }
    return Done{};
}

void DataSession::keepRollbackJournal(Db& db) {
    // The program keeps its file in the rollback journal. A file that another program, or
    // a restored backup, put in WAL mode keeps recent changes in data.hdb-wal, which no
    // copy of the file alone (a backup, a password change, a safety copy) would hold: the
    // log is folded into the file and the mode set back. With another program still
    // working on it in WAL mode this fails as busy, and nothing is opened.
    Stmt mode(db, "PRAGMA journal_mode");
    if (mode.step() && mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        mode.reset();
        db.exec("PRAGMA journal_mode = DELETE");
    }
}

void DataSession::removeStaleJournal(Db& db) {
    // The first read has rolled back a journal that held changes. One still there was left
    // by a writer killed before its journal was complete: it holds nothing to undo. With
    // the write lock held no other program is using it.
    const QString journal = m_path + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal))
        return;
    Transaction tx(db);
    if (QFileInfo::exists(journal))
        QFile::remove(journal);
    tx.commit();
}

Status DataSession::putInPlace(const QString& what, const QString& freshPath) {
    ++m_writes;
    if (Status s = FileCopy::replace(freshPath, m_path); !s) {
        QFile::remove(freshPath);
        return Error{QStringLiteral("%1失败：%2").arg(what, s.error())};
    }
    return Done{};
}

void DataSession::adoptNewFile(QByteArray key) {
    close();
    m_damaged = false;
    m_readOnly.clear();
    m_legacy = false;
    m_added.clear();
    adoptKey(std::move(key));
}

void DataSession::noteAdded(const JournalEntry& entry) {
    m_added.prepend(entry);
    if (m_added.size() > kAddedKept)
        m_added.removeLast();
}

QString DataSession::foreignSchemaNotice() const {
    return QStringLiteral("数据文件中%1，它可能已被别的程序改动过。为免数据被改动，本软件不会"
                          "写入它。请在“软件设置”的“数据库操作”页选择“数据恢复”，从备份还原。")
        .arg(m_foreign);
}

namespace {
// Checks every page of the file at `path` with `key`; the verdict names the file `id`.
DataSession::PageVerdict checkPages(const QString& path, QByteArray key, CipherFormat format,
                                    quint64 id) {
    DataSession::PageVerdict verdict{id, false};
    try {
        const auto db = Db::openExisting(path, key, format);
        // The connection holds the file it opened; the verdict is about that one only while
        // the name still leads to it.
        if (FileCopy::fileId(path) == id)
            verdict.damaged = !db->pagesFailingCheck().isEmpty();
    } catch (const SqlError& e) {
        // Busy or out of memory: nothing is known, and the engine still trips over damage
        // when it reads it.
        verdict.damaged = EngineError::isDamage(e);
    } catch (const std::bad_alloc&) {
    }
    FileKey::forget(key);
    return verdict;
}
} // namespace

void DataSession::checkPagesInBackground() {
    if (!m_db || m_damaged || m_pageCheck.valid())
        return;
    const CipherFormat format = m_legacy ? CipherFormat::Legacy : CipherFormat::Current;
    try {
        m_pageCheck = std::async(std::launch::async, checkPages, m_path, m_key, format, m_fileId);
    } catch (const std::system_error&) {
        // No thread to be had: the engine still finds damage where it reads.
    }
}

void DataSession::settlePageCheck() {
    if (!m_pageCheck.valid())
        return;
    const PageVerdict verdict = m_pageCheck.get();
    if (verdict.damaged && verdict.fileId == m_fileId && FileCopy::fileId(m_path) == m_fileId)
        m_damaged = true;
}

QString DataSession::readOnlyNotice() const {
    return QStringLiteral("%1，只能查看，修改无法保存。").arg(m_readOnly);
}

Status DataSession::refuseIfReadOnly(const QString& what) const {
    if (!m_readOnly.isEmpty() && FileCopy::fileId(m_path) == m_fileId)
        return Error{QStringLiteral("%1失败：%2").arg(what, readOnlyNotice())};
    return Done{};
}

Status DataSession::refuseIfDamaged(const QString& what) {
    settlePageCheck();
    const bool sameFile = FileCopy::fileId(m_path) == m_fileId;
    if (!m_foreign.isEmpty() && sameFile)
        return Error{QStringLiteral("%1失败：%2").arg(what, foreignSchemaNotice())};
    if (m_damaged && sameFile)
        return Error{QStringLiteral("%1失败：数据文件已损坏，为免损失更多数据，不再写入。"
                                    "请在“软件设置”的“数据库操作”页选择“数据恢复”，从备份还原。")
                         .arg(what)};
    return Done{};
}

void DataSession::markJournalLoaded(qint64 dataVersion) {
    m_loadedConnection = m_connections;
    m_loadedVersion = dataVersion;
}

QString DataSession::resolve(const QString& path) const {
    return QFileInfo(m_path).dir().filePath(path);
}

bool DataSession::journalChangedSinceLoad() {
    if (!m_db || m_loadedConnection != m_connections || FileCopy::fileId(m_path) != m_fileId)
        return true;
    try {
        return dataVersion(*m_db) != m_loadedVersion;
    } catch (const SqlError&) {
        return true; // unknown: read it again, which reports what is wrong
    }
}
