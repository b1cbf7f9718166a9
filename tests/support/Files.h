#pragma once

#include <QByteArray>
#include <QString>

// Small file helpers for tests that compare what lies on the disk.

// The whole file; empty when it cannot be read.
QByteArray bytesOf(const QString& path);
// Writes (or replaces) the file with exactly these bytes; false when that failed.
bool writeFile(const QString& path, const QByteArray& bytes);
// The group and other bits of the file's mode; 0 for a private file.
int permissionsOf(const QString& path);
// Overwrites bytes in the middle of page `page` (counted from 1, as the engine does) of an
// encrypted file, past the salt on the first; false when that failed.
bool damagePage(const QString& path, qint64 page, qint64 pageSize = 4096);
