#pragma once

#include "Result.h"

#include <QString>

#include <atomic>

class QFileDevice;

// Copying and replacing whole files so that a crash or a power cut leaves either the old
// file or the new one under a name, never a part of one. Errors say which file and why,
// without naming the operation; the caller puts that in front.
namespace FileCopy {

// Copies `from` into `to`, which is open for writing, and forces it to the disk. Stops
// with kCancelled when `cancel` is set meanwhile.
Status copyInto(const QString& from, QFileDevice& to, const std::atomic<bool>* cancel = nullptr);
inline const QString kCancelled = QStringLiteral("已取消");

// Forces what was written into `to` to the disk; `needed` is the size it should reach,
// for telling a full disk.
Status sync(QFileDevice& to, qint64 needed);

// A write into `to` failed: why, a full disk said as such. Call it right after the call
// that failed, which left its error in errno.
Error cannotWrite(const QFileDevice& to, qint64 needed = 0);
// The same for the file named `name`, with the system's `error` (an errno).
Error cannotWrite(const QString& name, int error, qint64 needed = 0);
// The system's error (an errno) in the user's words.
QString systemError(int error);

// Writes a whole copy of `from` at `target`, through a temporary file beside it.
Status copyWhole(const QString& from, const QString& target);

// Whether the two files hold the same bytes; false when either cannot be read.
bool sameBytes(const QString& a, const QString& b);

// Puts `temp` in the place of `target` in one step; there is never a moment without one.
Status replace(const QString& temp, const QString& target);

// Gives `temp` the name `target`, which must be free: a file there stays as it is and the
// rename fails. Never a copy in the place of a rename that failed.
Status putNew(const QString& temp, const QString& target);

// Makes an open file readable and writable by its owner only: copies of the journal are
// nobody else's business.
void ownerOnly(QFileDevice& file);

// Tells one file from another at the same path (device and inode); 0 when there is none.
quint64 fileId(const QString& path);

// Makes a rename or a new file in `folder` survive a power cut.
void syncFolder(const QString& folder);

} // namespace FileCopy
