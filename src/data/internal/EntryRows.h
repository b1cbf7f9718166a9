#pragma once

#include "Journal.h"

#include <QByteArray>

class Db;
class Stmt;

namespace EntryRows {

// Which of an entry's extra values a reading takes: those a journal may hold at all.
struct Parts {
    bool measures = true; // quantity, unit and price
    bool credit = true;   // counterparty, credit and payments
};
// The parts the journal of the file may hold (Schema::mayHoldMeasures, mayHoldCredit).
Parts partsIn(Db& db);

// The columns of an entry's values for reading from the journal or the bin (`table`) of a
// file that may be of an earlier version: those of the list, without the parts left out.
QByteArray columns(Db& db, const char* table, Parts parts = {});

// Adds the entry `id` to `into` with its values from column `first` of `q` on, as
// columns() gave them for `parts`; false (and nothing added) when they no longer fit.
bool append(const Stmt& q, int first, qint64 id, Journal& into, Parts parts = {});

} // namespace EntryRows
