#pragma once

// Store's one way into the engine, shared by the files that implement Store.

#include "EngineError.h"
#include "Sqlite.h"
#include "Store.h"

#include <new>

template <class F> Store::RunResult<F> Store::run(const QString& what, F&& f) {
    if (Status s = ConnectData(); !s)
        return Error{s.error()};
    try {
        return f(*m_db);
    } catch (const SqlError& e) {
        const QString message = QStringLiteral("%1失败：%2").arg(what, EngineError::describe(e));
        if (EngineError::dropsConnection(e))
            close();
        return Error{message};
    } catch (const std::bad_alloc&) {
        return Error{QStringLiteral("%1失败：内存不足").arg(what)};
    }
}
