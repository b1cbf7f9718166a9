#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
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

SingleInstance::SingleInstance(const QString& dataPath, const QString& lockDir) {
    QString dir = lockDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QByteArray id =
        QCryptographicHash::hash(identity(dataPath).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    m_path = QDir(dir).filePath(QStringLiteral("quillory-%1.lock").arg(QString::fromLatin1(id)));
    m_lock = std::make_unique<QLockFile>(m_path);
    // A lock is stale only when its process is gone, never because of its age: a
    // Quillory that has run for an hour still holds it.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryLock() {
    if (m_lock->isLocked() || m_lock->tryLock(0))
        return true;
    // A lock file that names no process (empty or garbled, say after the disk filled up)
    // and that no process holds blocks nobody: without this every start would be refused
    // as "already running".
    qint64 pid = 0;
    QString host, app;
    if (m_lock->error() != QLockFile::LockFailedError || m_lock->getLockInfo(&pid, &host, &app) ||
        heldByAProcess(m_path))
        return false;
    return m_lock->removeStaleLockFile() && m_lock->tryLock(0);
}
