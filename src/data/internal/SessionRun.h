#pragma once

// The stores' one way into the engine: DataSession::run and write, beside the engine
// they wrap.

#include "DataSession.h"
#include "EngineError.h"
#include "FileCopy.h"
#include "Sqlite.h"

#include <new>

// Changes with every commit that another connection makes to the file.
inline qint64 dataVersion(Db& db) {
    Stmt q(db, "PRAGMA data_version");
    q.step();
    return q.int64(0);
}

template <class F> DataSession::RunResult<F> DataSession::run(const QString& what, F&& f) {
    // A file renamed over ours by another program is the data file from now on; the old
    // connection would only report it read-only.
    if (m_db && FileCopy::fileId(m_path) != m_fileId)
        close();
    if (Status s = ConnectData(); !s)
        return Error{s.error()};
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(m_depth);
    try {
        return f(*m_db);
    } catch (const SqlError& e) {
        const QString message = QStringLiteral("%1失败：%2").arg(what, EngineError::describe(e));
        if (EngineError::isDamage(e))
            m_damaged = true;
        if (EngineError::dropsConnection(e))
            close();
        return Error{message};
    } catch (const std::bad_alloc&) {
        return Error{QStringLiteral("%1失败：内存不足").arg(what)};
    }
}

template <class F> DataSession::RunResult<F> DataSession::write(const QString& what, F&& f) {
    if (Status s = refuseIfDamaged(what); !s)
        return Error{s.error()};
    // Connecting may find what refuses writes (a schema another program added to).
    return run(what, [&](Db& db) -> RunResult<F> {
        if (Status s = refuseIfDamaged(what); !s)
            return Error{s.error()};
        if (Status s = refuseIfReadOnly(what); !s)
            return Error{s.error()};
        ++m_writes; // a failed write may have changed nothing; a copy too many does no harm
        return f(db);
    });
}
