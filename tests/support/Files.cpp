/*
 * Reads, writes, inspects and damages files on the disk, reporting failure through the return
 * value instead of stopping the test.
 */
#include "Files.h"

#include <QFile>
#include <QFileInfo>

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.flush();
}

int permissionsOf(const QString& path) {
    return int(QFileInfo(path).permissions() &
               (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
}

// With 4096-byte pages, page 3 needs a file of at least 12288 bytes, and the 64 junk bytes start
// at 2 * 4096 + 100 = 8292.
bool damagePage(const QString& path, qint64 page, qint64 pageSize) {
    QFile f(path);
    const QByteArray junk(64, '\xa5');
    return f.open(QIODevice::ReadWrite) && f.size() >= page * pageSize &&
           f.seek((page - 1) * pageSize + 100) && f.write(junk) == junk.size() && f.flush();
}
