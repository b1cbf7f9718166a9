#include "FileOperations.h"
#include "OwnFiles.h"

#include "DataFile.h"
#include "FileCopy.h"
#include "FreshFile.h"
#include "Phase.h"
#include "Schema.h"
#include "SessionRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

QString FileOperations::safetyCopyFolder() const {
    return DataFile::safetyCopyFolder(m_session.path());
}

QString FileOperations::backupTarget(const QString& path) const {
    return m_session.resolve(path);
}

Status FileOperations::keepSafetyCopy(const QString& operation) {
    const QString prefix = QStringLiteral("无法先保留当前数据的安全副本：");
    QDir folder(safetyCopyFolder());
    // The folder is the user's alone, like the copies in it.
    if (Status s = DataFile::makeCopyFolder(folder.path()); !s)
        return Error{prefix + s.error()};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("data-%1-%2.hdb").arg(stamp, operation);
    for (int n = 2; folder.exists(name); ++n)
        name = QStringLiteral("data-%1-%2-%3.hdb").arg(stamp, operation).arg(n);
    // A file that does not open (the damaged one a restore replaces) is kept as it lies.
    Q_UNUSED(m_session.closeForCopy());
    if (Status s = FileCopy::copyWhole(m_session.path(), folder.filePath(name)); !s)
        return Error{prefix + s.error()};
    Phase::reach("safety copy kept");
    // The names sort by time; only the newest are kept, and only the program's own copies
    // count: anything else in the folder is the user's.
    QStringList copies = folder.entryList(QDir::Files, QDir::Name);
    copies.removeIf([](const QString& copy) { return !DataFile::isSafetyCopyName(copy); });
    for (qsizetype i = 0; i + kSafetyCopiesKept < copies.size(); ++i)
        folder.remove(copies[i]);
    return Done{};
}

Status FileOperations::backupTo(const QString& path) {
    const QString prefix = QStringLiteral("数据备份失败：");
    if (path.trimmed().isEmpty())
        return Error{prefix + QStringLiteral("没有指定备份文件")};
    const QString target = m_session.resolve(path);
    const QFileInfo to(target);
    if (to.exists() && to.canonicalFilePath() == QFileInfo(m_session.path()).canonicalFilePath())
        return Error{prefix + QStringLiteral("不能备份到数据文件本身")};
    // Nor over a safety copy, one of the program's own copies or the program: a backup
    // there would take the place of a copy the user may need.
    {
        const Result<OwnFiles> own = OwnFiles::forSession(m_session);
        if (!own)
            return Error{prefix + own.error()};
        if (Status s = own->refuse(target, QStringLiteral("数据备份"), OwnFiles::Writer::Backup);
            !s)
            return Error{prefix + s.error()};
    }
    if (to.isDir())
        return Error{prefix + QStringLiteral("%1 是一个文件夹").arg(target)};
    if (!QFileInfo::exists(m_session.path()))
        return Error{prefix + QStringLiteral("找不到数据文件：%1").arg(m_session.path())};
    // A copy of a damaged file would replace a sound backup with a damaged one: the file is
    // checked first, every page of it.
    if (Status s = m_session.refuseIfDamaged(QStringLiteral("数据备份")); !s)
        return s;
    if (Status s = m_session.closeForCopy(); !s)
        return Error{prefix + s.error()};
    if (Status s = DataFile::check(m_session.path(), m_session.key()); !s)
        return Error{prefix + QStringLiteral("数据文件已损坏（%1），备份会是一个损坏的副本，"
                                             "不会用它替换任何文件。请从以前的备份恢复数据。")
                                  .arg(s.error())};
    // A backup that its restore would refuse is no backup: the values are checked as a
    // restore checks them, before the copy is made.
    QString table;
    const Status rows = m_session.run(QStringLiteral("数据备份"), [&table](Db& db) {
        Transaction read(db, Transaction::Kind::Read);
        return FreshFile::checkRows(db, &table);
    });
    m_session.close();
    if (!rows)
        return Error{prefix + FreshFile::unrestorable(rows.error(), table)};
    if (Status s = FileCopy::copyWhole(m_session.path(), target); !s)
        return Error{prefix + s.error()};
    return Done{};
}

