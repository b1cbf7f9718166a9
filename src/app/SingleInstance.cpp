#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString& programDir, const QString& lockDir) {
    QString dir = lockDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QByteArray id = QCryptographicHash::hash(QDir(programDir).canonicalPath().toUtf8(),
                                                   QCryptographicHash::Sha1)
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
