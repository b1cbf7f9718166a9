#pragma once

#include "JournalEntry.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class Db;
class Stmt;

// The change log's records as the writes of entries make them, inside the transaction of
// the change itself: a change and its record are stored together or not at all.
namespace ChangeRecords {

// What a record says was done, as stored in tb_log.op, and as the history names it.
struct Operation {
    const char* stored;
    const char* shown;
};
inline constexpr Operation kOperations[] = {
    {"add", "添加"},        {"edit", "修改"},  {"delete", "删除"}, {"putback", "恢复"},
    {"undo", "撤销"},       {"redo", "重做"},  {"pay", "付款"},    {"close", "结账"},
    {"reopen", "重新打开"}, {"import", "导入"}};
inline constexpr const char* kAdd = kOperations[0].stored;
inline constexpr const char* kEdit = kOperations[1].stored;
inline constexpr const char* kDelete = kOperations[2].stored;
inline constexpr const char* kPutBack = kOperations[3].stored;
inline constexpr const char* kUndo = kOperations[4].stored;
inline constexpr const char* kRedo = kOperations[5].stored;
inline constexpr const char* kPay = kOperations[6].stored;
// A day's close saved, and opened again: records of no entry (CloseRows).
inline constexpr const char* kClose = kOperations[7].stored;
inline constexpr const char* kReopen = kOperations[8].stored;
// Entries added from a bill, each record with the bill's file name as its source.
inline constexpr const char* kImport = kOperations[9].stored;

// The operation stored as `op`, or null when the program never writes it.
const Operation* operation(QByteArrayView op);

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

// The records of one change made to several entries at once, which undo and redo take as
// one step: each record begun through it is marked with the number of the first.
class Batch {
public:
    // `source`: where the change came from, as the history names it (a bill's file name).
    explicit Batch(QString source = QString());
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    qint64 begin(Db& db, const char* op, qint64 id, const QString& at);
    // As finish() above, for a record this batch began.
    void finish(qint64 seq);

private:
    QString m_source;
    qint64 m_first = 0;
    std::unique_ptr<Stmt> m_add, m_finish, m_mark;
};

// Keeps entry `id` in the bin as it is now, deleted at `at`.
void keepInBin(Db& db, qint64 id, const QString& at);

// How the history and the status bar name the operation stored as `op`.
QString shownName(const QString& op);

// The number of an entry's values (Schema::entryValues()), and the values from column
// `first` on of a row that holds them in that order, with its id.
int valueCount();
JournalEntry entryAt(Stmt& q, int first, qint64 id);
// The statement that reads an entry's values, of the file as it is now, and the values of
// entry `id` read through it (or made for it); none when the entry is not in the journal.
QByteArray readEntrySql(Db& db);
std::optional<JournalEntry> readEntry(Stmt& q, qint64 id);
std::optional<JournalEntry> readEntry(Db& db, qint64 id);

} // namespace ChangeRecords
