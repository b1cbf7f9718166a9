/*
 * Lists the copies a restore can start from and tells what one of them holds. Listing works from
 * file names alone: each name gives both the kind and the time of its copy, and no file is opened
 * for it. Opening is left to the separate read, which tries the caller's keys on one path. No
 * state is kept between calls, so each listing scans the folders afresh.
 */
#include "BackupCopies.h"

#include "AutoBackup.h"
#include "DataFile.h"
#include "EngineError.h"
#include "Sqlite.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace BackupCopies {

QString kindText(Kind kind) {
    switch (kind) {
    case Kind::Auto:
        return QStringLiteral("自动备份");
    case Kind::BeforeRestore:
        return QStringLiteral("还原前的副本");
    case Kind::BeforeWipe:
        return QStringLiteral("初始化前的副本");
    case Kind::BeforeConversion:
        return QStringLiteral("转换格式前的副本");
    case Kind::BeforePassword:
        return QStringLiteral("修改密码前的副本");
    case Kind::BeforeFirstPassword:
        return QStringLiteral("设置密码前的副本");
    }
    return {};
}

namespace {
const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");

// Tells kind and time by fixed offsets in the name: "before-password-" is 16 characters and
// "data-" is 5, each followed by a 15-character stamp. A change to either prefix must change these
// numbers too.
std::optional<Listed> listed(const QDir& folder, const QString& name) {
    if (const QDateTime made = AutoBackup::madeOf(name); made.isValid())
        return Listed{folder.filePath(name), made, Kind::Auto};
    if (AutoBackup::isBeforePasswordName(name))
        return Listed{folder.filePath(name), QDateTime::fromString(name.mid(16, 15), kStamp),
                      Kind::BeforeFirstPassword};
    if (!DataFile::isSafetyCopyName(name))
        return std::nullopt;
    // "data-20261213-093000-restore.hdb", "data-…-init-2.hdb"
    const QDateTime made = QDateTime::fromString(name.mid(5, 15), kStamp);
    if (!made.isValid())
        return std::nullopt;
    // The operation starts after the stamp and its dash, at 5 + 15 + 1 = 21. Cutting at the dash
    // and then the dot turns both "init.hdb" and "init-2.hdb" into "init"; a word not matched
    // below counts as a password change.
    const QString op = name.mid(21).section(QLatin1Char('-'), 0, 0).section(QLatin1Char('.'), 0, 0);
    const Kind kind = op == QLatin1String("restore")   ? Kind::BeforeRestore
                      : op == QLatin1String("init")    ? Kind::BeforeWipe
                      : op == QLatin1String("convert") ? Kind::BeforeConversion
                                                       : Kind::BeforePassword;
    return Listed{folder.filePath(name), made, kind};
}
} // namespace

QList<Listed> list(const QString& autoFolder, const QString& safetyFolder) {
    QList<Listed> out;
    QStringList folders{autoFolder};
    // Compared as absolute paths, so that a relative spelling of the same folder does not list its
    // copies twice.
    if (QFileInfo(safetyFolder).absoluteFilePath() != QFileInfo(autoFolder).absoluteFilePath())
        folders << safetyFolder;
    for (const QString& path : folders) {
        const QDir folder(path);
        for (const QString& name : folder.entryList(QDir::Files))
            if (std::optional<Listed> l = listed(folder, name))
                out << *l;
    }
    // Stable, so copies with the same time stay in folder order, those of autoFolder first.
    std::stable_sort(out.begin(), out.end(),
                     [](const Listed& a, const Listed& b) { return a.made > b.made; });
    return out;
}

// Only a wrong-key error moves on to the next key; any other error ends the search as damage. When
// no key fits, or none is given, the summary is empty and both flags stay false.
Read read(const QString& path, const QList<QByteArray>& keys, const QByteArray& settingKey) {
    Read r;
    for (const QByteArray& key : keys) {
        try {
            auto db = Db::openExisting(path, key);
            r.summary = CopySummary::read(*db);
            r.hasPassword = key != settingKey || r.summary->passwordRow;
            return r;
        } catch (const SqlError& e) {
            // A key that opens the copy and then meets a page that does not read: the copy
            // is damaged, whatever password it may have.
            if (!EngineError::isWrongKey(e)) {
                r.damaged = true;
                return r;
            }
        }
    }
    return r;
}

} // namespace BackupCopies
