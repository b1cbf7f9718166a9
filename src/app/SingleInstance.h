#pragma once

#include <QString>

#include <memory>
#include <vector>

class QLockFile;

// One running Quillory per data file: lock files in the user's runtime folder, one named
// after the file's path and, when the file is there, one after the file itself (its device
// and inode), which a hard link under another name shares. A lock left by a run that was
// killed does not count.
class SingleInstance {
public:
    explicit SingleInstance(const QString& dataPath, const QString& lockDir = QString());
    ~SingleInstance();

    // True when no other instance holds either lock; this one holds both from now on.
    bool tryLock();
    // The lock named after the path.
    QString lockPath() const { return m_paths.front(); }

private:
    std::vector<QString> m_paths;
    std::vector<std::unique_ptr<QLockFile>> m_locks;
};
