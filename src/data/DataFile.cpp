#include "DataFile.h"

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
            db->exec("CREATE TABLE tb_jy (id INTEGER PRIMARY KEY, Ptime TEXT NOT NULL, Plx TEXT, "
                     "Pname TEXT, Pcon TEXT, Pbz TEXT);"
                     "CREATE INDEX tb_jy_Ptime ON tb_jy (Ptime);"
                     "CREATE TABLE tb_buy (buy TEXT);"
                     "CREATE TABLE tb_sell (sell TEXT);"
                     "CREATE TABLE tb_pwd (pwd TEXT);"
                     "CREATE TABLE tb_sysinf (syskey TEXT, sysvalue TEXT);"
                     "INSERT INTO tb_pwd (pwd) VALUES ('*initmark*');"
                     "INSERT INTO tb_sysinf (syskey, sysvalue) VALUES ('booladd', '0'), "
                     "('boolbuy', '0'), ('datapath', '');"
                     "PRAGMA user_version = 1;");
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

} // namespace DataFile
