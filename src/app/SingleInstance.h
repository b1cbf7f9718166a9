#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running Quillory per data file: a lock file in the user's runtime folder, named
// after the file's path. A lock left by a run that was killed does not count.
class SingleInstance {
public:
    explicit SingleInstance(const QString& dataPath, const QString& lockDir = QString());
    ~SingleInstance();

    // True when no other instance holds the lock; this one holds it from now on.
    bool tryLock();
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
