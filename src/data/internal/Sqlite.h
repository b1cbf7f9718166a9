#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A thin RAII layer over SQLCipher's sqlite3 API. Failures throw SqlError; the store
// catches them at the edge of every operation and turns them into an Error.
class SqlError : public std::runtime_error {
public:
    SqlError(int code, const QString& detail);
    int code() const { return m_code; }
    QString detail() const { return QString::fromUtf8(what()); }

private:
    int m_code;
};

// How a file is encrypted: in SQLCipher 4's own defaults (every file the program writes),
// or in SQLCipher 3's, which earlier versions of the program wrote.
enum class CipherFormat { Current, Legacy };

// A key is either a raw key, x'…' in hex (derived from a logon password), or a passphrase
// (the database password setting). A passphrase costs the engine's slow derivation; for
// the current format it is derived here once per file salt and process, and the engine is
// handed the raw key, so that a file is opened again at no cost.
class Db {
public:
    // Opens an existing file for reading and writing; never creates one.
    static std::unique_ptr<Db> openExisting(const QString& path, const QByteArray& key,
                                            CipherFormat format = CipherFormat::Current);
    // Opens a file that came from outside, read-only and with the engine's defences for
    // files that may have been crafted: no triggers or views run, no function of the
    // schema is trusted, every cell's size is checked, nothing is memory-mapped, and the
    // file is taken as it lies (no log beside it is read or written).
    static std::unique_ptr<Db> openUntrusted(const QString& path, const QByteArray& key,
                                             CipherFormat format);
    // Derives the raw key of a passphrase for the file at `path` now, so that opening the
    // file with it later costs nothing; for a raw key, or a file without a salt yet, does
    // nothing. Safe on any thread.
    static void deriveAhead(const QString& path, const QByteArray& key);
    // Opens an existing file with `key` in whichever format it is in, and proves the key
    // with a first read; a key that opens it in neither fails as SQLITE_NOTADB. `format`
    // tells which it was. `untrusted` opens it as openUntrusted() does.
    static std::unique_ptr<Db> openEitherFormat(const QString& path, const QByteArray& key,
                                                CipherFormat* format = nullptr,
                                                bool untrusted = false);
    // Creates a new file in the current format; fails when the path exists. An empty file
    // at `path` counts as new.
    static std::unique_ptr<Db> create(const QString& path, const QByteArray& key);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const char* sql);
    // Keys the file anew: every page is written again, encrypted with `key`.
    void rekey(const QByteArray& key);
    // Hands the file's bytes as they lie on the disk to `sink`, piece by piece, through the
    // engine's own file handle: opening the file a second time and closing it would drop
    // every lock the engine holds on it. Stops and returns false as soon as `sink` does.
    bool readFileBytes(const std::function<bool(QByteArrayView)>& sink);
    bool readOnly() const;
    // The pages whose bytes fail the engine's check of their authentication code, which
    // any change to a page (or a page cut short) fails; reads the whole file without
    // parsing it, so a damaged first page does not stop it. With a wrong key every page
    // fails.
    QList<qint64> pagesFailingCheck();
    // How long a statement waits for another program's lock before failing as busy, for
    // connections opened from now on.
    static void setBusyTimeoutMs(int ms);
    // The versions of the library the program runs on.
    static QString cipherVersion();
    static QString sqliteVersion();
    static int busyTimeoutMs();
    // How many rows the last statement changed.
    qint64 changes() const;
    sqlite3* handle() const { return m_db; }
    // The row id the last insert on this connection gave.
    qint64 lastInsertRowId() const;

private:
    explicit Db(sqlite3* db) : m_db(db) {}
    static std::unique_ptr<Db> open(const QString& path, const QByteArray& key, CipherFormat format,
                                    int flags);
    sqlite3* m_db;
};

class Stmt {
public:
    Stmt(Db& db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int index, const QString& value);
    Stmt& bind(int index, qint64 value);
    Stmt& bindNull(int index);
    // Binds the value in column `col` of `from`'s current row, of whatever kind it is.
    Stmt& bindColumn(int index, const Stmt& from, int col);

    // True while a row is there to read, false at the end.
    bool step();
    void reset();

    bool isNull(int col) const;
    // Whether the column holds a text (not a number, a blob or Null).
    bool isText(int col) const;
    bool isInteger(int col) const;
    QString text(int col) const;
    // The column's UTF-8 bytes, valid until the next step.
    QByteArrayView utf8(int col) const;
    qint64 int64(int col) const;

private:
    Db& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back unless committed. A read takes no write lock
// (BEGIN DEFERRED): statements run in it see one state of the file and share one lock,
// where each would otherwise take and drop its own.
class Transaction {
public:
    enum class Kind { Write, Read };
    explicit Transaction(Db& db, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Db& m_db;
    Kind m_kind;
    bool m_open = true;
};
