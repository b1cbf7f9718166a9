#pragma once

#include <QString>

class SqlError;

// How an engine failure reads to the user.
namespace EngineError {

// The cause in words ("数据文件是只读的（…）"), with the engine's own text after it.
QString describe(const SqlError& e);

// Whether the failure says the key does not open the file (or it is no database at all:
// the two look the same).
bool isWrongKey(const SqlError& e);

// Whether the failure says the file itself is damaged.
bool isDamage(const SqlError& e);

// Whether the connection is no longer to be trusted after this failure.
bool dropsConnection(const SqlError& e);

} // namespace EngineError
