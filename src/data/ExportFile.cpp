/*
 * Names temporary export files, copies finished ones to their targets and sweeps up stale ones,
 * found by the name prefix both ends share.
 */
#include "ExportFile.h"

#include "FileCopy.h"

#include <QDir>
#include <QFileInfo>

namespace ExportFile {

namespace {
const QString kName = QStringLiteral("quillory-export-");
constexpr int kMinutes = 10;
} // namespace

QString tempTemplate(const QString& suffix) {
    return QDir::temp().filePath(kName + QStringLiteral("XXXXXX.") + suffix);
}

Status placeWhole(const QString& written, const QString& target) {
    return FileCopy::copyWhole(written, target);
}

void removeLeftovers(const QDateTime& now) {
    QDir temp = QDir::temp();
    // The six question marks match the template's XXXXXX once filled in; a file last modified 9
    // minutes ago stays, one 11 minutes old goes if writable.
    for (const QFileInfo& f : temp.entryInfoList({kName + QStringLiteral("??????.*")}, QDir::Files))
        if (f.lastModified().addSecs(kMinutes * 60) < now && f.isWritable())
            temp.remove(f.fileName());
}

} // namespace ExportFile
