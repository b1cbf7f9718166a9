/*
 * Carries the engine's C interface as objects that throw on failure. The ways of opening a file
 * all end in Db::open, which turns the key into what the engine takes, keys the connection and
 * sets its limits before handing it out. A wrong key shows only at the first read, which
 * openEitherFormat uses to tell the two formats apart. Stmt and Transaction refer to a Db that
 * must outlive their use of it. The derived keys and the busy timeout are shared by the whole
 * process, the keys under a lock.
 */
#include "Sqlite.h"

#include "Phase.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

SqlError::SqlError(int code, const QString& detail)
    : std::runtime_error(detail.toStdString()), m_code(code) {}

namespace {
std::atomic<int> busyTimeout{2000};

// Call this straight after the failing call: the message belongs to the connection, and a later
// call on it would replace the text.
[[noreturn]] void fail(sqlite3* db, int rc) {
    throw SqlError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db))
                          : QString::fromUtf8(sqlite3_errstr(rc)));
}

// SQLCipher 4's defaults: a 16-byte salt at the start of the file, and PBKDF2-HMAC-SHA512
// with 256,000 rounds from the passphrase and that salt to the 32-byte key.
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kKdfRounds = 256000;

// The prefix alone decides; the digits after it are not checked here.
bool isRawKey(const QByteArray& key) {
    return key.startsWith("x'") || key.startsWith("X'");
}

