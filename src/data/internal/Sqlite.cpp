#include "Sqlite.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

#include <algorithm>
#include <atomic>

SqlError::SqlError(int code, const QString& detail)
    : std::runtime_error(detail.toStdString()), m_code(code) {}

namespace {
std::atomic<int> busyTimeout{2000};

[[noreturn]] void fail(sqlite3* db, int rc) {
    throw SqlError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db))
                          : QString::fromUtf8(sqlite3_errstr(rc)));
}
} // namespace

std::unique_ptr<Db> Db::open(const QString& path, const QByteArray& key, int flags) {
    sqlite3* raw = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &raw, flags, nullptr);
    std::unique_ptr<Db> db(new Db(raw));
    if (rc != SQLITE_OK)
        fail(raw, rc);
    sqlite3_extended_result_codes(raw, 1);
    // A second program reading the file at the same moment should make us wait, not fail.
    sqlite3_busy_timeout(raw, busyTimeout.load());
    rc = sqlite3_key(raw, key.constData(), int(key.size()));
    if (rc != SQLITE_OK)
        fail(raw, rc);
    return db;
}

std::unique_ptr<Db> Db::openExisting(const QString& path, const QByteArray& key) {
    return open(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

std::unique_ptr<Db> Db::create(const QString& path, const QByteArray& key) {
    if (QFile::exists(path))
        throw SqlError(SQLITE_CANTOPEN, QStringLiteral("file exists: %1").arg(path));
    return open(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

void Db::setBusyTimeoutMs(int ms) {
    busyTimeout = ms;
}

int Db::busyTimeoutMs() {
    return busyTimeout.load();
}

Db::~Db() {
    sqlite3_close_v2(m_db);
}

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
        const int n = int(std::min<sqlite3_int64>(buffer.size(), size - at));
        rc = file->pMethods->xRead(file, buffer.data(), n, at);
        if (rc != SQLITE_OK)
            throw SqlError(rc, QStringLiteral("读取数据文件失败"));
        if (!sink(QByteArrayView(buffer.constData(), n)))
            return false;
        at += n;
    }
    return true;
}

bool Db::readOnly() const {
    return sqlite3_db_readonly(m_db, "main") == 1;
}

qint64 Db::changes() const {
    return sqlite3_changes(m_db);
}

Stmt::Stmt(Db& db, const char* sql) : m_db(db) {
    int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(db.handle(), rc);
}

Stmt::~Stmt() {
    sqlite3_finalize(m_stmt);
}

Stmt& Stmt::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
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

bool Stmt::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db.handle(), rc);
}

void Stmt::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Stmt::isNull(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

QByteArrayView Stmt::utf8(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    if (!p)
        return {};
    return QByteArrayView(p, sqlite3_column_bytes(m_stmt, col));
}

QString Stmt::text(int col) const {
    return QString::fromUtf8(utf8(col));
}

qint64 Stmt::int64(int col) const {
    return sqlite3_column_int64(m_stmt, col);
}

Transaction::Transaction(Db& db) : m_db(db) {
    m_db.exec("BEGIN IMMEDIATE");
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
    m_db.exec("COMMIT");
    m_open = false;
}
