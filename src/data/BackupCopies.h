#pragma once

#include "CopySummary.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The copies a restore may start from without a search of the disk: the program's own
// (auto-…hdb) in their folder, the safety copies kept before a restore, a wipe, a
// conversion or a password change (data-…-restore.hdb and the like), and the copies kept
// before the first password (before-password-…hdb) in either.
namespace BackupCopies {

enum class Kind {
    Auto,
    BeforeRestore,
    BeforeWipe,
    BeforeConversion,
    BeforePassword,
    BeforeFirstPassword // before-password-…hdb: the way back from a forgotten password
};
// How the chooser names the kind: "自动备份", "还原前的副本", ...
QString kindText(Kind kind);

struct Listed {
    QString path;
    QDateTime made;
    Kind kind;
};
// Both folders' copies, newest first; a folder given twice is read once.
QList<Listed> list(const QString& autoFolder, const QString& safetyFolder);

// What a copy holds, read with the first of `keys` that opens it; no summary when none
// does (a copy made under an earlier password) or it does not read.
struct Read {
    std::optional<CopySummary> summary;
    // The logon will ask for a password: the copy is keyed with one (not the setting's
    // key), or its password row holds one.
    bool hasPassword = false;
    // A key opened it, but not every page of it reads.
    bool damaged = false;
};
Read read(const QString& path, const QList<QByteArray>& keys, const QByteArray& settingKey);

} // namespace BackupCopies
