/*
 * Keeps the daily closes in tb_close, one row per day, and answers questions about them. The
 * reading methods give an empty or false answer when the file has no such table. save() and
 * reopen() each put the change to the row and its record in the change log, from
 * CloseRows::begin() to CloseRows::finish(), into one transaction, so neither is stored without
 * the other. Reopening keeps the row and stamps it; saving the day again replaces the row and
 * clears the stamp.
 */
#include "CloseStore.h"

#include "ChangeRecords.h"
#include "Clock.h"
#include "CloseRows.h"
#include "Schema.h"
#include "SessionRun.h"

namespace {

using DayClose::Close;

// Zero-padded with the year first, so days compare as text in date order; the range and "before"
// queries below rely on that.
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// The close's values in the order closeAt() reads them and save() binds them: the
// columns the change log keeps.
const QByteArray kColumns = CloseRows::columns();

// Keeps a stored 0 apart from no value at all, which a plain number could not.
std::optional<qint64> optionalAt(const Stmt& q, int col) {
    return q.isNull(col) ? std::nullopt : std::optional<qint64>(q.int64(col));
}

// Reads by position, so the query must select kColumns and stand on a row. Positions here count
// from 0, while the bindings in save() count from 1: `counted` is column 11 here and ?12 there.
Close closeAt(const Stmt& q) {
    Close c;
    DayClose::Figures& f = c.figures;
    f.day = QDate::fromString(q.text(0), kDayFormat);
    f.entries = q.int64(1);
    f.bought = q.int64(2);
    f.sold = q.int64(3);
    f.creditBought = q.int64(4);
    f.creditSold = q.int64(5);
    f.unpaidBought = q.int64(6);
    f.unpaidSold = q.int64(7);
    f.received = q.int64(8);
    f.paidOut = q.int64(9);
    c.opening = optionalAt(q, 10);
    c.counted = optionalAt(q, 11);
    c.note = q.text(12);
    c.saved = q.text(13);
    c.reopened = q.text(14);
    return c;
}

// Also returns a close that was reopened; the caller tells by its `reopened` time.
std::optional<Close> readClose(Db& db, const QString& day) {
    const QByteArray sql = "SELECT " + kColumns + " FROM tb_close WHERE day = ?1";
    Stmt q(db, sql.constData());
    if (!q.bind(1, day).step())
        return std::nullopt;
    return closeAt(q);
}

void bindOptional(Stmt& q, int index, const std::optional<qint64>& v) {
    if (v)
        q.bind(index, *v);
    else
        q.bindNull(index);
}

} // namespace

Result<std::optional<Close>> CloseStore::close(const QDate& day) {
    return m_session.run(QStringLiteral("读取日结"), [&](Db& db) -> Result<std::optional<Close>> {
        if (!Schema::hasCloseTable(db))
            return std::optional<Close>();
        return readClose(db, day.toString(kDayFormat));
    });
}

Result<QList<Close>> CloseStore::month(const QDate& day) {
    return m_session.run(QStringLiteral("读取日结"), [&](Db& db) -> Result<QList<Close>> {
        QList<Close> out;
        if (!Schema::hasCloseTable(db))
            return out;
        const QByteArray sql =
            "SELECT " + kColumns + " FROM tb_close WHERE day BETWEEN ?1 AND ?2 ORDER BY day";
        Stmt q(db, sql.constData());
        // Any day of the month will do: 2026-02-14 gives 2026-02-01, and 27 days on, 2026-02-28.
        // Both ends are included.
        const QDate first(day.year(), day.month(), 1);
        q.bind(1, first.toString(kDayFormat))
            .bind(2, first.addDays(first.daysInMonth() - 1).toString(kDayFormat));
        while (q.step())
            out.append(closeAt(q));
        return out;
    });
}

