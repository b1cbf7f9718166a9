#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The same file by whatever way it is named: its folder's canonical path and its name.
QString identity(const QString& dataPath) {
    const QFileInfo info(dataPath);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// Whether some process holds the lock file: a running Quillory keeps a lock of the
// system on it as long as it runs.
bool heldByAProcess(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd); // lets go of the lock, if it was taken here
    return held;
}
} // namespace

namespace {
// The lock of one name: held, or taken now; a lock file that names no process (empty or
// garbled, say after the disk filled up) and that no process holds blocks nobody, or
// every start would be refused as "already running".
bool take(QLockFile& lock, const QString& path) {
    if (lock.isLocked() || lock.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host, app;
    if (lock.error() != QLockFile::LockFailedError || lock.getLockInfo(&pid, &host, &app) ||
        heldByAProcess(path))
        return false;
    return lock.removeStaleLockFile() && lock.tryLock(0);
}
} // namespace

SingleInstance::SingleInstance(const QString& dataPath, const QString& lockDir) {
    QString dir = lockDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const auto named = [&](const QByteArray& what) {
        const QByteArray id = QCryptographicHash::hash(what, QCryptographicHash::Sha1).toHex();
        return QDir(dir).filePath(
            QStringLiteral("quillory-%1.lock").arg(QString::fromLatin1(id.left(16))));
    };
    m_paths.push_back(named(identity(dataPath).toUtf8()));
    // A hard link is the same file under a name of its own: the file itself is locked too.
    struct stat st {};
    if (::stat(QFile::encodeName(dataPath).constData(), &st) == 0)
        m_paths.push_back(named("inode:" + QByteArray::number(quint64(st.st_dev)) + ':' +
                                QByteArray::number(quint64(st.st_ino))));
    for (const QString& path : m_paths) {
        m_locks.push_back(std::make_unique<QLockFile>(path));
        // A lock is stale only when its process is gone, never because of its age: a
        // Quillory that has run for an hour still holds it.
        m_locks.back()->setStaleLockTime(0);
    }
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryLock() {
    for (size_t i = 0; i < m_locks.size(); ++i)
        if (!take(*m_locks[i], m_paths[i])) {
            for (size_t j = 0; j < i; ++j)
                m_locks[j]->unlock();
            return false;
        }
    return true;
}
