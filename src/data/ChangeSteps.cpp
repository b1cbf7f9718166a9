#include "ChangeLog.h"

#include "ChangeRecords.h"
#include "Clock.h"
#include "CloseRows.h"
#include "Schema.h"
#include "SessionRun.h"

// Undo and redo: the steps through the change log's records.

namespace {

using namespace ChangeRecords;

const int kValues = valueCount();

// The statements of a step, one set for each direction: undo goes from the values a
// change left (its "now" side) to those it found ("was"), redo the other way.
struct StepSql {
    QByteArray isAsLeft; // whether the entry is now as the side the step starts from
    QByteArray sides;    // whether the entry was there on that side, and on the other
    QByteArray insert;   // puts the entry in the journal with the other side's values
    QByteArray update;   // gives the entry the other side's values
    QByteArray record;   // records the step, from one side to the other
    // The same for a record of a day's close.
    QByteArray closeIsAsLeft, closeRemove, closeInsert;
};
// Made from the names in the schema's description alone: no value goes into the text, each
// is bound (?1, ?2) where the statement runs.
StepSql stepSql(bool undo) {
    const QByteArray from = undo ? "now" : "was", to = undo ? "was" : "now";
    const QByteArray entry = Schema::entryColumns();
    const QByteArray toValues = Schema::logColumns(to);
    StepSql sql;
    sql.isAsLeft = "SELECT CASE WHEN l." + from +
                   "_there THEN EXISTS (SELECT 1 FROM tb_jy j WHERE j.id = l.entry AND " +
                   Schema::holdsSide("j", "l", from) +
                   ") ELSE NOT EXISTS (SELECT 1 FROM tb_jy j WHERE j.id = l.entry) END "
                   "FROM tb_log l WHERE l.seq = ?1";
    sql.sides = "SELECT " + from + "_there, " + to + "_there FROM tb_log WHERE seq = ?1";
    sql.insert = "INSERT INTO tb_jy (id, " + entry + ") SELECT entry, " + toValues +
                 " FROM tb_log WHERE seq = ?1";
    sql.update = "UPDATE tb_jy SET (" + entry + ") = (SELECT " + toValues +
                 " FROM tb_log WHERE seq = ?1) WHERE id = ?2";
    sql.record = "INSERT INTO tb_log (at, op, entry, target, state, was_there, " +
                 Schema::logColumns("was") + ", now_there, " + Schema::logColumns("now") +
                 ", was_close, now_close) SELECT ?2, '" + (undo ? "undo" : "redo") +
                 "', entry, seq, NULL, " + from + "_there, " + Schema::logColumns(from) + ", " +
                 to + "_there, " + toValues + ", " + from + "_close, " + to + "_close" +
                 " FROM tb_log WHERE seq = ?1";
    sql.closeIsAsLeft = "SELECT (SELECT " + CloseRows::asJson("c") +
                        " FROM tb_close c WHERE c.day = " + CloseRows::dayOf("l.") + ") IS l." +
                        from + "_close FROM tb_log l WHERE l.seq = ?1";
    sql.closeRemove = "DELETE FROM tb_close WHERE day = (SELECT " + CloseRows::dayOf() +
                      " FROM tb_log WHERE seq = ?1)";
    sql.closeInsert = "INSERT INTO tb_close (" + CloseRows::columns() + ") SELECT " +
                      CloseRows::fromJson(to + "_close") + " FROM tb_log WHERE seq = ?1 AND " + to +
                      "_close IS NOT NULL";
    return sql;
}
const StepSql kUndoSql = stepSql(true);
const StepSql kRedoSql = stepSql(false);

// The statements of one step, made once for all the records it goes through.
struct StepStatements {
    StepStatements(Db& db, const StepSql& sql)
        : asLeft(db, sql.isAsLeft.constData()), sides(db, sql.sides.constData()),
          remove(db, "DELETE FROM tb_jy WHERE id = ?1"), insert(db, sql.insert.constData()),
          outOfBin(db, "DELETE FROM tb_bin WHERE id = ?1"), update(db, sql.update.constData()),
          record(db, sql.record.constData()),
          state(db, "UPDATE tb_log SET state = ?2 WHERE seq = ?1"),
          read(db, readEntrySql(db).constData()) {}
    Stmt asLeft, sides, remove, insert, outOfBin, update, record, state, read;
};
// Runs a statement once, ready for the next.
void once(Stmt& q) {
    q.step();
    q.reset();
}

// A change that undo would take back, or an undone one that redo would make again.
struct Target {
    qint64 seq = 0;
    QString op;
    qint64 entry = 0;
    JournalEntry shown; // the values that describe it
    qint64 batch = 0;   // the first record of the change of several entries it is part of
    QString closeDay;   // for a change of a day's close, the day
    bool ofClose() const { return op == QLatin1String(kClose) || op == QLatin1String(kReopen); }
};
// The records `where` names (with ?1 bound to `bound`, when it has one), as targets.
std::vector<Target> targets(Db& db, const char* where, std::optional<qint64> bound = {}) {
    const QByteArray sql =
        "SELECT seq, op, entry, now_there, " + Schema::logColumnsIn(db, "now") + ", " +
        Schema::logColumnsIn(db, "was") + ", " + Schema::columnIn(db, "tb_log", "batch") + ", " +
        (Schema::columnIn(db, "tb_log", "now_close") == "NULL" ? QByteArray("NULL")
                                                               : CloseRows::dayOf()) +
        " FROM tb_log " + where;
    Stmt q(db, sql.constData());
    if (bound)
        q.bind(1, *bound);
    std::vector<Target> found;
    while (q.step()) {
        Target t{q.int64(0),
                 q.text(1),
                 q.int64(2),
                 {},
                 q.int64(4 + 2 * kValues),
                 q.text(5 + 2 * kValues)};
        // A delete is told by what was deleted, every other change by what it left.
        t.shown = entryAt(q, q.int64(3) ? 4 : 4 + kValues, t.entry);
        found.push_back(std::move(t));
    }
    return found;
}
// The newest change that undo would take back, or the undone one redo would make again.
std::optional<Target> target(Db& db, ChangeLog::Direction d) {
    std::vector<Target> t =
        targets(db, d == ChangeLog::Direction::Undo ? "WHERE state = 0 ORDER BY seq DESC LIMIT 1"
                                                    : "WHERE state = 1 ORDER BY seq LIMIT 1");
    return t.empty() ? std::nullopt : std::optional<Target>(std::move(t.front()));
}
// The records a step goes through from `t`: it alone, or every record of the change of
// several entries it belongs to, undone newest first and redone oldest first.
std::vector<Target> stepRecords(Db& db, const Target& t, ChangeLog::Direction d) {
    if (t.batch == 0)
        return {t};
    return targets(db,
                   d == ChangeLog::Direction::Undo
                       ? "WHERE batch = ?1 AND state = 0 ORDER BY seq DESC"
                       : "WHERE batch = ?1 AND state = 1 ORDER BY seq",
                   t.batch);
}
// Why a step stops at record `r`, whose entry is no longer as the record left it.
QString stoppedAt(Db& db, const StepSql& sql, const Target& r, const QString& what) {
    // An entry that the record left in the journal and that is gone was taken out by
    // another program, or never there (a file whose log and journal disagree).
    Stmt present(db, "SELECT count(*) FROM tb_jy WHERE id = ?1");
    present.bind(1, r.entry).step();
    Stmt sides(db, sql.sides.constData());
    sides.bind(1, r.seq).step();
    const bool gone = present.int64(0) == 0 && sides.int64(0) != 0;
    // Named by what the list shows of it, not by its number, which the list does not.
    const QString message = gone ? QStringLiteral("无法%1：修改记录中的 %2 不在账目中"
                                                  "（修改记录与账目不符），%1到此为止。")
                                 : QStringLiteral("无法%1：%2 已被别的程序改动过，%1到此为止。");
    return message.arg(what, ChangeLog::named(r.shown));
}
// "付款 卖出 梨 20.00 元", or for a change of several entries "付款 卖出 梨 20.00 元等 3 条记录".
QString described(const Target& t, std::size_t records) {
    const QString one = t.ofClose() ? shownName(t.op) + QStringLiteral(" %1 的日结").arg(t.closeDay)
                                    : ChangeLog::describe(t.op, t.shown);
    return records > 1 ? QStringLiteral("%1等 %2 条记录").arg(one).arg(records) : one;
}
} // namespace

