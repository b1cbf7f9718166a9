/*
 * Lists, counts, restores and clears the bin of deleted entries, and reads, measures and trims the
 * change records. Work on the file runs as a lambda handed to the session, through run() for
 * reading and write() for changing. Except in putBack(), a file without the change tables gives an
 * empty result or is left as it is. The bin is read in two stages: binPage() lists numbers and
 * deletion times, then binEntries() fetches the values for chosen numbers.
 */
#include "ChangeLog.h"

#include "ChangeRecords.h"
#include "Clock.h"
#include "EntryRows.h"
#include "Schema.h"
#include "SessionRun.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

using namespace ChangeRecords;

namespace {
// How many value columns one side of a log record has; history() works out its column positions
// from it.
const int kValues = valueCount();
} // namespace

// All values go into a single arg() call, so an item name that itself contains "%4" stays as it
// is.
QString ChangeLog::named(const JournalEntry& e) {
    return QStringLiteral("%1 %2 %3 %4 元").arg(e.time.left(10), e.kind, e.item, e.amount);
}

QString ChangeLog::describe(const QString& op, const JournalEntry& e) {
    return QStringLiteral("%1 %2 %3 %4 元").arg(shownName(op), e.kind, e.item, e.amount);
}

// A negative LIMIT means no limit in SQLite, so this lists the whole bin.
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
        // If the last entry listed was number 7, deleted at 10:00:05, the pair comparison goes on
        // with number 6 of that same second and then with earlier times. Comparing the time alone
        // would lose the rest of that second.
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
            // Bin::deletedAt() finds a stamp by position alone: row 2 starts at byte 38. One stamp
            // of another length would shift every row after it.
            b.deleted.append(at.data(), std::min(at.size(), kStampBytes));
            if (at.size() < kStampBytes)
                b.deleted.append(kStampBytes - at.size(), ' ');
            // Kept at its full stored length, unlike the padded copy above, because the next page
            // compares it with the column itself.
            b.lastDeleted.resize(at.size()); // the room of the one before, no new block
            std::memcpy(b.lastDeleted.data(), at.data(), size_t(at.size()));
        }
        // An empty page has no last entry. Handed back as `before`, it counts as no page at all,
        // and reading starts from `skip` again.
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
        // One read transaction around the loop lets all the entries come from the same state of
        // the file, even if another program writes meanwhile.
        Transaction read(db, Transaction::Kind::Read);
        for (const qint64 id : ids) {
            // A missing entry still gets a row, with its number and empty values, so that row i of
            // the result belongs to ids[i].
            const bool there = q && q->bind(1, id).step();
            const QByteArrayView none[Journal::FieldCount];
            if (!(there ? EntryRows::append(*q, 0, id, entries) : entries.append(id, none)))
                return Error{QStringLiteral("读取回收站失败：记录太多，内存放不下")};
            // SQLite takes new bindings only on a statement that has been reset.
            if (q)
                q->reset();
        }
        read.commit();
        return entries;
    });
}

// All or nothing: an error on any number returns before the commit, so entries already moved by
// this call go back to the bin as well. A number given twice fails the second time, because the
// first pass has put it in the journal.
Result<QList<JournalEntry>> ChangeLog::putBack(const QList<qint64>& ids) {
    return m_session.write(QStringLiteral("恢复记录"), [&](Db& db) -> Result<QList<JournalEntry>> {
        Transaction tx(db);
        QList<JournalEntry> back;
        const QString at = Clock::nowText();
        for (const qint64 id : ids) {
            if (readEntry(db, id))
                return Error{QStringLiteral("恢复记录失败：第 %1 号记录已被别的记录占用").arg(id)};
            const qint64 seq = begin(db, kPutBack, id, at);
            // The same column list names the target and the source, so each value lands in its own
            // column whatever their order.
            static const QByteArray sql = "INSERT INTO tb_jy (id, " + Schema::entryColumns() +
                                          ") SELECT id, " + Schema::entryColumns() +
                                          " FROM tb_bin WHERE id = ?1";
            Stmt add(db, sql.constData());
            add.bind(1, id).step();
            // Has to be asked before the DELETE below, which sets the count anew. Zero means the
            // SELECT found no such entry in the bin.
            if (db.changes() == 0)
                return Error{QStringLiteral("恢复记录失败：第 %1 号记录已不在回收站中").arg(id)};
            Stmt out(db, "DELETE FROM tb_bin WHERE id = ?1");
            out.bind(1, id).step();
            finish(db, seq);
            // Read again to return the values as stored; the insert above succeeded in this
            // transaction, so there is an entry to dereference.
            back.append(*readEntry(db, id));
        }
        tx.commit();
        return back;
    });
}

// The change records stay. Undoing a delete still works afterwards, since step() takes the values
// from tb_log, but putBack() no longer finds these entries.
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
        // An undo or redo is recorded without a source of its own, so the source of the change it
        // targets stands in. A file without the column yields the text NULL here, which goes into
        // the query as a literal.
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
            // Columns, with n for kValues: 0 to 3 are time, operation, target's operation and
            // now_there; the new values start at 4; was_there is at 4 + n; the old values start at
            // 5 + n; the source is at 5 + 2n. Only the first record can add the "原来" version, and
            // only if the entry existed before it.
            if (versions.isEmpty() && q.int64(4 + kValues) != 0)
                versions.append(
                    {QString(), QStringLiteral("原来"), true, entryAt(q, 5 + kValues, id)});
            Version v;
            v.at = q.text(0);
            v.action = shownName(q.text(1));
            // Only an undo or redo has a target, whose name is appended: "撤销" and "修改" make
            // "撤销修改".
            if (!q.isNull(2))
                v.action += shownName(q.text(2));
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
        // The cast makes length() count bytes instead of characters: "面粉" is 6 in a UTF-8 file,
        // not 2. Each piece ends in " + ", which the "0" in the query closes.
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
        // Stamps compare as text in time order. For 2026-03-01, "2026-02-28 23:59:59" goes and
        // "2026-03-01 00:00:00" stays. The bin is not touched.
        Stmt q(db, "DELETE FROM tb_log WHERE at < ?1");
        q.bind(1, day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")).step();
        return db.changes();
    });
}
