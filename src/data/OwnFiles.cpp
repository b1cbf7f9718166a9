/*
 * Decides whether a file about to be written is one the books depend on. forSession() gathers the
 * places from the session and its settings, kindOf() tests a target against them in order and
 * names the first match, and refuse() turns that name into an error. An empty name lets the write
 * go ahead.
 */
#include "OwnFiles.h"

#include "AutoBackup.h"
#include "DataFile.h"
#include "DataSession.h"
#include "FileCopy.h"
#include "OptionStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether two names are one file: the same path, or a hard link to it.
bool sameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (DataFile::realPath(a) == DataFile::realPath(b))
        return true;
    // An id of 0 counts as none; otherwise two names without an id would pass for one file.
    const quint64 id = FileCopy::fileId(a);
    return id != 0 && id == FileCopy::fileId(b);
}

// Matches direct children only: for folder /a, /a/x is in it and /a/b/x is not.
bool inFolder(const QString& target, const QString& folder) {
    return !folder.isEmpty() &&
           QFileInfo(DataFile::realPath(target)).absolutePath() == DataFile::realPath(folder);
}

} // namespace

Result<OwnFiles> OwnFiles::forSession(DataSession& session) {
    OptionStore options(session);
    const Result<QString> backup = options.backupPath();
    if (!backup)
        return Error{backup.error()};
    const Result<QString> copies = options.autoBackupFolder();
    if (!copies)
        return Error{copies.error()};
    const QString backupFile = backup->trimmed().isEmpty() ? QString() : session.resolve(*backup);
    return OwnFiles({session.path(), DataFile::programFile(), backupFile, copies->trimmed()});
}

QString OwnFiles::kindOf(const QString& target) const {
    const Places& p = m_places;
    if (sameFile(target, p.dataPath))
        return QStringLiteral("数据文件");
    const QFileInfo t(DataFile::realPath(target));
    const QFileInfo data(DataFile::realPath(p.dataPath));
    // A prefix test: beside books.db it also claims books.db-wal and books.db-journal.
    if (t.absolutePath() == data.absolutePath() && t.fileName().startsWith(data.fileName()))
        return QStringLiteral("数据文件的日志或临时文件");
    if (inFolder(target, DataFile::safetyCopyFolder(p.dataPath)))
        return QStringLiteral("备份文件夹 %1 中的文件")
            .arg(QDir::toNativeSeparators(DataFile::safetyCopyFolder(p.dataPath)));
    if (sameFile(target, p.programFile))
        return QStringLiteral("本软件的程序文件");
    if (sameFile(target, p.backupFile))
        return QStringLiteral("您的数据备份文件");
    // The program's copies in a folder of the user's, and a copy being written there.
    QString name = t.fileName();
    // A copy still being written is judged by its name without the suffix.
    if (name.endsWith(QLatin1String(".part")))
        name.chop(5);
    if (inFolder(target, p.copiesFolder) &&
        (AutoBackup::madeOf(name).isValid() || AutoBackup::isBeforePasswordName(name)))
        return QStringLiteral("本软件的自动备份");
    return QString();
}

Status OwnFiles::refuse(const QString& target, const QString& what, Writer writer) const {
    const QString kind = kindOf(target);
    // Compares the text kindOf() returns, so both literals must stay identical. Since kindOf()
    // tests the backup file late, one that is also the data file is still refused to a backup.
    if (kind.isEmpty() || (writer == Writer::Backup && kind == QLatin1String("您的数据备份文件")))
        return Done{};
    return Error{QStringLiteral("%1 是%2，%3不能写在它上面。请另选一个文件。")
                     .arg(QDir::toNativeSeparators(target), kind, what)};
}
