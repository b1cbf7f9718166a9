/*
 * Copies files block by block and gives finished ones their names by renaming. The order makes
 * this hold through a power cut: the content is forced to the disk, then the file is renamed, then
 * the folder is synced, because the new name is stored there. Failures come back as text made from
 * errno, which must be read before another call changes it.
 */
#include "FileCopy.h"

#include "Phase.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileCopy {

namespace {

// Makes what was written to the file descriptor survive a power cut.
bool syncToDisk(int fd) {
#ifdef Q_OS_UNIX
    return ::fsync(fd) == 0;
#else
    Q_UNUSED(fd);
    return true;
#endif
}

} // namespace

QString systemError(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EIO:
        return QStringLiteral("磁盘读写出错");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
#endif
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

Error cannotWrite(const QString& name, int error, qint64 needed) {
    // The folder is asked, since the file itself may not exist yet.
    const QStorageInfo volume(QFileInfo(name).absolutePath());
    // Less than 1 MiB free counts as full whatever the error was. With nothing needed, 500000
    // bytes left is full; with 5000000 needed, so is 3000000.
    if (volume.isValid() && volume.bytesAvailable() < std::max<qint64>(needed, 1 << 20))
        return Error{QStringLiteral("无法写入 %1（磁盘空间不足，只剩 %2 字节）")
                         .arg(name)
                         .arg(volume.bytesAvailable())};
    return Error{QStringLiteral("无法写入 %1（%2）").arg(name, systemError(error))};
}

Error cannotWrite(const QFileDevice& file, qint64 needed) {
    // Called right after the call that failed, whose error is still in errno; Qt's own
    // text of a failed sync or commit is only "Unknown error".
    const int error = errno;
    // Zero means that no system call left a reason, so Qt's own text has to do.
    if (error)
        return cannotWrite(file.fileName(), error, needed);
    return Error{QStringLiteral("无法写入 %1（%2）").arg(file.fileName(), file.errorString())};
}

Status sync(QFileDevice& to, qint64 needed) {
    // Qt's buffer has to reach the system first, as the sync covers only what the system was
    // given.
    if (!to.flush())
        return cannotWrite(to, needed);
    if (!syncToDisk(to.handle()))
        return cannotWrite(to.fileName(), errno, needed);
    return Done{};
}

void ownerOnly(QFileDevice& file) {
#ifdef Q_OS_UNIX
    ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
#else
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

quint64 fileId(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Device 2 and inode 5 give 2 * 2^40 + 5 = 2199023255557. A link gives the id of the file it
    // leads to.
    return (quint64(st.st_dev) << 40) ^ quint64(st.st_ino);
#else
    return QFileInfo::exists(path) ? 1 : 0;
#endif
}

// A failure is not reported: by then the rename is done and cannot be taken back here.
void syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// After an error or a cancel, `to` may hold a part of the file, and the caller has to discard it,
// as copyWhole() does.
Status copyInto(const QString& from, QFileDevice& to, const std::atomic<bool>* cancel) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("无法读取 %1（%2）").arg(from, in.errorString())};
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return Error{QStringLiteral("无法读取 %1（%2）").arg(from, in.errorString())};
        if (n == 0)
            break;
        // Looked at once for each block of up to 1 MiB, before it is written.
        if (cancel && cancel->load())
            return Error{kCancelled};
        if (to.write(buffer.constData(), n) != n)
            return cannotWrite(to, in.size());
    }
    return sync(to, in.size());
}

Status copyWhole(const QString& from, const QString& target) {
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return cannotWrite(out);
    // Done before the first byte goes in, so the content is at no time readable by others.
    ownerOnly(out);
    if (Status s = copyInto(from, out); !s) {
        // Drops the temporary file, and whatever stood at the target stays as it was.
        out.cancelWriting();
        return s;
    }
    if (!out.commit())
        return cannotWrite(out, QFileInfo(from).size());
    syncFolder(QFileInfo(target).absolutePath());
    return Done{};
}

bool sameBytes(const QString& a, const QString& b) {
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.size() != y.size())
        return false;
    for (;;) {
        const QByteArray p = x.read(1 << 20), q = y.read(1 << 20);
        if (p != q)
            return false;
        // Both blocks are equal here, so both are empty. An empty block can also mean a failed
        // read, and atEnd() tells that from the real end.
        if (p.isEmpty())
            return x.atEnd() && y.atEnd();
    }
}

// The content of `temp` must already be on the disk, since only the folder is synced here. Both
// paths must be on one file system, or the rename fails.
Status replace(const QString& temp, const QString& target) {
    Phase::reach("replacing");
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) !=
        0)
        return Error{QStringLiteral("无法替换数据文件 %1（%2）").arg(target, systemError(errno))};
    syncFolder(QFileInfo(target).absolutePath());
    Phase::reach("replaced");
    return Done{};
}

Status putNew(const QString& temp, const QString& target) {
    const QByteArray from = QFile::encodeName(temp), to = QFile::encodeName(target);
    // The system checks that the name is free and renames in one step, so no file can appear in
    // between and be overwritten.
    int rc = renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // A file system without the flag (some USB sticks' are): the name is looked at first.
    if (rc != 0 && errno == EINVAL) {
        // exists() follows links and says no for one that leads nowhere, so links are asked for
        // separately. Setting errno lets the check below report a taken name as it does for the
        // call above.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            errno = EEXIST;
        else
            rc = std::rename(from.constData(), to.constData());
    }
    if (rc != 0)
        return Error{QStringLiteral("无法把副本改名为 %1（%2）").arg(target, systemError(errno))};
    syncFolder(QFileInfo(target).absolutePath());
    return Done{};
}

} // namespace FileCopy
