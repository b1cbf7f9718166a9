#pragma once

#include "Journal.h"

class Stmt;

namespace EntryRows {

// Adds the entry `id` to `into` with its values from column `first` of `q` on, in the order
// of Schema::entryValues(); false (and nothing added) when they no longer fit.
bool append(const Stmt& q, int first, qint64 id, Journal& into);

} // namespace EntryRows
