#pragma once

#include "Journal.h"
#include "JournalEntry.h"
#include "Result.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <vector>

class DataSession;

// The data file's record of every change made to the journal here (adds, edits, deletes,
// entries put back from the bin, and undo and redo themselves), with what each entry was
// before and after, and the bin of deleted entries. Every change and its record are
// written in one transaction. Undo takes back the newest change not yet undone, redo makes
// the newest undone one again, until a new change is made; both survive a restart, a
// backup and a restore. An entry that another program changed since is never undone or
// redone over: the step stops there and says so. A change made to several entries at once
// is undone and redone as one step.
class ChangeLog {
public:
    explicit ChangeLog(DataSession& session) : m_session(session) {}

    enum class Direction { Undo, Redo };
    // What one undo or redo did.
    struct Step {
        enum Outcome {
            Done,    // the change was undone or redone
            Nothing, // there was nothing to undo or redo
            Stopped  // the entry is no longer as the change left it; nothing was written
        } outcome = Nothing;
        // For the status bar: "已撤销：删除 买入 面粉 12.50 元", "没有可撤销的操作", or why
        // it stopped.
        QString message;
        // The entries it changed, in the order it changed them: one, or all those that one
        // change of several entries at once went over.
        struct Changed {
            qint64 id = 0;
            bool wasThere = false;             // before the step
            std::optional<JournalEntry> entry; // as it is now, when it is in the journal
        };
        std::vector<Changed> entries;
        std::vector<QDate> days; // the days whose close it saved, opened or took back
    };
    Result<Step> undo() { return step(Direction::Undo); }
    Result<Step> redo() { return step(Direction::Redo); }
    Result<Step> step(Direction direction);
    // What an undo or a redo would take back or make again ("删除 买入 面粉 12.50 元"),
    // or an empty text when there is nothing to.
    Result<QString> pending(Direction direction);

    // The bin: the numbers of the deleted entries and when each was deleted, the newest
    // deletion first (the same second: the higher number first). This much is read from
    // the index of deletion times alone, which holds a fraction of the rows' bytes; the
    // values come with binEntries(), for the rows a window shows.
    struct Bin {
        std::vector<qint64> ids; // as listed
        QByteArray deleted;      // per entry, when it was deleted: 19 bytes each
        // Where the last entry listed lies in the bin's order (its deletion time as stored,
        // and its number), for the page after it; an empty time before any.
        QByteArray lastDeleted;
        qint64 lastId = 0;
        qsizetype size() const { return qsizetype(ids.size()); }
        qint64 id(qsizetype row) const { return ids[size_t(row)]; }
        QString deletedAt(qsizetype row) const {
            return QString::fromLatin1(deleted.mid(row * kStampBytes, kStampBytes));
        }
    };
    static constexpr qsizetype kStampBytes = 19;
    Result<Bin> bin();
    // `limit` entries of the bin in that order: those after the last one of `before`, or
    // when it lists none, those from the `skip`-th on. A large bin is read a page at a
    // time; the page after a page read is found in the index at once, any other by
    // counting down to it.
    Result<Bin> binPage(const Bin& before, qsizetype limit, qsizetype skip = 0);
    // How many entries the bin holds, read from the index alone.
    Result<qint64> binCount();
    // The values of these entries of the bin, in this order. One that is no longer there
    // (another program put it back or emptied the bin meanwhile) has empty values.
    Result<Journal> binEntries(std::span<const qint64> ids);
    // Puts the entries back into the journal with their own numbers and values, each a
    // change that undo takes back. Returns them as now stored; one whose number another
    // entry took meanwhile stays in the bin, and the error names it.
    Result<QList<JournalEntry>> putBack(const QList<qint64>& ids);
    Status emptyBin();

    // The history of one entry: its values after each change, oldest first; the values it
    // had before the first recorded change come first when that change was not its add.
    struct Version {
        QString at;     // when; empty for the values before the first recorded change
        QString action; // "添加", "修改", "删除", "恢复", "撤销修改" ...
        bool there = true;
        JournalEntry entry; // its values then, when it was in the journal
    };
    Result<QList<Version>> history(qint64 id);

    struct Size {
        qint64 changes = 0;
        qint64 bytes = 0; // the recorded values and times
        qint64 binEntries = 0;
        QString oldest; // the time of the oldest record, empty when none
    };
    Result<Size> size();
    // Forgets the records made before midnight of `day`; they can no longer be undone.
    // Returns how many went.
    Result<qint64> clearBefore(const QDate& day);

    // "删除 买入 面粉 12.50 元"
    static QString describe(const QString& op, const JournalEntry& e);
    // An entry as the user sees it: "2026-12-13 买入 面粉 12.50 元".
    static QString named(const JournalEntry& e);

private:
    DataSession& m_session;
};
