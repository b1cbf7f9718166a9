#pragma once

#include "EntryKind.h"
#include "Journal.h"
#include "JournalEntry.h"
#include "Result.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Db;

// Every operation on the data file. The connection is opened and keyed once (key
// derivation is slow on purpose) and then kept until close(), which comes before the
// file is copied or replaced. An operation that fails leaves the file as it was and
// says why.
//
// A file without a logon password is keyed with the database password setting
// (`settingKey`). Once a password is set the file is keyed with that password alone
// (FileKey), so the logon finds the key, and the key is kept for the rest of the run.
class Store {
public:
    Store(QString path, QByteArray settingKey);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const QString& path() const { return m_path; }

    // Opens the data file when it is not open yet, proves the key and checks that the
    // program can work with the file (every column there, not of a later version).
    Status ConnectData();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // The logon: a file keyed with its password opens only with the right one; then the
    // first row of tb_pwd decides. A file that has a password but is still keyed with the
    // setting is keyed with the password once the password has been accepted, and a
    // plain-text password from an older file is replaced by its hash. When that cannot be
    // written (file locked, disk full) the logon still succeeds, logonNotice() says why,
    // and the next logon tries again.
    Result<bool> checkLogon(const QString& typed);
    // What the last logon could not do although the password was right; empty when none.
    const QString& logonNotice() const { return m_logonNotice; }

    // Whether the journal in the file may differ from what the last loadJournal() read:
    // another program changed it, or the file was opened anew since.
    bool journalChangedSinceLoad();
    // Whether the engine found the file damaged; no write goes to it then until a
    // restore replaces it.
    bool damaged() const { return m_damaged; }

    Result<Journal> loadJournal();
    Result<qint64> journalTotalCents();

    // The entries from midnight of `from` to midnight of `to`, both ends included, of one
    // kind or (no kind) of all, in the order they were made, with their exact total.
    Result<Journal> findRange(const QDate& from, const QDate& to,
                              std::optional<EntryKind> kind = std::nullopt);

    // The item names offered for one kind, in the order they were made.
    Result<QStringList> itemNames(EntryKind kind);
    // The same with each name's row, so that one row can be deleted.
    struct ItemName {
        qint64 id = 0;
        QString name;
    };
    Result<QList<ItemName>> itemNameRows(EntryKind kind);

    // A yes/no setting of tb_sysinf (booladd, boolbuy): yes only when its first row
    // holds 1. Writing changes the first row with that key; a missing row stores nothing.
    Result<bool> flag(const QString& key);
    Status setFlag(const QString& key, bool on);

    // Item names are compared and stored trimmed (the full-width space included): an
    // empty name and a second copy of a name are refused.
    enum class NameOutcome { Saved, Empty, Duplicate, NotFound };
    Result<NameOutcome> addItemName(EntryKind kind, const QString& name);
    // Renames the first name that reads exactly `oldName`.
    Result<NameOutcome> renameItemName(EntryKind kind, const QString& oldName,
                                       const QString& newName);
    // Deletes the one name row `id`; false when it was no longer there.
    Result<bool> deleteItemName(EntryKind kind, qint64 id);

    // The old password is checked as at the logon; the new one is stored as a hash and
    // the file keyed with it (with the setting when it is empty). A copy is changed and
    // keyed and then renamed over the file, so the file opens with the old password or
    // with the new one, whatever happens midway.
    enum class PasswordOutcome { Changed, WrongOld, Mismatch, NoPasswordRow };
    Result<PasswordOutcome> changePassword(const QString& oldPassword, const QString& new1,
                                           const QString& new2);

    // The remembered backup path (datapath); empty when there is none.
    Result<QString> backupPath();
    Status setBackupPath(const QString& path);

