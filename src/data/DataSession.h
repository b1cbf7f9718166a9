#pragma once

#include "FileKey.h"
#include "JournalEntry.h"
#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <utility>

class Db;

// The one connection to the data file, and what the program knows about that file: its
// path, the key it opens with, which file it is (another program may rename one over it),
// whether the engine found it damaged, and what the journal read last saw. The stores over
// it (JournalStore, ItemNameStore, OptionStore, LogonStore, FileOperations) reach the
// engine only through run() and write().
//
// The connection is opened and keyed once (key derivation is slow on purpose) and then
// kept until close(), which comes before the file is copied or replaced. It is used by one
// thread at a time: a window hands it to a worker (BusyWork) and waits for the result.
//
// A file without a logon password is keyed with the database password setting
// (`settingKey`). Once a password is set the file is keyed with that password alone
// (FileKey), so the logon finds the key, and the key is kept for the rest of the run.
class DataSession {
public:
    DataSession(QString path, QByteArray settingKey);
    ~DataSession();
    DataSession(const DataSession&) = delete;
    DataSession& operator=(const DataSession&) = delete;

    const QString& path() const { return m_path; }

    // Opens the data file when it is not open yet, proves the key and checks that the
    // program can work with the file (every column there, not of a later version).
    Status ConnectData();
    void close();
    // Before the file is copied as it lies: a connection opened anew folds in a log that
    // another program left beside it in WAL mode, and then none stays open in the middle
    // of the copy. The error says why the file did not open.
    Status closeForCopy();
    bool isOpen() const { return m_db != nullptr; }

    // Whether the journal in the file may differ from what the last journal read saw:
    // another program changed it, or the file was opened anew since.
    bool journalChangedSinceLoad();
    // Whether the engine found the file damaged; no write goes to it then until a
    // restore replaces it.
    bool damaged() const { return m_damaged; }
    // Whether the file is in the format of earlier versions (SQLCipher 3), to be
    // converted after the logon.
    bool legacyFormat() const { return m_legacy; }

    // How long a statement waits for another program's lock before it fails as busy.
    static void setBusyTimeoutMs(int ms);
    static int busyTimeoutMs();

    // What the stores over the session build on; not for windows.

    template <class T> struct Wrap { using type = Result<T>; };
    template <class T> struct Wrap<Result<T>> { using type = Result<T>; };
    template <class F>
    using RunResult = typename Wrap<decltype(std::declval<F>()(std::declval<Db&>()))>::type;
    // Connects, runs f and turns an engine failure into an Error that names what failed.
    // Defined in SessionRun.h, beside the engine it wraps.
    template <class F> RunResult<F> run(const QString& what, F&& f);
    // The same for an operation that writes: refused while the file is known damaged.
    template <class F> RunResult<F> write(const QString& what, F&& f);

    // Whether an operation is running on the connection now: a turn of work that a
    // window's timer takes in the middle of one (a question it asks) waits.
    bool inUse() const { return m_depth > 0; }

    // Opens the file with `key`; false when the key does not open it.
    Result<bool> connectWith(const QByteArray& key);
    const QByteArray& key() const { return m_key; }
    const QByteArray& settingKey() const { return m_settingKey; }
    // From now on the file opens with `key`; the one before is wiped from memory.
    void adoptKey(QByteArray key);
    // The key of `password` for the file at `path`: the setting's for the empty password.
    // Legacy strength is how earlier versions derived it.
    Result<QByteArray>
    keyForPassword(const QString& path, const QString& password,
                   FileKey::Strength strength = FileKey::Strength::Current) const;
    // Puts a copy of the file, changed by `change` and keyed with `newKey`, in its place
    // in one rename. No other program writes meanwhile.
    Status rewriteKeyed(const QString& what, const QByteArray& newKey,
                        const std::function<void(Db&)>& change);

    // Puts the new file at `freshPath`, written whole and checked, in the place of the data
    // file in one rename; removes it when that fails.
    Status putInPlace(const QString& what, const QString& freshPath);
    // A new file was put in place: the connection to the old one goes, and the new one
    // opens with `key` from the next operation on.
    void adoptNewFile(QByteArray key);
    // Whether the file can only be read (a read-only file, disk or folder): every write is
    // refused with readOnlyNotice(), which says why.
    bool readOnly() const { return !m_readOnly.isEmpty(); }
    QString readOnlyNotice() const;
    // Whether the file's schema holds what the program never puts there (a trigger, a
    // view); no write goes to it then until a restore replaces it.
    bool foreignSchema() const { return !m_foreign.isEmpty(); }
    // What was found there, and the way out.
    QString foreignSchemaNotice() const;

    // Reads every page of the file once on a thread of its own, which a logon starts: the
    // journal's read finds damage only where it reads, not in the time index or in pages
    // no table uses yet. Every write waits for the verdict first.
    void checkPagesInBackground();
    // What the check of every page found, about which file.
    struct PageVerdict {
        quint64 fileId = 0;
        bool damaged = false;
    };
    // Refuses a write while the file is known damaged, with the way out; waits for the
    // check of every page when one is running.
    Status refuseIfDamaged(const QString& what);
    // Refuses a write to a file that can only be read, with the reason.
    Status refuseIfReadOnly(const QString& what) const;
    // A restore put a sound file in place.
    void clearDamage() { m_damaged = false; }
    // The journal was read whole on this connection at this data_version.
    void markJournalLoaded(qint64 dataVersion);
    // The entries added in this run, newest first (the last kAddedKept of them), for the
    // new entry dialog to show what was just added. A new file put in place starts anew.
    const QList<JournalEntry>& addedThisRun() const { return m_added; }
    void noteAdded(const JournalEntry& entry);
    static constexpr qsizetype kAddedKept = 100;
    // How many writes this run has made to the file (a new file put in place counts as
    // one): the end of a run that changed it makes a copy.
    quint64 writes() const { return m_writes; }
    // Where a relative path the user typed lies: the data file's folder.
    QString resolve(const QString& path) const;

private:
    // Whether the copy at `path` opens with `key`, every page sound, and holds rows whose
    // table digests are `expected`; says what is wrong when not.
    static Status checkKeyedCopy(const QString& path, const QByteArray& key,
                                 const QList<QByteArray>& expected);
    // Brings a file in WAL mode back to the rollback journal, its log folded in.
    void keepRollbackJournal(Db& db);
    // Removes a rollback journal that a killed writer left before it held any change.
    void removeStaleJournal(Db& db);
    // Takes in the verdict of the check of every page, waiting for it when it runs.
    void settlePageCheck();

    QString m_path;
    QByteArray m_settingKey;
    QByteArray m_key; // the key the file opened with, or is expected to
    std::unique_ptr<Db> m_db;
    quint64 m_fileId = 0;      // the file the connection has open, to notice one renamed over it
    quint64 m_connections = 0; // connections opened so far
    // What the last journal read saw: on which connection, at which data_version.
    quint64 m_loadedConnection = 0;
    qint64 m_loadedVersion = -1;
    bool m_damaged = false;
    bool m_legacy = false;                // the format the file was last opened in
    QString m_foreign;                    // what in the file's schema is not the program's
    QString m_readOnly;                   // why the file can only be read; empty when not
    std::future<PageVerdict> m_pageCheck; // waited for when the session ends
    QList<JournalEntry> m_added;          // newest first
    quint64 m_writes = 0;
    int m_depth = 0; // operations running on the connection
};
