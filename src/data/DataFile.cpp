#include "DataFile.h"

#include "EngineError.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace DataFile {

QByteArray key() {
    QByteArray k = qgetenv("QUILLORY_DB_KEY");
    return k.isEmpty() ? QByteArrayLiteral("qvm2046") : k;
}

QString pathIn(const QString& folder) {
    return QDir(folder).filePath(kFileName);
}

QString backupFileIn(const QString& folder) {
    return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("databak.hdb")));
}

Status create(const QString& path, const QByteArray& key) {
    if (QFileInfo::exists(path))
        return Error{QStringLiteral("数据文件已经存在，不会覆盖：%1").arg(path)};
    const QString temp =
        path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        {
            auto db = Db::create(temp, key);
            Transaction tx(*db);
            Schema::create(*db);
            tx.commit();
        }
        // rename() never replaces an existing file, so a file made meanwhile is kept.
        if (!QFile::rename(temp, path)) {
            QFile::remove(temp);
            return Error{QStringLiteral("无法写入数据文件：%1").arg(path)};
        }
    } catch (const SqlError& e) {
        QFile::remove(temp);
        return Error{QStringLiteral("无法创建数据文件 %1：%2").arg(path, e.detail())};
    }
    return Done{};
}

Status check(const QString& path, const QByteArray& key) {
    try {
        auto db = Db::openExisting(path, key);
        Stmt check(*db, "PRAGMA quick_check");
        if (!check.step() || check.text(0) != QLatin1String("ok"))
            return Error{QStringLiteral("文件已损坏")};
        if (!Schema::hasTables(*db))
            return Error{QStringLiteral("它不是本软件的数据文件")};
        if (Status usable = Schema::checkUsable(*db); !usable)
            return usable;
        if (!Schema::hasPasswordRow(*db))
            return Error{QStringLiteral("它没有登陆密码记录")};
    } catch (const SqlError& e) {
        return Error{EngineError::describe(e)};
    }
    return Done{};
}

QString restoreTempTemplate(const QString& dataPath) {
    return dataPath + QStringLiteral(".restore-XXXXXX");
}

QString safetyCopyFolder(const QString& dataPath) {
    return QFileInfo(dataPath).dir().filePath(QStringLiteral("backups"));
}

void removeLeftovers(const QString& dataPath) {
    const QFileInfo data(dataPath);
    QDir folder = data.dir();
    for (const QString& name :
         folder.entryList({data.fileName() + QStringLiteral(".restore-*")}, QDir::Files))
        folder.remove(name);
    // A safety copy is written as "<name>.hdb.XXXXXX" and renamed when whole.
    QDir copies(safetyCopyFolder(dataPath));
    for (const QString& name : copies.entryList({QStringLiteral("*.hdb.*")}, QDir::Files))
        copies.remove(name);
}

} // namespace DataFile
