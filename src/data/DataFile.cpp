#include "DataFile.h"

#include "EngineError.h"
#include "FileCopy.h"
#include "Schema.h"
#include "Sqlite.h"
#include "Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <sys/vfs.h>

namespace DataFile {

QByteArray key() {
    QByteArray k = qgetenv("QUILLORY_DB_KEY");
    return k.isEmpty() ? QByteArrayLiteral("qvm2046") : k;
}

QString engineVersion() {
    return QStringLiteral("SQLCipher %1, SQLite %2").arg(Db::cipherVersion(), Db::sqliteVersion());
}

void deriveKeyAhead(const QString& path, const QByteArray& key) {
    try {
        Db::deriveAhead(path, key);
    } catch (const SqlError&) {
        // Out of memory: the logon derives it, and says so.
    }
}

QString pathIn(const QString& folder) {
    return QDir(folder).filePath(kFileName);
}

Location locate(const QString& programDir, bool installed, bool programDirWritable,
                const QString& userDataDir, bool buildFolder) {
    const QString beside = pathIn(programDir);
    const bool there = QFileInfo::exists(beside);
    if (userDataDir.isEmpty() || (!installed && there))
        return {beside, false, false};
    if (!installed && !buildFolder && programDirWritable)
        return {beside, false, true};
    return {pathIn(userDataDir), true, false};
}

Location locate(const QString& programDir) {
    return locate(programDir, isInstallFolder(programDir), QFileInfo(programDir).isWritable(),
                  QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                  QFileInfo::exists(QDir(programDir).filePath(QStringLiteral("CMakeCache.txt"))));
}

bool isInstallFolder(const QString& programDir) {
    // Root may write /usr/bin: only the folder itself tells an installed copy.
    const QString here = QFileInfo(programDir).canonicalFilePath();
    for (const char* folder : {QUILLORY_INSTALL_BINDIR, QUILLORY_PACKAGE_BINDIR}) {
        const QString installed = QFileInfo(QString::fromUtf8(folder)).canonicalFilePath();
        if (!here.isEmpty() && here == installed)
            return true;
    }
    return false;
}

Location named(const QString& path) {
    return {QFileInfo(path).absoluteFilePath(), true};
}

Status makeFolder(const Location& where) {
    const QString folder = QFileInfo(where.path).absolutePath();
    if (!where.perUser || QFileInfo::exists(folder))
        return Done{}; // a folder the user has is left as he set it
    if (!QDir().mkpath(folder))
        return Error{QStringLiteral("无法建立数据文件夹：%1").arg(folder)};
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return Done{};
}

Status makeIfMissing(const Location& where, const QByteArray& key) {
    if ((!where.perUser && !where.portableNew) || QFileInfo::exists(where.path))
        return Done{};
    if (Status s = makeFolder(where); !s)
        return s;
    return create(where.path, key);
}

QString resolveLinks(const QString& dataPath) {
    const QString real = QFileInfo(dataPath).canonicalFilePath();
    return real.isEmpty() ? dataPath : real;
}

QString backupFileIn(const QString& folder) {
    return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("databak.hdb")));
}

Status create(const QString& path, const QByteArray& key) {
    if (QFileInfo::exists(path))
        return Error{QStringLiteral("数据文件已经存在，不会覆盖：%1").arg(path)};
    const QString temp =
        path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // Made empty and private first; the engine takes an empty file for a new one.
        QFile empty(temp);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Error{QStringLiteral("无法创建数据文件 %1：%2").arg(path, empty.errorString())};
        FileCopy::ownerOnly(empty);
    }
    try {
        {
            auto db = Db::openExisting(temp, key);
            Transaction tx(*db);
            Schema::create(*db);
            // Its identity, which its copies carry.
            Stmt id(*db, "INSERT INTO tb_sysinf (syskey, sysvalue) VALUES ('bookid', ?1)");
            id.bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces)).step();
            tx.commit();
        }
        // rename() never replaces an existing file, so a file made meanwhile is kept.
        if (!QFile::rename(temp, path)) {
            QFile::remove(temp);
            return Error{QStringLiteral("无法写入数据文件：%1").arg(path)};
        }
    } catch (const SqlError& e) {
        QFile::remove(temp);
        return Error{QStringLiteral("无法创建数据文件 %1：%2").arg(path, e.detail())};
    }
    return Done{};
}

