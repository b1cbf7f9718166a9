#include "ChangeLog.h"

#include "ChangeRecords.h"
#include "Clock.h"
#include "CloseRows.h"
#include "EntryRows.h"
#include "Schema.h"
#include "SessionRun.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace ChangeRecords;

QString actionName(const QString& op) {
    const Operation* o = operation(op.toUtf8());
    return o ? QString::fromUtf8(o->shown) : op;
}

// The values of an entry from columns `first` on (in the order of Schema::entryValues()),
// with its id.
JournalEntry entryAt(Stmt& q, int first, qint64 id) {
    return {id,
            q.text(first),
            q.text(first + 1),
            q.text(first + 2),
            q.text(first + 3),
            q.text(first + 4),
            q.text(first + 5),
            q.text(first + 6),
            q.text(first + 7),
            q.text(first + 8),
            q.text(first + 9),
            q.text(first + 10)};
}
const int kValues = int(Schema::entryValues().size());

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

// The statement that reads an entry's values, of the file as it is now.
QByteArray readEntrySql(Db& db) {
    return "SELECT " + Schema::entryColumnsIn(db, "tb_jy") + " FROM tb_jy WHERE id = ?1";
}
std::optional<JournalEntry> readEntry(Stmt& q, qint64 id) {
    const bool there = q.bind(1, id).step();
    std::optional<JournalEntry> e = there ? std::optional(entryAt(q, 0, id)) : std::nullopt;
    q.reset();
    return e;
}
std::optional<JournalEntry> readEntry(Db& db, qint64 id) {
    Stmt q(db, readEntrySql(db).constData());
    return readEntry(q, id);
}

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
    const QString one = t.ofClose()
                            ? actionName(t.op) + QStringLiteral(" %1 的日结").arg(t.closeDay)
                            : ChangeLog::describe(t.op, t.shown);
    return records > 1 ? QStringLiteral("%1等 %2 条记录").arg(one).arg(records) : one;
}
} // namespace

QString ChangeLog::named(const JournalEntry& e) {
    return QStringLiteral("%1 %2 %3 %4 元").arg(e.time.left(10), e.kind, e.item, e.amount);
}

QString ChangeLog::describe(const QString& op, const JournalEntry& e) {
    return QStringLiteral("%1 %2 %3 %4 元").arg(actionName(op), e.kind, e.item, e.amount);
}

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

Result<ChangeLog::Bin> ChangeLog::bin() {
    return binPage(Bin(), -1, 0);
}

Result<ChangeLog::Bin> ChangeLog::binPage(const Bin& before, qsizetype limit, qsizetype skip) {
    return m_session.run(QStringLiteral("读取回收站"), [&](Db& db) -> Result<Bin> {
        Bin b;
        if (!Schema::hasChangeTables(db))
            return b;
        // Down the index of deletion times, which holds the number beside each time: the
        // rows themselves stay unread. A file whose bin has no index yet is sorted here.
        // Every deletion time is there (the column takes no Null), so the page after an
        // entry is what comes below its time and number.
        const bool after = !before.ids.empty();
        Stmt q(db, after ? "SELECT id, deleted FROM tb_bin WHERE (deleted, id) < (?1, ?2) "
                           "ORDER BY deleted DESC, id DESC LIMIT ?3"
                         : "SELECT id, deleted FROM tb_bin ORDER BY deleted DESC, id DESC "
                           "LIMIT ?3 OFFSET ?4");
        if (after)
            q.bind(1, QString::fromUtf8(before.lastDeleted)).bind(2, before.lastId);
        else
            q.bind(4, qint64(skip));
        q.bind(3, qint64(limit));
        while (q.step()) {
            b.ids.push_back(q.int64(0));
            // Each stamp takes its 19 bytes, cut or filled with spaces.
            const QByteArrayView at = q.utf8(1);
            b.deleted.append(at.data(), std::min(at.size(), kStampBytes));
            if (at.size() < kStampBytes)
                b.deleted.append(kStampBytes - at.size(), ' ');
            b.lastDeleted.resize(at.size()); // the room of the one before, no new block
            std::memcpy(b.lastDeleted.data(), at.data(), size_t(at.size()));
        }
        if (!b.ids.empty())
            b.lastId = b.ids.back();
        return b;
    });
}

Result<qint64> ChangeLog::binCount() {
    return m_session.run(QStringLiteral("读取回收站"), [&](Db& db) -> Result<qint64> {
        if (!Schema::hasChangeTables(db))
            return qint64(0);
        Stmt q(db, "SELECT count(*) FROM tb_bin");
        q.step();
        return q.int64(0);
    });
}