Result<FileOperations::CopyKey> FileOperations::keyOfCopy(const QString& copy,
                                                          const PasswordPrompt& askPassword) {
    // The copy carries the password it was made with: the current one, none (the
    // setting's key), or one only the user knows.
    for (const QByteArray& known : {m_session.key(), m_session.settingKey()})
        if (DataFile::opensWith(copy, known))
            return CopyKey{known, known};
    if (askPassword && DataFile::mayBeKeyed(copy)) {
        const std::optional<QString> password = askPassword();
        if (!password)
            return Error{QStringLiteral("没有输入备份文件的密码")};
        const Result<QByteArray> asked = m_session.keyForPassword(copy, *password);
        if (!asked)
            return Error{asked.error()};
        if (DataFile::opensWith(copy, *asked))
            return CopyKey{*asked, *asked};
        // A backup of an earlier version: its key took fewer passes; the new file's does not.
        const Result<QByteArray> older =
            m_session.keyForPassword(copy, *password, FileKey::Strength::Legacy);
        if (older && DataFile::opensWith(copy, *older))
            return CopyKey{*older, *asked};
        return Error{QStringLiteral("备份文件的密码不正确，或者它不是本软件做的备份")};
    }
    return CopyKey{m_session.key(), m_session.key()}; // the check that follows says why not
}

namespace {
// The entries of `current` that `backup` does not hold with every value as it is: both
// read in the order of their numbers, side by side.
qint64 entriesNotIn(Db& current, Db& backup) {
    // Either may be of an earlier version: a column one lacks reads as Null there.
    const auto sql = [](Db& db) {
        return "SELECT id, " + Schema::entryColumnsIn(db, "tb_jy") + " FROM tb_jy ORDER BY id";
    };
    Stmt a(current, sql(current).constData());
    Stmt b(backup, sql(backup).constData());
    const int columns = 1 + int(Schema::entryValues().size());
    bool more = b.step();
    qint64 missing = 0;
    while (a.step()) {
        const qint64 id = a.int64(0);
        while (more && b.int64(0) < id)
            more = b.step();
        bool same = more && b.int64(0) == id;
        for (int c = 1; same && c < columns; ++c)
            same = a.isNull(c) == b.isNull(c) && a.utf8(c) == b.utf8(c);
        missing += same ? 0 : 1;
    }
    return missing;
}

// "3 条记录（最近一条 2026-03-02）"; `unit` names what is counted.
QString entriesText(const CopySummary& s, const QString& unit) {
    const QString count = QStringLiteral("%1 %2").arg(s.entries).arg(unit);
    return s.newest.isEmpty() ? count
                              : QStringLiteral("%1（最近一条 %2）").arg(count, s.newest.left(10));
}
} // namespace

QString FileOperations::Preview::question() const {
    QString q =
        current
            ? QStringLiteral("当前数据有 %1，").arg(entriesText(*current, QStringLiteral("条记录")))
            : QStringLiteral("当前数据无法读出，");
    q += QStringLiteral("备份中有 %1；").arg(entriesText(backup, QStringLiteral("条")));
    if (current)
        q += QStringLiteral("当前数据中有 %1 条记录不在备份中。").arg(notInBackup);
    if (backupHasPassword)
        q += QStringLiteral("还原后需使用备份时的登陆密码。");
    if (!backupCopiesFolder.isEmpty() && backupCopiesFolder != copiesFolder)
        q += QStringLiteral("备份中的自动备份目录 %1 不会沿用，本机的自动备份仍在 %2。")
                 .arg(QDir::toNativeSeparators(backupCopiesFolder),
                      copiesFolder.isEmpty() ? QStringLiteral("数据文件旁的 backups 文件夹")
                                             : QDir::toNativeSeparators(copiesFolder));
    return q + QStringLiteral("是否还原？");
}

QString FileOperations::settingIn(Db& db, const QString& key) {
    Stmt q(db, "SELECT sysvalue FROM tb_sysinf WHERE syskey = ?1 ORDER BY rowid LIMIT 1");
    q.bind(1, key);
    return q.step() ? q.text(0).trimmed() : QString();
}

FreshFile::Settings FileOperations::keptOnThisMachine() {
    // The book stays this book, and its copies go where this machine puts them: a backup
    // made elsewhere (another PC, another book) brings its entries, not its identity nor a
    // folder of another machine's. When the current file does not read (a damaged one,
    // restored from the logon), the backup's identity is taken, and the copies go to
    // backups/ beside the data file.
    FreshFile::Settings kept{{QStringLiteral("autobakdir"), QString()}};
    try {
        auto current = Db::openExisting(m_session.path(), m_session.key());
        kept.insert(QStringLiteral("autobakdir"),
                    settingIn(*current, QStringLiteral("autobakdir")));
        if (const QString id = settingIn(*current, QStringLiteral("bookid")); !id.isEmpty())
            kept.insert(QStringLiteral("bookid"), id);
    } catch (const SqlError&) {
    }
    return kept;
}