// True only for a close that has not been reopened; a day never closed and a reopened one both
// give false.
Result<bool> CloseStore::stands(const QDate& day) {
    return m_session.run(QStringLiteral("读取日结"), [&](Db& db) -> Result<bool> {
        if (!Schema::hasCloseTable(db))
            return false;
        Stmt q(db, "SELECT count(*) FROM tb_close WHERE day = ?1 AND reopened IS NULL");
        q.bind(1, day.toString(kDayFormat)).step();
        return q.int64(0) > 0;
    });
}

Result<std::optional<qint64>> CloseStore::countedBefore(const QDate& day) {
    return m_session.run(QStringLiteral("读取日结"), [&](Db& db) -> Result<std::optional<qint64>> {
        if (!Schema::hasCloseTable(db))
            return std::optional<qint64>();
        // Days without a count are passed over, and a reopened close still counts. With counts on
        // the 1st and the 3rd only, the 5th gets that of the 3rd, and the 3rd gets that of the
        // 1st.
        Stmt q(db, "SELECT counted FROM tb_close WHERE day < ?1 AND counted IS NOT NULL "
                   "ORDER BY day DESC LIMIT 1");
        if (!q.bind(1, day.toString(kDayFormat)).step())
            return std::optional<qint64>();
        return std::optional<qint64>(q.int64(0));
    });
}

Result<Close> CloseStore::save(const Close& close) {
    return m_session.write(QStringLiteral("保存日结"), [&](Db& db) -> Result<Close> {
        const DayClose::Figures& f = close.figures;
        if (!f.day.isValid() || f.overflowed)
            return Error{QStringLiteral("保存日结失败：这一天的金额超出了范围。")};
        Transaction tx(db);
        const QString day = f.day.toString(kDayFormat);
        // The caller's `saved` and `reopened` are ignored: the copy gets the present time and
        // counts as not reopened, and is what the caller gets back.
        Close saved = close;
        saved.saved = Clock::nowText();
        saved.reopened.clear();
        // Must come before the DELETE, while the close being replaced is still in the table to be
        // recorded.
        const qint64 seq = CloseRows::begin(db, ChangeRecords::kClose, day, saved.saved);
        Stmt(db, "DELETE FROM tb_close WHERE day = ?1").bind(1, day).step();
        // The closing NULL is `reopened`, the fifteenth column; stands() tests for exactly that.
        const QByteArray sql = "INSERT INTO tb_close (" + kColumns +
                               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                               "?13, ?14, NULL)";
        Stmt q(db, sql.constData());
        q.bind(1, day)
            .bind(2, f.entries)
            .bind(3, f.bought)
            .bind(4, f.sold)
            .bind(5, f.creditBought)
            .bind(6, f.creditSold)
            .bind(7, f.unpaidBought)
            .bind(8, f.unpaidSold)
            .bind(9, f.received)
            .bind(10, f.paidOut);
        bindOptional(q, 11, saved.opening);
        bindOptional(q, 12, saved.counted);
        q.bind(13, saved.note.trimmed()).bind(14, saved.saved).step();
        // The returned note is trimmed like the stored one, so the result matches what close()
        // would read.
        saved.note = saved.note.trimmed();
        CloseRows::finish(db, seq, day);
        tx.commit();
        return saved;
    });
}

Result<bool> CloseStore::reopen(const QDate& day) {
    return m_session.write(QStringLiteral("重新打开该日"), [&](Db& db) -> Result<bool> {
        if (!Schema::hasCloseTable(db))
            return false;
        Transaction tx(db);
        const QString key = day.toString(kDayFormat), at = Clock::nowText();
        const qint64 seq = CloseRows::begin(db, ChangeRecords::kReopen, key, at);
        // The figures stay in the row. A day already reopened does not match, so its first
        // reopening time is kept.
        Stmt q(db, "UPDATE tb_close SET reopened = ?2 WHERE day = ?1 AND reopened IS NULL");
        q.bind(1, key).bind(2, at).step();
        // Nothing matched: the day has no close or was reopened before. Asked right after the
        // UPDATE, as a later write would change the count.
        if (db.changes() == 0)
            return false; // rolled back, the record with it
        CloseRows::finish(db, seq, key);
        tx.commit();
        return true;
    });
}
