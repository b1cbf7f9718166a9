#include "FileOperations.h"

#include "DataFile.h"
#include "Schema.h"
#include "SessionRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

QString FileOperations::safetyCopyFolder() const {
    return DataFile::safetyCopyFolder(m_session.path());
}

QString FileOperations::backupTarget(const QString& path) const {
    return m_session.resolve(path);
}

Status FileOperations::keepSafetyCopy(const QString& operation) {
    const QString prefix = QStringLiteral("无法先保留当前数据的安全副本：");
    QDir folder(safetyCopyFolder());
    // The folder is the user's alone, like the copies in it.
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!folder.exists() && !QDir().mkdir(folder.path(), ownerOnly))
        return Error{prefix + QStringLiteral("无法建立文件夹 %1").arg(folder.path())};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("data-%1-%2.hdb").arg(stamp, operation);
    for (int n = 2; folder.exists(name); ++n)
        name = QStringLiteral("data-%1-%2-%3.hdb").arg(stamp, operation).arg(n);
    m_session.close(); // the file is copied whole, with no connection in the middle of it
    if (Status s = FileCopy::copyWhole(m_session.path(), folder.filePath(name)); !s)
        return Error{prefix + s.error()};
    // The names sort by time; only the newest are kept, and only the program's own copies
    // count: anything else in the folder is the user's.
    QStringList copies = folder.entryList(QDir::Files, QDir::Name);
    copies.removeIf([](const QString& copy) { return !DataFile::isSafetyCopyName(copy); });
    for (qsizetype i = 0; i + kSafetyCopiesKept < copies.size(); ++i)
        folder.remove(copies[i]);
    return Done{};
}

Status FileOperations::backupTo(const QString& path) {
    const QString prefix = QStringLiteral("数据备份失败：");
    if (path.trimmed().isEmpty())
        return Error{prefix + QStringLiteral("没有指定备份文件")};
    const QString target = m_session.resolve(path);
    const QFileInfo to(target);
    if (to.exists() && to.canonicalFilePath() == QFileInfo(m_session.path()).canonicalFilePath())
        return Error{prefix + QStringLiteral("不能备份到数据文件本身")};
    if (to.isDir())
        return Error{prefix + QStringLiteral("%1 是一个文件夹").arg(target)};
    if (!QFileInfo::exists(m_session.path()))
        return Error{prefix + QStringLiteral("找不到数据文件：%1").arg(m_session.path())};
    // A copy of a damaged file would replace a sound backup with a damaged one: the file is
    // checked first, every page of it.
    if (Status s = m_session.refuseIfDamaged(QStringLiteral("数据备份")); !s)
        return s;
    m_session.close(); // the file is copied whole, with no connection in the middle of it
    if (Status s = DataFile::check(m_session.path(), m_session.key()); !s)
        return Error{prefix + QStringLiteral("数据文件已损坏（%1），备份会是一个损坏的副本，"
                                             "不会用它替换任何文件。请从以前的备份恢复数据。")
                                  .arg(s.error())};
    if (Status s = FileCopy::copyWhole(m_session.path(), target); !s)
        return Error{prefix + s.error()};
    return Done{};
}

Result<QByteArray> FileOperations::keyOfCopy(const QString& copy,
                                             const PasswordPrompt& askPassword) {
    // The copy carries the password it was made with: the current one, none (the
    // setting's key), or one only the user knows.
    for (const QByteArray& known : {m_session.key(), m_session.settingKey()})
        if (DataFile::opensWith(copy, known))
            return known;
    if (askPassword && DataFile::mayBeKeyed(copy)) {
        const std::optional<QString> password = askPassword();
        if (!password)
            return Error{QStringLiteral("没有输入备份文件的密码")};
        const Result<QByteArray> asked = m_session.keyForPassword(copy, *password);
        if (!asked)
            return Error{asked.error()};
        if (!DataFile::opensWith(copy, *asked))
            return Error{QStringLiteral("备份文件的密码不正确")};
        return *asked;
    }
    return m_session.key(); // the check that follows says why it does not open
}

Status FileOperations::restoreFrom(const QString& path, const PasswordPrompt& askPassword) {
    const QString prefix = QStringLiteral("数据恢复失败：");
    const QString source = path.isEmpty() ? path : m_session.resolve(path);
    const QFileInfo from(source);
    if (source.isEmpty() || !from.exists())
        return Error{prefix + QStringLiteral("找不到文件 %1").arg(path)};
    if (from.isDir())
        return Error{prefix + QStringLiteral("%1 是一个文件夹，请选择备份文件").arg(source)};
    m_session.close();
    // A name of its own, made new (never an existing file or a link followed), readable
    // by the owner only; the source itself is only ever read.
    QTemporaryFile temp(DataFile::restoreTempTemplate(m_session.path()));
    if (!temp.open())
        return Error{prefix +
                     QStringLiteral("无法在 %1 建立临时文件（%2）")
                         .arg(QFileInfo(m_session.path()).absolutePath(), temp.errorString())};
    if (Status s = FileCopy::copyInto(source, temp); !s)
        return Error{prefix + s.error()};
    temp.close();
    const Result<QByteArray> key = keyOfCopy(temp.fileName(), askPassword);
    if (!key)
        return Error{prefix + key.error()};
    if (Status s = DataFile::check(temp.fileName(), *key); !s)
        return Error{prefix + QStringLiteral("%1 不能使用：%2").arg(source, s.error())};
    try {
        auto db = Db::openExisting(temp.fileName(), *key);
        Schema::ensureTimeIndex(*db);
    } catch (const SqlError& e) {
        return Error{prefix + EngineError::describe(e)};
    }
    if (Status s = keepSafetyCopy(QStringLiteral("restore")); !s)
        return Error{prefix + s.error()};
    temp.setAutoRemove(false);
    if (Status s = FileCopy::replace(temp.fileName(), m_session.path()); !s) {
        QFile::remove(temp.fileName());
        return Error{prefix + s.error()};
    }
    m_session.clearDamage();
    m_session.adoptKey(*key);
    return Done{};
}

Status FileOperations::wipeAll() {
    const QString what = QStringLiteral("初始化");
    if (Status s = m_session.refuseIfDamaged(what); !s)
        return s;
    if (Status s = keepSafetyCopy(QStringLiteral("init")); !s)
        return Error{QStringLiteral("%1失败：%2").arg(what, s.error())};
    const auto wipe = [](Db& db) {
        db.exec("DELETE FROM tb_jy;"
                "DELETE FROM tb_buy;"
                "DELETE FROM tb_sell;"
                "UPDATE tb_pwd SET pwd = '*initmark*' WHERE rowid = "
                "(SELECT rowid FROM tb_pwd ORDER BY rowid LIMIT 1);"
                "UPDATE tb_sysinf SET sysvalue = '0' WHERE rowid = "
                "(SELECT rowid FROM tb_sysinf WHERE syskey = 'booladd' ORDER BY rowid LIMIT 1);"
                "UPDATE tb_sysinf SET sysvalue = '0' WHERE rowid = "
                "(SELECT rowid FROM tb_sysinf WHERE syskey = 'boolbuy' ORDER BY rowid LIMIT 1);");
    };
    // Without a password the file is keyed with the setting again.
    if (m_session.key() != m_session.settingKey())
        return m_session.rewriteKeyed(what, m_session.settingKey(), wipe);
    return m_session.write(what, [&](Db& db) {
        Transaction tx(db);
        wipe(db);
        tx.commit();
        return Done{};
    });
}