    // Copies the data file to `target` through a temporary file beside it, so the name
    // holds a whole copy or the old one. Never onto the data file itself. The file work
    // lives in FileCopy; these two check what the user asked for and name the failure.
    Status backupTo(const QString& target);
    // Replaces the data file by a checked copy of `source`: it must open with the current
    // key, the setting's key or the key of the password `askPassword` gives for it (asked
    // only when neither of the others opens it), pass the engine's quick check, hold every table
    // and column the program uses and a password row, and not come from a later version. The copy
    // is made under a new, unique name beside the data file and replaces it by a rename, so a crash
    // leaves the old file or the new one, whole. A relative path is taken from the data file's
    // folder. From then on the store uses the restored file's key.
    using PasswordPrompt = std::function<std::optional<QString>()>;
    Status restoreFrom(const QString& source, const PasswordPrompt& askPassword = {});
    // Empties the journal and both name lists, clears the password and both options, in
    // one transaction, and keys the file with the setting again. The remembered backup
    // path stays.
    Status wipeAll();

    // Before a restore or a wipe the current file is copied to backups/ beside it; the
    // newest ten copies are kept. The operation does not run when the copy fails.
    static constexpr int kSafetyCopiesKept = 10;
    QString safetyCopyFolder() const;

    // Stores a new entry stamped with the current second; returns it as listed.
    Result<JournalEntry> addEntry(EntryKind kind, const QString& item, qint64 amountCents,
                                  const QString& remark);
    // Changes the item, amount and remark of one entry. A buy keeps its time stamp, a sell
    // is stamped anew. Nothing is written when the entry is gone or its kind is neither
    // buy nor sell.
    enum class EditOutcome { Saved, Gone, NotEditable };
    struct Edited {
        EditOutcome outcome;
        JournalEntry entry; // as now stored, when saved
    };
    Result<Edited> updateEntry(qint64 id, const QString& item, qint64 amountCents,
                               const QString& remark);
    Status deleteEntry(qint64 id);

private:
    template <class T> struct Wrap { using type = Result<T>; };
    template <class T> struct Wrap<Result<T>> { using type = Result<T>; };
    template <class F>
    using RunResult = typename Wrap<decltype(std::declval<F>()(std::declval<Db&>()))>::type;

    // Connects, runs f and turns an engine failure into an Error that names what failed.
    // Defined in StoreRun.h, beside the engine it wraps.
    template <class F> RunResult<F> run(const QString& what, F&& f);
    // The same for an operation that writes: refused while the file is known damaged.
    template <class F> RunResult<F> write(const QString& what, F&& f);

    // Opens the file with `key`; false when the key does not open it.
    Result<bool> connectWith(const QByteArray& key);
    // Puts a copy of the file, changed by `change` and keyed with `newKey`, in its place
    // in one rename. No other program writes meanwhile.
    Status rewriteKeyed(const QString& what, const QByteArray& newKey,
                        const std::function<void(Db&)>& change);
    // The key of `password` for the file at `path`: the setting's for the empty password.
    Result<QByteArray> keyForPassword(const QString& path, const QString& password) const;

    // Refuses a write while the file is known damaged, with the way out.
    Status refuseIfDamaged(const QString& what) const;
    // Copies the data file into the safety-copy folder; `operation` names the copy.
    Status keepSafetyCopy(const QString& operation);
    // Removes a rollback journal that a killed writer left before it held any change.
    void removeStaleJournal(Db& db);
    // Where a relative path the user typed lies: the data file's folder.
    QString resolve(const QString& path) const;

    QString m_path;
    QByteArray m_settingKey;
    QByteArray m_key; // the key the file opened with, or is expected to
    QString m_logonNotice;
    std::unique_ptr<Db> m_db;
    quint64 m_fileId = 0;      // the file the connection has open, to notice one renamed over it
    quint64 m_connections = 0; // connections opened so far
    // What the last loadJournal() read: on which connection, at which data_version.
    quint64 m_loadedConnection = 0;
    qint64 m_loadedVersion = -1;
    bool m_damaged = false;
};