Result<QString> ChangeLog::pending(Direction d) {
    return m_session.run(QStringLiteral("读取修改记录"), [&](Db& db) -> Result<QString> {
        if (!Schema::hasChangeTables(db))
            return QString();
        const std::optional<Target> t = target(db, d);
        return t ? described(*t, stepRecords(db, *t, d).size()) : QString();
    });
}

Result<ChangeLog::Step> ChangeLog::step(Direction d) {
    const bool undo = d == Direction::Undo;
    const QString what = undo ? QStringLiteral("撤销") : QStringLiteral("重做");
    return m_session.write(what, [&](Db& db) -> Result<Step> {
        Step nothing;
        nothing.message =
            undo ? QStringLiteral("没有可撤销的操作") : QStringLiteral("没有可重做的操作");
        if (!Schema::hasChangeTables(db)) // a file of an earlier version, unchanged since
            return nothing;
        Transaction tx(db);
        // A file of an earlier version gets the columns the step writes.
        if (!Schema::isCurrent(db))
            Schema::upgrade(db);
        const std::optional<Target> t = target(db, d);
        if (!t)
            return nothing;
        const StepSql& sql = undo ? kUndoSql : kRedoSql;
        const std::vector<Target> records = stepRecords(db, *t, d);
        const QString at = Clock::nowText();
        Step s;
        // Nothing of the step is written when it stops: the transaction is not committed.
        const auto stop = [&](const QString& why) {
            s = Step{Step::Stopped, why, {}, {}};
            return s;
        };
        StepStatements q(db, sql);
        for (const Target& r : records) {
            if (r.ofClose()) {
                Stmt asLeft(db, sql.closeIsAsLeft.constData());
                if (!asLeft.bind(1, r.seq).step() || asLeft.int64(0) == 0)
                    return stop(QStringLiteral("无法%1：%2 的日结已被别的程序改动过，%1到此为止。")
                                    .arg(what, r.closeDay));
                Stmt(db, sql.closeRemove.constData()).bind(1, r.seq).step();
                Stmt(db, sql.closeInsert.constData()).bind(1, r.seq).step();
                s.days.push_back(QDate::fromString(r.closeDay, QStringLiteral("yyyy-MM-dd")));
            } else {
                const bool left = !(q.asLeft.bind(1, r.seq).step() && q.asLeft.int64(0) == 0);
                q.asLeft.reset();
                if (!left)
                    return stop(stoppedAt(db, sql, r, what));
                q.sides.bind(1, r.seq).step();
                const bool fromThere = q.sides.int64(0) != 0, toThere = q.sides.int64(1) != 0;
                q.sides.reset();
                if (!toThere) {
                    // What leaves the journal by a delete goes into the bin, also when a
                    // redo makes the delete again or an undo takes back a put-back.
                    if (r.op == QLatin1String(undo ? kPutBack : kDelete))
                        keepInBin(db, r.entry, at);
                    once(q.remove.bind(1, r.entry));
                } else if (!fromThere) {
                    once(q.insert.bind(1, r.seq));
                    once(q.outOfBin.bind(1, r.entry));
                } else {
                    once(q.update.bind(1, r.seq).bind(2, r.entry));
                }
                s.entries.push_back({r.entry, fromThere, readEntry(q.read, r.entry)});
            }
            // The undo or redo is a change too, recorded from the values it went between.
            once(q.record.bind(1, r.seq).bind(2, at));
            once(q.state.bind(1, r.seq).bind(2, qint64(undo ? 1 : 0)));
        }
        tx.commit();
        s.outcome = Step::Done;
        s.message = (undo ? QStringLiteral("已撤销：") : QStringLiteral("已重做：")) +
                    described(*t, records.size());
        return s;
    });
}
