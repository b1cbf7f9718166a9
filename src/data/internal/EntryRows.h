#pragma once

#include "Journal.h"

#include <QByteArray>

class Db;
class Stmt;

namespace EntryRows {

// The columns of an entry's values for reading from the journal or the bin (`table`) of a
// file that may be of an earlier version; without `measures`, only those of the list.
QByteArray columns(Db& db, const char* table, bool measures);

// Adds the entry `id` to `into` with its values from column `first` of `q` on, in the order
// of Schema::entryValues() (up to the remark only, without `measures`); false (and nothing
// added) when they no longer fit.
bool append(const Stmt& q, int first, qint64 id, Journal& into, bool measures = true);

} // namespace EntryRows
