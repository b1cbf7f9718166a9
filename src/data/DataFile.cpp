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
    } catch (const SqlError& e) {
        return Error{EngineError::describe(e)};
    }
    return Done{};
}

} // namespace DataFile