Result<Journal> ChangeLog::binEntries(std::span<const qint64> ids) {
    return m_session.run(QStringLiteral("读取回收站"), [&](Db& db) -> Result<Journal> {
        Journal entries;
        entries.reserve(qsizetype(ids.size()));
        // A file of an earlier version, unchanged since, has no bin to read from.
        std::unique_ptr<Stmt> q;
        if (Schema::hasChangeTables(db)) {
            const QByteArray sql =
                "SELECT " + Schema::entryColumnsIn(db, "tb_bin") + " FROM tb_bin WHERE id = ?1";
            q = std::make_unique<Stmt>(db, sql.constData());
        }
        Transaction read(db, Transaction::Kind::Read);
        for (const qint64 id : ids) {
            const bool there = q && q->bind(1, id).step();
            const QByteArrayView none[Journal::FieldCount];
            if (!(there ? EntryRows::append(*q, 0, id, entries) : entries.append(id, none)))
                return Error{QStringLiteral("读取回收站失败：记录太多，内存放不下")};
            if (q)
                q->reset();
        }
        read.commit();
        return entries;
    });
}

Result<QList<JournalEntry>> ChangeLog::putBack(const QList<qint64>& ids) {
    return m_session.write(QStringLiteral("恢复记录"), [&](Db& db) -> Result<QList<JournalEntry>> {
        Transaction tx(db);
        QList<JournalEntry> back;
        const QString at = Clock::nowText();
        for (const qint64 id : ids) {
            if (readEntry(db, id))
                return Error{QStringLiteral("恢复记录失败：第 %1 号记录已被别的记录占用").arg(id)};
            const qint64 seq = begin(db, kPutBack, id, at);
            static const QByteArray sql = "INSERT INTO tb_jy (id, " + Schema::entryColumns() +
                                          ") SELECT id, " + Schema::entryColumns() +
                                          " FROM tb_bin WHERE id = ?1";
            Stmt add(db, sql.constData());
            add.bind(1, id).step();
            if (db.changes() == 0)
                return Error{QStringLiteral("恢复记录失败：第 %1 号记录已不在回收站中").arg(id)};
            Stmt out(db, "DELETE FROM tb_bin WHERE id = ?1");
            out.bind(1, id).step();
            finish(db, seq);
            back.append(*readEntry(db, id));
        }
        tx.commit();
        return back;
    });
}

Status ChangeLog::emptyBin() {
    return m_session.write(QStringLiteral("清空回收站"), [&](Db& db) {
        if (Schema::hasChangeTables(db))
            db.exec("DELETE FROM tb_bin");
        return Done{};
    });
}

Result<QList<ChangeLog::Version>> ChangeLog::history(qint64 id) {
    return m_session.run(QStringLiteral("读取修改记录"), [&](Db& db) -> Result<QList<Version>> {
        QList<Version> versions;
        if (!Schema::hasChangeTables(db))
            return versions;
        const QByteArray source = Schema::columnIn(db, "tb_log", "source");
        const QByteArray sql = "SELECT l.at, l.op, t.op, l.now_there, " +
                               Schema::logColumnsIn(db, "now", "l.") + ", l.was_there, " +
                               Schema::logColumnsIn(db, "was", "l.") + ", " +
                               (source == "NULL" ? source : "coalesce(l.source, t.source)") +
                               " FROM tb_log l LEFT JOIN tb_log t ON t.seq = l.target "
                               "WHERE l.entry = ?1 ORDER BY l.seq";
        Stmt q(db, sql.constData());
        q.bind(1, id);
        while (q.step()) {
            if (versions.isEmpty() && q.int64(4 + kValues) != 0)
                versions.append(
                    {QString(), QStringLiteral("原来"), true, entryAt(q, 5 + kValues, id)});
            Version v;
            v.at = q.text(0);
            v.action = actionName(q.text(1));
            if (!q.isNull(2))
                v.action += actionName(q.text(2));
            if (!q.isNull(5 + 2 * kValues))
                v.action += QStringLiteral(" ") + q.text(5 + 2 * kValues);
            v.there = q.int64(3) != 0;
            if (v.there)
                v.entry = entryAt(q, 4, id);
            versions.append(v);
        }
        return versions;
    });
}

Result<ChangeLog::Size> ChangeLog::size() {
    return m_session.run(QStringLiteral("读取修改记录"), [&](Db& db) -> Result<Size> {
        Size s;
        if (!Schema::hasChangeTables(db))
            return s;
        // The bytes of every value recorded, and a few for the numbers of each record.
        QByteArray lengths;
        for (const char* side : {"was", "now"})
            for (const QByteArray& column : (Schema::logColumnsIn(db, side)).split(','))
                lengths += "coalesce(length(CAST(" + column.trimmed() + " AS BLOB)), 0) + ";
        const QByteArray sql = "SELECT count(*), coalesce(sum(32 + length(CAST(at AS BLOB)) + " +
                               lengths + "0), 0), coalesce(min(at), '') FROM tb_log";
        Stmt log(db, sql.constData());
        log.step();
        s.changes = log.int64(0);
        s.bytes = log.int64(1);
        s.oldest = log.text(2);
        Stmt bin(db, "SELECT count(*) FROM tb_bin");
        bin.step();
        s.binEntries = bin.int64(0);
        return s;
    });
}

Result<qint64> ChangeLog::clearBefore(const QDate& day) {
    return m_session.write(QStringLiteral("清除修改记录"), [&](Db& db) -> Result<qint64> {
        if (!Schema::hasChangeTables(db))
            return qint64(0);
        Stmt q(db, "DELETE FROM tb_log WHERE at < ?1");
        q.bind(1, day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")).step();
        return db.changes();
    });
}
