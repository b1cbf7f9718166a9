/*
 * Turns SQLite result codes into user-facing text and into decisions about the key, the file and
 * the connection. All of it works on the primary code, the low byte, so extended codes fall in
 * with their family: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
 */
#include "EngineError.h"

#include "Sqlite.h"

#include <sqlcipher/sqlite3.h>

namespace EngineError {

QString describe(const SqlError& e) {
    QString why;
    switch (e.code() & 0xff) {
    case SQLITE_NOTADB:
        why = QStringLiteral("数据库密码不符，或者它不是本软件的数据文件");
        break;
    case SQLITE_CORRUPT:
        why = QStringLiteral("数据文件已损坏");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        why = QStringLiteral("数据文件正被其他程序使用");
        break;
    case SQLITE_READONLY:
        why = QStringLiteral("数据文件是只读的");
        break;
    case SQLITE_FULL:
        why = QStringLiteral("磁盘空间已满");
        break;
    case SQLITE_CANTOPEN:
        why = QStringLiteral("无法打开数据文件");
        break;
    case SQLITE_IOERR:
        why = QStringLiteral("读写数据文件出错");
        break;
    default:
        // A code without wording of its own shows the engine's text alone, with no brackets.
        return e.detail();
    }
    return QStringLiteral("%1（%2）").arg(why, e.detail());
}

bool isWrongKey(const SqlError& e) {
    return (e.code() & 0xff) == SQLITE_NOTADB;
}

bool isDamage(const SqlError& e) {
    return (e.code() & 0xff) == SQLITE_CORRUPT;
}

// Busy, locked, read-only and full failures return false.
bool dropsConnection(const SqlError& e) {
    switch (e.code() & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return false;
    }
}

} // namespace EngineError