QByteArray hexKey(const QByteArray& bytes) {
    // The encoder also writes a closing zero byte: 16 bytes need a buffer of 33, and the chop
    // leaves 32 digits.
    QByteArray hex(2 * bytes.size() + 1, Qt::Uninitialized);
    sodium_bin2hex(hex.data(), size_t(hex.size()),
                   reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
    hex.chop(1);
    return hex;
}

// The raw keys derived so far, by passphrase and salt. Only the database password setting
// is ever a passphrase; keys from logon passwords arrive raw and are not kept here.
QMutex derivedLock;
// The caller holds derivedLock for as long as it uses the map.
std::map<std::pair<QByteArray, QByteArray>, QByteArray>& derivedKeys() {
    static std::map<std::pair<QByteArray, QByteArray>, QByteArray> keys;
    return keys;
}

QByteArray deriveOnce(const QByteArray& passphrase, const QByteArray& salt) {
    // The lock is held through the slow derivation too, so a second thread wanting the same key
    // waits and then finds it in the map instead of deriving it again.
    const QMutexLocker lock(&derivedLock);
    auto& keys = derivedKeys();
    const auto known = keys.find({passphrase, salt});
    if (known != keys.end())
        return known->second;
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(passphrase.constData(), int(passphrase.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), kKdfRounds, EVP_sha512(), int(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw SqlError(SQLITE_NOMEM, QStringLiteral("无法由数据库密码算出密钥"));
    keys.emplace(std::pair{passphrase, salt}, key);
    return key;
}

// What the engine is handed for `key` on the file at `path`, in the current format: a raw
// key as it is; a passphrase derived here with the file's salt, or for a new (empty) file
// with a fresh salt that the engine then writes, so that the file opens with the
// passphrase alone (`PRAGMA key`) in any SQLCipher 4.
QByteArray keySpec(const QString& path, const QByteArray& key) {
    if (isRawKey(key))
        return key;
    QByteArray salt;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        salt = file.read(kSaltBytes);
    // A missing, unreadable or empty file gives fewer than 16 bytes and so counts as new.
    const bool fresh = salt.size() < kSaltBytes;
    if (fresh) {
        salt.resize(kSaltBytes);
        randombytes_buf(salt.data(), size_t(salt.size()));
    }
    const QByteArray derived = deriveOnce(key, salt);
    // For a file with a salt this is 64 hex digits, the key alone, and the engine reads the salt
    // from the file. For a fresh one it is 96: 64 of key, then 32 of salt, without which the
    // engine would choose a salt that the key was not derived from.
    return "x'" + hexKey(derived) + (fresh ? hexKey(salt) : QByteArray()) + "'";
}
} // namespace

std::unique_ptr<Db> Db::open(const QString& path, const QByteArray& key, CipherFormat format,
                             int flags) {
    // May be called again at no harm: it returns 1 when the library is already set up. It has to
    // precede the random salt in keySpec.
    if (sodium_init() < 0)
        throw SqlError(SQLITE_NOMEM, QStringLiteral("无法初始化加密库"));
    QByteArray engineKey = format == CipherFormat::Current ? keySpec(path, key) : key;
    sqlite3* raw = nullptr;
    QByteArray file = QFile::encodeName(path);
    // As a URI the path is percent-encoded, so that a '?' or '#' in a file name is not read as the
    // start of the parameters. With immutable=1 the engine takes no locks and looks for no
    // journal.
    if (flags & SQLITE_OPEN_URI)
        file = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    int rc = sqlite3_open_v2(file.constData(), &raw, flags, nullptr);
    // The Db takes the handle before the result is checked, because a failed open usually leaves a
    // handle that must still be closed.
    std::unique_ptr<Db> db(new Db(raw));
    if (rc != SQLITE_OK)
        fail(raw, rc);
    // Codes now carry detail above their low byte, so a comparison with a primary code has to mask
    // with 0xff.
    sqlite3_extended_result_codes(raw, 1);
    // A second program reading the file at the same moment should make us wait, not fail.
    sqlite3_busy_timeout(raw, busyTimeout.load());
    rc = sqlite3_key(raw, engineKey.constData(), int(engineKey.size()));
    // A raw or Legacy key still shares its buffer with the caller's, and data() would detach and
    // wipe just a new copy. A spec made by keySpec has its own buffer, wiped here before the
    // result is checked, so a failure leaves none behind either.
    if (engineKey.constData() != key.constData())
        sodium_memzero(engineKey.data(), size_t(engineKey.size()));
    if (rc != SQLITE_OK)
        fail(raw, rc);
    // The engine would log every wrong key to the terminal; the caller tells the user. The
    // level holds only once the engine has been keyed for the first time.
    static std::once_flag quiet;
    std::call_once(quiet, [&db] { db->exec("PRAGMA cipher_log_level = NONE"); });
    // This has to come after the key and before the first read, which derives the key and decrypts
    // with the settings in force.
    if (format == CipherFormat::Legacy)
        db->exec("PRAGMA cipher_compatibility = 3");
    // The program's schema has no trigger, no view and no function: what another program
    // put in a file never runs.
    for (const auto& [option, value] : {std::pair{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                                        std::pair{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                                        std::pair{SQLITE_DBCONFIG_ENABLE_VIEW, 0}}) {
        if (const int r = sqlite3_db_config(raw, option, value, nullptr); r != SQLITE_OK)
            fail(raw, r);
    }
    return db;
}

std::unique_ptr<Db> Db::openExisting(const QString& path, const QByteArray& key,
                                     CipherFormat format) {
    // Without SQLITE_OPEN_CREATE a missing file is an error. NOMUTEX means that two threads must
    // not use the connection at the same time.
    return open(path, key, format, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

std::unique_ptr<Db> Db::openUntrusted(const QString& path, const QByteArray& key,
                                      CipherFormat format) {
    auto db = open(path, key, format, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    sqlite3* h = db->handle();
    if (const int rc = sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr); rc != SQLITE_OK)
        fail(h, rc);
    db->exec("PRAGMA cell_size_check = ON; PRAGMA mmap_size = 0");
    return db;
}

void Db::deriveAhead(const QString& path, const QByteArray& key) {
    if (isRawKey(key) || sodium_init() < 0)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray salt = file.read(kSaltBytes);
    // A file too short to hold a salt is left alone: keySpec will draw a random one, which cannot
    // be known ahead.
    if (salt.size() == kSaltBytes)
        deriveOnce(key, salt);
}

std::unique_ptr<Db> Db::openEitherFormat(const QString& path, const QByteArray& key,
                                         CipherFormat* format, bool untrusted) {
    for (const CipherFormat f : {CipherFormat::Current, CipherFormat::Legacy}) {
        auto db = untrusted ? openUntrusted(path, key, f) : openExisting(path, key, f);
        try {
            // Counting the schema's rows makes the engine read and decrypt the first page, which a
            // wrong key or format fails.
            Stmt(*db, "SELECT count(*) FROM sqlite_schema").step();
        } catch (const SqlError& e) {
            // Just "not a database" on the first format leads to a second try. A busy or
            // unreadable file is reported at once, since the other format would not help.
            if ((e.code() & 0xff) != SQLITE_NOTADB || f == CipherFormat::Legacy)
                throw;
            // Leaving this pass closes its connection before the file is opened again.
            continue;
        }
        if (format)
            *format = f;
        return db;
    }
    Q_UNREACHABLE();
}

std::unique_ptr<Db> Db::create(const QString& path, const QByteArray& key) {
    // SQLITE_OPEN_CREATE by itself would open a file that is already there.
    if (QFile::exists(path))
        throw SqlError(SQLITE_CANTOPEN, QStringLiteral("file exists: %1").arg(path));
    return open(path, key, CipherFormat::Current,
                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

QString Db::cipherVersion() {
    sqlite3* raw = nullptr;
    QString version = QStringLiteral("?");
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(raw, "PRAGMA cipher_version", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
        sqlite3_finalize(q);
    }
    sqlite3_close_v2(raw);
    return version;
}

QString Db::sqliteVersion() {
    return QString::fromUtf8(sqlite3_libversion());
}

void Db::setBusyTimeoutMs(int ms) {
    busyTimeout = ms;
}

int Db::busyTimeoutMs() {
    return busyTimeout.load();
}

Db::~Db() {
    // When statements are still unfinalized, the engine puts off the real closing until the last
    // of them is gone.
    sqlite3_close_v2(m_db);
}

// Runs several statements parted by semicolons, stopping at the first that fails; those before it
// keep their effect unless a transaction is rolled back.
void Db::exec(const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        QString detail = msg ? QString::fromUtf8(msg) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(msg);
        throw SqlError(rc, detail);
    }
}

void Db::rekey(const QByteArray& key) {
    const int rc = sqlite3_rekey(m_db, key.constData(), int(key.size()));
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

bool Db::readFileBytes(const std::function<bool(QByteArrayView)>& sink) {
    sqlite3_file* file = nullptr;
    int rc = sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (rc != SQLITE_OK || !file || !file->pMethods)
        fail(m_db, rc == SQLITE_OK ? SQLITE_IOERR : rc);
    sqlite3_int64 size = 0;
    rc = file->pMethods->xFileSize(file, &size);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 at = 0; at < size;) {
        // The last piece is cut to what is left: a file of 2.5 MiB goes out as 1 MiB, 1 MiB and
        // 512 KiB.
        const int n = int(std::min<sqlite3_int64>(buffer.size(), size - at));
        rc = file->pMethods->xRead(file, buffer.data(), n, at);
        if (rc != SQLITE_OK)
            throw SqlError(rc, QStringLiteral("读取数据文件失败"));
        // The next read overwrites the buffer, so the sink must copy whatever it wants to keep.
        if (!sink(QByteArrayView(buffer.constData(), n)))
            return false;
        at += n;
    }
    return true;
}

bool Db::readOnly() const {
    return sqlite3_db_readonly(m_db, "main") == 1;
}

QList<qint64> Db::pagesFailingCheck() {
    // One row per failing page: "HMAC verification failed for page 7", "page 9 has an
    // invalid size of 100 bytes".
    static const QRegularExpression page(QStringLiteral("\\bpage (\\d+)"));
    QList<qint64> failing;
    Stmt check(*this, "PRAGMA cipher_integrity_check");
    while (check.step()) {
        const QRegularExpressionMatch m = page.match(check.text(0));
        // A row that names no page is kept as 0, so that the list is not empty when the check
        // found something.
        failing.append(m.hasMatch() ? m.captured(1).toLongLong() : 0);
    }
    return failing;
}

qint64 Db::changes() const {
    return sqlite3_changes(m_db);
}

Stmt::Stmt(Db& db, const char* sql) : m_db(db) {
    // Compiles just the first statement in the text; anything after it is ignored.
    int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(db.handle(), rc);
}

Stmt::~Stmt() {
    sqlite3_finalize(m_stmt);
}

Stmt& Stmt::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, which are freed when this method returns.
    int rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(m_db.handle(), rc);
    return *this;
}

Stmt& Stmt::bind(int index, qint64 value) {
    int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(m_db.handle(), rc);
    return *this;
}

Stmt& Stmt::bindNull(int index) {
    int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        fail(m_db.handle(), rc);
    return *this;
}

Stmt& Stmt::bindColumn(int index, const Stmt& from, int col) {
    // Parameters count from 1 and columns from 0: bindColumn(1, from, 0) fills the first parameter
    // from the first column.
    int rc = sqlite3_bind_value(m_stmt, index, sqlite3_column_value(from.m_stmt, col));
    if (rc != SQLITE_OK)
        fail(m_db.handle(), rc);
    return *this;
}

bool Stmt::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db.handle(), rc);
}

void Stmt::reset() {
    // The result is not checked because it repeats the error of the last step, which step() has
    // already thrown. Resetting keeps the bindings, so they are cleared separately; a parameter
    // not bound again is then Null.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Stmt::isNull(int col) const {
    // Ask for the type before reading the value: a read that converts it leaves the reported type
    // undefined.
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

bool Stmt::isText(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_TEXT;
}

bool Stmt::isInteger(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_INTEGER;
}

QByteArrayView Stmt::utf8(int col) const {
    // The text is fetched before its length, since fetching may convert the value and change its
    // size. Null and an empty text both give an empty view; isNull() tells them apart.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    if (!p)
        return {};
    return QByteArrayView(p, sqlite3_column_bytes(m_stmt, col));
}

QString Stmt::text(int col) const {
    const QByteArrayView bytes = utf8(col);
    // Qt's UTF-8 decoding drops a leading byte-order mark; a stored text keeps every
    // character it has, that one too.
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                        QStringDecoder::Flag::ConvertInitialBom)
            .decode(bytes);
    return QString::fromUtf8(bytes);
}

qint64 Stmt::int64(int col) const {
    // Null reads as 0, and a text as the number it begins with, or 0.
    return sqlite3_column_int64(m_stmt, col);
}

Transaction::Transaction(Db& db, Kind kind) : m_db(db), m_kind(kind) {
    // BEGIN IMMEDIATE takes the write lock now, so a busy file fails here and not halfway through
    // the changes. If this throws, the destructor does not run and nothing is rolled back.
    m_db.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
    if (m_open) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const SqlError&) {
            // The engine already rolled back (for instance after a full disk).
        }
    }
}

void Transaction::commit() {
    if (m_kind == Kind::Write)
        Phase::reach("committing");
    m_db.exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one m_open stays true and the destructor
    // rolls back.
    m_open = false;
    if (m_kind == Kind::Write)
        Phase::reach("committed");
}

qint64 Db::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}