FileOperations::Preview FileOperations::previewOf(Db& backup, bool backupHasPassword) {
    Preview p;
    p.backup = CopySummary::read(backup);
    p.backupHasPassword = backupHasPassword;
    try {
        auto current = Db::openExisting(m_session.path(), m_session.key());
        p.current = CopySummary::read(*current);
        p.notInBackup = entriesNotIn(*current, backup);
    } catch (const SqlError&) {
        p.current.reset(); // a damaged file is what a restore is for
    }
    return p;
}

Status FileOperations::restoreFrom(const QString& path, const PasswordPrompt& askPassword,
                                   const std::atomic<bool>* cancel, const Confirm& confirm) {
    const QString prefix = QStringLiteral("数据恢复失败：");
    m_cancelled = false;
    const QString source = path.isEmpty() ? path : m_session.resolve(path);
    const QFileInfo from(source);
    if (source.isEmpty() || !from.exists())
        return Error{prefix + QStringLiteral("找不到文件 %1").arg(path)};
    if (from.isDir())
        return Error{prefix + QStringLiteral("%1 是一个文件夹，请选择备份文件").arg(source)};
    if (Status s = m_session.refuseIfReadOnly(QStringLiteral("数据恢复")); !s)
        return s;
    // Judged before it is read whole: a pipe would never end, a device never stop.
    if (Status s = DataFile::checkRestoreSource(source, m_session.path()); !s)
        return Error{prefix + QStringLiteral("%1 不能使用：%2").arg(source, s.error())};
    m_session.close();
    // A name of its own, made new (never an existing file or a link followed), readable
    // by the owner only; the source itself is only ever read, and read only once.
    QTemporaryFile temp(DataFile::restoreTempTemplate(m_session.path()));
    if (!temp.open())
        return Error{prefix +
                     QStringLiteral("无法在 %1 建立临时文件（%2）")
                         .arg(QFileInfo(m_session.path()).absolutePath(), temp.errorString())};
    if (Status s = FileCopy::copyInto(source, temp, cancel); !s) {
        m_cancelled = s.error() == FileCopy::kCancelled;
        return Error{m_cancelled ? QStringLiteral("已取消数据恢复，数据没有改变。")
                                 : prefix + s.error()};
    }
    temp.close();
    // A source that another program left in WAL mode keeps its last changes in its log:
    // the log comes along into the private copy and is folded in there.
    const QString log = temp.fileName() + QStringLiteral("-wal");
    const auto removeLog = qScopeGuard([&] {
        QFile::remove(log);
        QFile::remove(temp.fileName() + QStringLiteral("-shm"));
    });
    if (QFileInfo(source + QStringLiteral("-wal")).size() > 0) {
        QFile copy(log);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Error{prefix + FileCopy::cannotWrite(copy).message};
        FileCopy::ownerOnly(copy);
        if (Status s = FileCopy::copyInto(source + QStringLiteral("-wal"), copy); !s)
            return Error{prefix + s.error()};
    }
    Phase::reach("source copied");
    const Result<CopyKey> key = keyOfCopy(temp.fileName(), askPassword);
    if (!key)
        return Error{prefix + key.error()};
    if (QFileInfo::exists(log))
        if (Status s = foldLog(temp.fileName(), key->opens); !s)
            return Error{prefix + QStringLiteral("%1 不能使用：%2").arg(source, s.error())};
    // The copy came from outside: it is read with the engine's defences, checked whole
    // before a row is read, and only its rows go into a file the program writes itself.
    const auto unusable = [&](const QString& why) {
        return Error{prefix + QStringLiteral("%1 不能使用：%2").arg(source, why)};
    };
    Result<QString> fresh = Error{QString()};
    std::optional<Preview> preview;
    try {
        auto db = Db::openEitherFormat(temp.fileName(), key->opens, nullptr, true);
        if (Status s = FreshFile::checkSound(*db); !s)
            return unusable(s.error());
        if (!Schema::hasTables(*db))
            return unusable(QStringLiteral("它不是本软件的数据文件"));
        if (Status s = FreshFile::checkOwnSchema(*db); !s)
            return unusable(s.error());
        if (Status s = Schema::checkUsable(*db); !s)
            return unusable(s.error());
        m_restoredHasPassword =
            key->fresh != m_session.settingKey() || CopySummary::passwordRowIn(*db);
        const FreshFile::Settings kept = keptOnThisMachine();
        fresh = FreshFile::write(m_session.path(), key->fresh, *db, FreshFile::Rows::All, {},
                                 FreshFile::Origin::Outside, kept);
        if (fresh && confirm) {
            preview = previewOf(*db, m_restoredHasPassword);
            preview->copiesFolder = kept.value(QStringLiteral("autobakdir"));
            preview->backupCopiesFolder = settingIn(*db, QStringLiteral("autobakdir"));
        }
    } catch (const SqlError& e) {
        if (fresh)
            QFile::remove(*fresh);
        return unusable(EngineError::describe(e));
    }
    if (!fresh)
        return unusable(fresh.error());
    // Asked once the backup is known to be usable, before anything is replaced.
    if (preview && !confirm(*preview)) {
        QFile::remove(*fresh);
        m_cancelled = true;
        return Error{QStringLiteral("已取消数据恢复，数据没有改变。")};
    }
    if (Status s = keepSafetyCopy(QStringLiteral("restore")); !s) {
        QFile::remove(*fresh);
        return Error{prefix + s.error()};
    }
    if (Status s = m_session.putInPlace(QStringLiteral("数据恢复"), *fresh); !s)
        return s;
    m_session.adoptNewFile(key->fresh);
    return Done{};
}

