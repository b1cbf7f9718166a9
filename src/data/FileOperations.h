#pragma once

#include "CopySummary.h"
#include "Result.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class DataSession;
class Db;

// The data file as a whole: a backup to another file, a restore from one, and the wipe
// of everything. Each closes the connection first, so the file is copied or replaced with
// no connection in the middle of it.
class FileOperations {
public:
    explicit FileOperations(DataSession& session) : m_session(session) {}

    // Copies the data file to `target` through a temporary file beside it, so the name
    // holds a whole copy or the old one. Never onto the data file itself, and never from
    // a data file that is damaged. The file work
    // lives in FileCopy; these check what the user asked for and name the failure.
    Status backupTo(const QString& target);
    // Replaces the data file by a checked copy of `source`: it must open with the current
    // key, the setting's key or the key of the password `askPassword` gives for it (asked
    // only when neither of the others opens it), pass the engine's quick check, hold every
    // table and column the program uses and a password row, and not come from a later
    // version. The copy is made under a new, unique name beside the data file and replaces
    // it by a rename, so a crash leaves the old file or the new one, whole. A relative path
    // is taken from the data file's folder. From then on the session uses the restored
    // file's key.
    // With `cancel` set meanwhile, the copy of the source stops and the restore ends with
    // cancelled() true, the data file as it was.
    //
    // Before anything is written `confirm`, when given, is told what the restore will
    // change; the restore goes on only when it returns true, and ends cancelled otherwise.
    using PasswordPrompt = std::function<std::optional<QString>()>;
    struct Preview {
        std::optional<CopySummary> current; // none when the data file does not read
        CopySummary backup;
        // The current entries that the backup does not hold as they are now: made or
        // changed since.
        qint64 notInBackup = 0;
        bool backupHasPassword = false;
        // The folder of the program's copies on this machine, which the restore keeps, and
        // the backup's, which it does not take (empty: backups/ beside the data file).
        QString copiesFolder, backupCopiesFolder;
        // "当前数据有 N 条记录（最近一条 …），备份中有 M 条…是否还原？"
        QString question() const;
    };
    using Confirm = std::function<bool(const Preview&)>;
    Status restoreFrom(const QString& source, const PasswordPrompt& askPassword = {},
                       const std::atomic<bool>* cancel = nullptr, const Confirm& confirm = {});
    // Whether the last restore ended because it was cancelled.
    bool cancelled() const { return m_cancelled; }
    // Whether the file the last restore put in place asks for a password at the logon: it
    // is keyed with one, or its password row holds one.
    bool restoredHasPassword() const { return m_restoredHasPassword; }
    // Puts a new, empty data file in place, keyed with the setting: the journal and both
    // name lists empty, no password, both options off. The remembered backup path stays.
    Status wipeAll();
    // Writes the data file anew in the current format, keyed with `key`, after a copy of
    // it as it was is kept: for a file of an earlier version (SQLCipher 3, or a key derived
    // with fewer passes). `passwordRow`, when not empty, is stored in place of the
    // password row (the hash of a password kept as plain text).
    Status convertFormat(const QByteArray& key, const QString& passwordRow = {});

    // Before a restore or a wipe the current file is copied to backups/ beside it; the
    // newest ten copies are kept. The operation does not run when the copy fails.
    static constexpr int kSafetyCopiesKept = 10;
    QString safetyCopyFolder() const;
    // Copies the data file into the safety-copy folder; `operation` names the copy
    // ("restore", "init", "convert", "password").
    Status keepSafetyCopy(const QString& operation);
    // Where a backup to `path` (as typed; relative to the data file's folder) lands.
    QString backupTarget(const QString& path) const;

private:
    // The key that opens a restore copy (the current one, the setting's, or the password's
    // that `askPassword` gives), and the key of the new file made from it: the same, but
    // derived anew where the copy's was of an earlier version.
    struct CopyKey {
        QByteArray opens;
        QByteArray fresh;
    };
    Result<CopyKey> keyOfCopy(const QString& copy, const PasswordPrompt& askPassword);
    // Whether the safety-copy folder holds a copy named for `operation` of the data file as
    // it is now, byte for byte.
    bool holdsCopy(const QString& operation);
    // The settings a restore keeps from the current file (the book's identity, the folder
    // of its copies); the folder alone, empty, when the current file does not read.
    QHash<QString, QString> keptOnThisMachine();
    static QString settingIn(Db& db, const QString& key);
    // What a restore from the checked copy `backup` will change.
    Preview previewOf(Db& backup, bool backupHasPassword);
    // Folds the log (-wal) that came along with a restore's private copy into it.
    static Status foldLog(const QString& copy, const QByteArray& key);
    // Writes the data file anew from its own rows, after a safety copy named `operation`.
    Status rewriteFile(const QString& what, const QString& operation, const QByteArray& key,
                       bool emptyFile, const QString& passwordRow);

    DataSession& m_session;
    bool m_restoredHasPassword = false;
    bool m_cancelled = false;
};
