#pragma once

#include <QString>

class Db;

// The change log's records as the writes of entries make them, inside the transaction of
// the change itself: a change and its record are stored together or not at all.
namespace ChangeRecords {

// What a record says was done, as stored in tb_log.op.
inline constexpr const char* kAdd = "add";
inline constexpr const char* kEdit = "edit";
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kPutBack = "putback";
inline constexpr const char* kUndo = "undo";
inline constexpr const char* kRedo = "redo";

// The id a new entry gets: beyond every id that the journal, the bin and the log know,
// so an entry put back or brought back by undo never meets a newer one under its id.
// The first change to a file of an earlier version makes the log and the bin, in the
// change's own transaction.
qint64 nextId(Db& db);

// A user's change to entry `id` begins: what was undone can no longer be redone, and a
// new record takes the entry's values as they are now. Returns the record's number.
qint64 begin(Db& db, const char* op, qint64 id, const QString& at);
// The change is made: the record takes the entry's values after it.
void finish(Db& db, qint64 seq);

// Keeps entry `id` in the bin as it is now, deleted at `at`.
void keepInBin(Db& db, qint64 id, const QString& at);

} // namespace ChangeRecords