Status check(const QString& path, const QByteArray& key) {
    try {
        auto db = Db::openEitherFormat(path, key);
        Stmt check(*db, "PRAGMA quick_check");
        if (!check.step() || check.text(0) != QLatin1String("ok"))
            return Error{QStringLiteral("文件已损坏")};
        if (!Schema::hasTables(*db))
            return Error{QStringLiteral("它不是本软件的数据文件")};
        if (Status usable = Schema::checkUsable(*db); !usable)
            return usable;
        if (!Schema::hasPasswordRow(*db))
            return Error{QStringLiteral("它没有登陆密码记录")};
    } catch (const SqlError& e) {
        return Error{EngineError::describe(e)};
    }
    return Done{};
}

bool opensWith(const QString& path, const QByteArray& key) {
    try {
        Db::openEitherFormat(path, key);
        return true;
    } catch (const SqlError& e) {
        return !EngineError::isWrongKey(e); // the key is right; check() says what else is wrong
    }
}

bool firstPageDamaged(const QString& path, const QByteArray& key) {
    // The first 8 KiB hold the salt and at least two pages in either format (or the whole
    // of a small file); checked in a copy, they cost the same whatever the size of the
    // file. Every page's code covers its own number, so the pages check in the copy as
    // they would in the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(8192);
    QTemporaryFile copy;
    if (!copy.open() || copy.write(head) != head.size() || !copy.flush())
        return false;
    for (const auto& [format, pageSize] :
         {std::pair{CipherFormat::Current, 4096}, std::pair{CipherFormat::Legacy, 1024}}) {
        const qint64 pages = head.size() / pageSize;
        if (pages < 2 || head.size() % pageSize != 0)
            continue;
        try {
            const auto db = Db::openExisting(copy.fileName(), key, format);
            const QList<qint64> failing = db->pagesFailingCheck();
            if (failing.contains(1) && failing.size() < pages)
                return true;
        } catch (const SqlError&) {
            // Out of memory: no damage is claimed.
        }
    }
    return false;
}

bool mayBeKeyed(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The engine's smallest page is 512 bytes; a plain database names itself at the start.
    return size > 0 && size % 512 == 0 && !file.read(16).startsWith("SQLite format 3");
}

Status makeCopyFolder(const QString& folder) {
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder, ownerOnly))
        return Error{QStringLiteral("无法建立文件夹 %1").arg(folder)};
    if (!QFileInfo(folder).isSymLink() && !QFile::setPermissions(folder, ownerOnly))
        return Error{QStringLiteral("无法设置文件夹 %1 的权限").arg(folder)};
    return Done{};
}

Status checkRestoreSource(const QString& path, const QString& dataPath) {
    const QFileInfo info(path);
    if (!info.isFile())
        return Error{QStringLiteral("它不是一个普通文件")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("无法读取它（%1）").arg(file.errorString())};
    const qint64 size = file.size();
    const QByteArray salt = file.read(16);
    if (size == 0)
        return Error{QStringLiteral("它是空的")};
    // The engine's smallest page is 512 bytes.
    if (size % 512 != 0 || salt.size() < 16)
        return Error{QStringLiteral("它的大小不是整页，不是本软件的数据文件")};
    if (salt.startsWith("SQLite format 3"))
        return Error{QStringLiteral("它是没有加密的数据库，不是本软件的数据文件")};
    if (salt.count('\0') == salt.size())
        return Error{QStringLiteral("它的开头全是零，不是本软件的数据文件")};
    // The copy, the file written from it, and the safety copy of the current file.
    const QStorageInfo volume(QFileInfo(dataPath).absolutePath());
    const qint64 needed = 2 * size + QFileInfo(dataPath).size();
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < needed)
        return Error{QStringLiteral("磁盘空间不足：恢复它需要 %1 字节，%2 只剩 %3 字节")
                         .arg(needed)
                         .arg(volume.rootPath())
                         .arg(volume.bytesAvailable())};
    return Done{};
}

QString restoreTempTemplate(const QString& dataPath) {
    return dataPath + QStringLiteral(".restore-XXXXXX");
}

QString rekeyTempTemplate(const QString& dataPath) {
    return dataPath + QStringLiteral(".rekey-XXXXXX");
}

QString safetyCopyFolder(const QString& dataPath) {
    return QFileInfo(dataPath).dir().filePath(QStringLiteral("backups"));
}

namespace {
std::function<QString(const QString&)> g_fileSystemProbe;
} // namespace