bool FileOperations::holdsCopy(const QString& operation) {
    Q_UNUSED(m_session.closeForCopy());
    const QDir folder(safetyCopyFolder());
    const QString suffix = QLatin1Char('-') + operation;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name | QDir::Reversed))
        if (DataFile::isSafetyCopyName(name) && name.contains(suffix) &&
            FileCopy::sameBytes(folder.filePath(name), m_session.path()))
            return true;
    return false;
}

Status FileOperations::foldLog(const QString& copy, const QByteArray& key) {
    try {
        // The private copy alone is written, with the same defences as every connection.
        auto db = Db::openEitherFormat(copy, key);
        db->exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE");
        Stmt mode(*db, "PRAGMA journal_mode");
        if (!mode.step() || mode.text(0).compare(QLatin1String("delete"), Qt::CaseInsensitive))
            return Error{QStringLiteral("无法把它的日志文件（-wal）并入它")};
    } catch (const SqlError& e) {
        return Error{
            QStringLiteral("无法把它的日志文件（-wal）并入它：%1").arg(EngineError::describe(e))};
    }
    return Done{};
}

Status FileOperations::rewriteFile(const QString& what, const QString& operation,
                                   const QByteArray& key, bool emptyFile,
                                   const QString& passwordRow) {
    if (Status s = m_session.refuseIfDamaged(what); !s)
        return s;
    if (Status s = m_session.refuseIfReadOnly(what); !s)
        return s;
    // A conversion that failed is tried again at every logon: the copy of the file as it
    // was is kept once, not once per try, or the tries would push out every other copy.
    const bool kept = operation == QLatin1String("convert") && holdsCopy(operation);
    if (Status s = kept ? Status(Done{}) : keepSafetyCopy(operation); !s)
        return Error{QStringLiteral("%1失败：%2").arg(what, s.error())};
    const Status done = m_session.write(what, [&](Db& db) -> Status {
        // The write lock keeps other programs from changing the file until the new one is
        // in its place.
        Transaction hold(db);
        const Result<QString> fresh =
            FreshFile::write(m_session.path(), key, db,
                             emptyFile ? FreshFile::Rows::BackupPathOnly : FreshFile::Rows::All,
                             passwordRow, FreshFile::Origin::Own);
        if (!fresh)
            return Error{QStringLiteral("%1失败：%2").arg(what, fresh.error())};
        return m_session.putInPlace(what, *fresh);
    });
    if (done)
        m_session.adoptNewFile(key);
    return done;
}

Status FileOperations::wipeAll() {
    // A new empty file rather than every row deleted: the engine would erase a large
    // journal page by page, for seconds.
    return rewriteFile(QStringLiteral("初始化"), QStringLiteral("init"), m_session.settingKey(),
                       true, QString());
}

Status FileOperations::convertFormat(const QByteArray& key, const QString& passwordRow) {
    return rewriteFile(QStringLiteral("转换数据文件的格式"), QStringLiteral("convert"), key, false,
                       passwordRow);
}
