#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace {
// The same file by whatever way it is named: its folder's canonical path and its name.
QString identity(const QString& dataPath) {
    const QFileInfo info(dataPath);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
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
    return m_lock->isLocked() || m_lock->tryLock(0);
}