void setFileSystemProbe(std::function<QString(const QString& folder)> probe) {
    g_fileSystemProbe = std::move(probe);
}

QString sharedFileSystem(const QString& folder) {
    if (g_fileSystemProbe)
        return g_fileSystemProbe(folder);
    struct statfs fs {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return QString();
    // The magic numbers of linux/magic.h and the file systems' own headers.
    constexpr unsigned long nfs = 0x6969, smb = 0x517B, cifs = 0xFF534D42, smb2 = 0xFE534D42,
                            fuse = 0x65735546, coda = 0x73757245, afs = 0x5346414F,
                            ninep = 0x01021997, ceph = 0x00C36400;
    const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL;
    const QString name = QString::fromLatin1(QStorageInfo(folder).fileSystemType());
    if (type == fuse) {
        // A local disk through FUSE (an NTFS stick's ntfs-3g) is one machine's: its locks hold.
        return name == QLatin1String("fuseblk") ? QString()
                                                : (name.isEmpty() ? QStringLiteral("fuse") : name);
    }
    for (const unsigned long shared : {nfs, smb, cifs, smb2, coda, afs, ninep, ceph})
        if (type == shared)
            return name.isEmpty() ? QStringLiteral("网络文件系统") : name;
    return QString();
}

QString syncTool(const QString& folder) {
    // Each tool's mark in the root of the folder it syncs. Dropbox's is a file: its client
    // keeps a folder of the same name in the home folder, above any data file there.
    static const std::pair<const char*, const char*> marks[] = {{".stfolder", "Syncthing"},
                                                                {".dropbox.cache", "Dropbox"},
                                                                {".nextcloudsync.log", "Nextcloud"},
                                                                {".owncloudsync.log", "ownCloud"}};
    for (QDir dir(QFileInfo(folder).absoluteFilePath());;) {
        for (const auto& [mark, tool] : marks)
            if (QFileInfo::exists(dir.filePath(QString::fromLatin1(mark))))
                return QString::fromLatin1(tool);
        if (QFileInfo(dir.filePath(QStringLiteral(".dropbox"))).isFile())
            return QStringLiteral("Dropbox");
        // Nextcloud's and ownCloud's clients name their journal with a hash.
        if (!dir.entryList({QStringLiteral(".sync_*.db")}, QDir::Files | QDir::Hidden).isEmpty())
            return QStringLiteral("Nextcloud");
        if (!dir.cdUp())
            return QString();
    }
}

QString realPath(const QString& path) {
    const QFileInfo f(path);
    if (f.exists())
        return f.canonicalFilePath();
    const QString folder = QFileInfo(f.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? f.absoluteFilePath() : QDir(folder).filePath(f.fileName());
}

namespace {
QString g_programFile;
} // namespace

QString programFile() {
    return g_programFile.isEmpty() ? QCoreApplication::applicationFilePath() : g_programFile;
}

void setProgramFile(const QString& path) {
    g_programFile = path;
}

bool isSafetyCopyName(const QString& name) {
    static const QRegularExpression made(
        QStringLiteral("^data-\\d{8}-\\d{6}-(restore|init|convert|password)(-\\d+)?\\.hdb$"));
    return made.match(name).hasMatch();
}

void removeLeftovers(const QString& dataPath) {
    // Only names this program makes, exactly: the user may keep files of his own beside
    // the data file and in backups/, with any name.
    const QFileInfo data(dataPath);
    QDir folder = data.dir();
    const QRegularExpression beside(
        QStringLiteral("^%1\\.((restore-[A-Za-z0-9]{6}(-wal|-shm)?)|rekey-[A-Za-z0-9]{6}|"
                       "new-[0-9a-f]{32})$")
            .arg(QRegularExpression::escape(data.fileName())));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        if (beside.match(name).hasMatch())
            folder.remove(name);
    // A safety copy is written as "<its name>.XXXXXX" and renamed when whole.
    QDir copies(safetyCopyFolder(dataPath));
    static const QRegularExpression partCopy(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    // An automatic copy is written as "<its name>.part" and renamed once verified.
    static const QRegularExpression partAuto(
        QStringLiteral("^(auto|before-password)-\\d{8}-\\d{6}\\.hdb\\.part$"));
    for (const QString& name : copies.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = partCopy.match(name);
        if ((m.hasMatch() && isSafetyCopyName(m.captured(1))) || partAuto.match(name).hasMatch())
            copies.remove(name);
    }
}

} // namespace DataFile
