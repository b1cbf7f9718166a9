/*
 * Reads and writes journal entries as SQL on the table tb_jy, with amounts held as whole cents in
 * memory and as text in the file. Reads go through the session's run(), changes through its
 * write(). A change opens a Transaction, begins a change record, touches the row, finishes the
 * record and commits last, so a return on the way leaves nothing of it in the file. Entries handed
 * back are built from the same texts that were bound, which spares the caller a second read.
 */
#include "JournalStore.h"

#include "ChangeRecords.h"
#include "Clock.h"
#include "EntryRows.h"
#include "JournalReading.h"
#include "Money.h"
#include "Schema.h"
#include "SessionRun.h"

#include <algorithm>

namespace {

// Reads rowid and the values of every row of q into a journal with its total.
Result<Journal> readEntries(Stmt& q, qsizetype expectedRows, EntryRows::Parts parts) {
    Journal journal;
    // Only a guess at the size: 0 is fine, and the journal still takes every row the query gives.
    journal.reserve(expectedRows);
    while (q.step()) {
        // Column 0 is the rowid, so the entry's values start at column 1. One row that does not
        // fit fails the whole read, and the part read so far is dropped.
        if (!EntryRows::append(q, 1, q.int64(0), journal, parts))
            return Error{QStringLiteral("账目太多，内存放不下")};
    }
    // The guess may be far too high, as findRange passes the last id of the whole table even when
    // the range or kind leaves few rows.
    journal.squeeze();
    return journal;
}

// The last id: a cheap, close guess at the number of entries.
qsizetype lastId(Db& db) {
    // Deleted entries make the guess too high, never the result wrong. The clamp keeps one odd id
    // from reserving huge memory: ids 1, 2 and 900000000 reserve 50000000 rows, and a negative id
    // reserves none.
    Stmt last(db, "SELECT max(rowid) FROM tb_jy");
    return last.step() ? qsizetype(std::clamp<qint64>(last.int64(0), 0, 50000000)) : 0;
}

// Written in the shape of the stored stamps, largest unit first and zero-padded, so that comparing
// texts compares times. As an upper end, 6 March takes in an entry stamped 00:00:00 that day but
// not one at 00:00:01.
QString midnight(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

// Binds a value that may be absent: Null for an empty text, as a file of an earlier version
// holds for an entry of the amount alone.
void bindOrNull(Stmt& q, int index, const QString& value) {
    // An empty text must not be stored in place of Null: lastUnit looks for "Punit IS NOT NULL"
    // and would take an empty unit for the newest one.
    if (value.isEmpty())
        q.bindNull(index);
    else
        q.bind(index, value);
}

// Every entry names its item, as every item name list does.
const QString kNoItemName = QStringLiteral("%1失败：没有选择物品名称");
} // namespace

Result<Journal> JournalStore::loadJournal() {
    // Read in one part, which no other program's write can come between.
    Journal journal;
    JournalReading reading(m_session);
    reading.start(journal);
    // Without a row limit or a time budget the first part cannot end as More or Restart, so only
    // failure needs a look.
    if (const Result<JournalReading::Part> part = reading.readRest(journal); !part)
        return Error{part.error()};
    return journal;
}

// Finds the span of time the journal covers, picks one of three ways to read the range from it,
// then builds one statement whose parameters ?1 and ?2 are the same in each way. The choice
// changes the speed, not the rows found.
Result<Journal> JournalStore::findRange(const QDate& from, const QDate& to,
                                        std::optional<EntryKind> kind) {
    return m_session.run(QStringLiteral("查询账目"), [&](Db& db) -> Result<Journal> {
        const QByteArray lo = midnight(from).toUtf8(), hi = midnight(to).toUtf8();
        // Each of min and max on its own is one step down the index.
        Stmt lowest(db, "SELECT min(Ptime) FROM tb_jy");
        Stmt highest(db, "SELECT max(Ptime) FROM tb_jy");
        // A min or max gives one row even for an empty table, with Null in it. Both ends are then
        // empty texts, the range does not count as covering all, and the scan below finds nothing.
        lowest.step();
        highest.step();
        const QByteArray first = lowest.utf8(0).toByteArray(), last = highest.utf8(0).toByteArray();
        // A range around every entry needs no test per row (times compare as bytes, as the
        // engine compares them); one that spans much of the journal's time is read straight
        // through the table, a short one through the time index. All list in entry order.
        const bool all = lo <= first && last <= hi;
        // Reading through the table is right for any range, so it stays the choice when the stamps
        // cannot be parsed or the journal has no span to measure against.
        bool wide = true;
        const QDateTime t0 = Clock::parse(QString::fromUtf8(first)),
                        t1 = Clock::parse(QString::fromUtf8(last));
        if (!all && t0.isValid() && t1.isValid() && t0 < t1) {
            // The range is cut to the journal's own span first, so a range of ten years that
            // touches only its last days still counts as short.
            const QDateTime a = std::max(t0, from.startOfDay()), b = std::min(t1, to.startOfDay());
            // In a journal spanning 100 days, a range covering 10 of them gives 0.1 and uses the
            // index, one covering 30 gives 0.3 and reads the table. A range wholly outside gives 0
            // and uses the index.
            const double overlap = a < b ? double(a.secsTo(b)) : 0.0;
            wide = overlap > 0.2 * double(t0.secsTo(t1));
        }
        const EntryRows::Parts parts = EntryRows::partsIn(db);
        // When all entries are covered, "?1 <= ?2" is true anyway; it keeps both parameters in the
        // text so that the binds below fit each form. INDEXED BY makes SQLite refuse the statement
        // if that index is missing, so the index name here must match the schema.
        QByteArray sql = "SELECT rowid, " + EntryRows::columns(db, "tb_jy", parts) + " FROM tb_jy ";
        // An entry without a time stamp (an older program's file) lies in no range, as in
        // the query of the loaded journal; min and max above pass it over.
        sql += all    ? "NOT INDEXED WHERE Ptime IS NOT NULL AND ?1 <= ?2"
               : wide ? "NOT INDEXED WHERE Ptime BETWEEN ?1 AND ?2"
                      : "INDEXED BY tb_jy_Ptime WHERE Ptime BETWEEN ?1 AND ?2";
        // ?3 exists only in this case, so its bind below stands under the same test.
        if (kind)
            sql += " AND Plx = ?3";
        // The time index yields rows by stamp, and an entry dated back has an early stamp but a
        // late id; without this the order would depend on the way chosen.
        sql += " ORDER BY rowid";
        Stmt q(db, sql.constData());
        q.bind(1, QString::fromUtf8(lo)).bind(2, QString::fromUtf8(hi));
        if (kind)
            q.bind(3, kindText(*kind));
        // The last id is a fair guess only for a wide range; a short one starts with no reserve
        // and grows as needed.
        Result<Journal> j = readEntries(q, wide ? lastId(db) : 0, parts);
        if (!j)
            return Error{QStringLiteral("查询账目失败：") + j.error()};
        return j;
    });
}

// Adds whole cents row by row, since SQL's sum() over decimal texts would work in floating point.
// A sum out of range is an error, not a partial total.
Result<qint64> JournalStore::journalTotalCents() {
    return m_session.run(QStringLiteral("计算合计金额"), [&](Db& db) -> Result<qint64> {
        qint64 total = 0;
        Stmt q(db, "SELECT Pcon FROM tb_jy");
        while (q.step()) {
            if (!Money::addChecked(total, Money::parseStored(q.utf8(0))))
                return Error{QStringLiteral("计算合计金额失败：合计金额超出范围")};
        }
        return total;
    });
}

Result<JournalEntry> JournalStore::addEntry(EntryKind kind, const QString& item, qint64 amountCents,
                                            const QString& remark, std::optional<QDate> date,
                                            const Measure::Line& line, const Credit::Terms& terms) {
    if (item.trimmed().isEmpty())
        return Error{kNoItemName.arg(QStringLiteral("添加记录"))};
    Result<JournalEntry> added = m_session.write(QStringLiteral("添加记录"), [&](Db& db) {
        JournalEntry e;
        const QDateTime now = Clock::now();
        // With a date given, only the day is replaced: at 14:05:09, an entry dated 2 March is
        // stamped 2 March 14:05:09. The change record below still bears the real time.
        e.time = Clock::format(date ? QDateTime(*date, now.time()) : now);
        e.kind = kindText(kind);
        e.item = item.trimmed();
        e.amount = Money::formatAmount(amountCents);
        e.remark = remark.trimmed();
        const Measure::StoredLine s = Measure::stored(line);
        e.quantity = s.quantity;
        e.unit = s.unit;
        e.price = s.price;
        e.party = terms.party.trimmed();
        e.credit = terms.onCredit ? QStringLiteral("1") : QString();
        Transaction tx(db);
        // The id is chosen before the insert and bound to it, because the change record names the
        // entry before its row exists.
        e.id = ChangeRecords::nextId(db);
        // Must come before the INSERT is prepared: beginning a change also gives an older file the
        // columns that the INSERT names.
        const qint64 seq = ChangeRecords::begin(db, ChangeRecords::kAdd, e.id, Clock::format(now));
        Stmt add(db, "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz, Pqty, Punit, Pprice, "
                     "Pparty, Pcredit) VALUES (?6, ?1, ?2, ?3, ?4, ?5, ?7, ?8, ?9, ?10, ?11)");
        add.bind(1, e.time).bind(2, e.kind).bind(3, e.item).bind(4, e.amount).bind(5, e.remark);
        add.bind(6, e.id);
        bindOrNull(add, 7, e.quantity);
        bindOrNull(add, 8, e.unit);
        bindOrNull(add, 9, e.price);
        bindOrNull(add, 10, e.party);
        if (terms.onCredit)
            add.bind(11, qint64(1));
        else
            add.bindNull(11);
        add.step();
        ChangeRecords::finish(db, seq);
        tx.commit();
        return e;
    });
    // Noted only after the write has succeeded, so an entry that was rolled back never shows among
    // those added.
    if (added)
        m_session.noteAdded(added.value());
    return added;
}

Result<QString> JournalStore::lastUnit(const QString& item) {
    // The OR group excludes nothing that "Punit IS NOT NULL" lets through; it is there for the
    // index, as SQLite uses a partial index only when the query's terms imply the index's
    // condition.
    return m_session.run(QStringLiteral("读取单位"), [&](Db& db) -> Result<QString> {
        if (!Schema::mayHoldMeasures(db))
            return QString();
        // Down the index of the entries with a quantity, by item and then by number.
        Stmt q(db, "SELECT Punit FROM tb_jy WHERE Pname = ?1 AND Punit IS NOT NULL AND "
                   "(Pqty IS NOT NULL OR Punit IS NOT NULL OR Pprice IS NOT NULL) "
                   "ORDER BY rowid DESC LIMIT 1");
        // Names are stored trimmed, so an untrimmed one would match no entry.
        q.bind(1, item.trimmed());
        return q.step() ? q.text(0) : QString();
    });
}

// The list belongs to the session; addEntry feeds it, while importEntries makes no such call.
const QList<JournalEntry>& JournalStore::addedThisRun() const {
    return m_session.addedThisRun();
}

// Reads the stored row, lays the given values over it and writes it back in one transaction. What
// the caller leaves out (date, line, terms) keeps its stored value, and Ppaid is read only for the
// returned entry.
Result<JournalStore::Edited> JournalStore::updateEntry(qint64 id, const QString& item,
                                                       qint64 amountCents, const QString& remark,
                                                       std::optional<QDate> date,
                                                       const std::optional<Measure::Line>& line,
                                                       const std::optional<Credit::Terms>& terms) {
    if (item.trimmed().isEmpty())
        return Error{kNoItemName.arg(QStringLiteral("修改记录"))};
    return m_session.write(QStringLiteral("修改记录"), [&](Db& db) {
        Transaction tx(db);
        // The first change of a file of an earlier version gives it the columns of a line.
        const qint64 seq = ChangeRecords::begin(db, ChangeRecords::kEdit, id, Clock::nowText());
        Stmt q(db, "SELECT Ptime, Plx, Pqty, Punit, Pprice, Pparty, Pcredit, Ppaid FROM tb_jy "
                   "WHERE rowid = ?1");
        q.bind(1, id);
        // Returns without a commit, which also takes back the change record begun above; the same
        // holds for NotEditable below.
        if (!q.step())
            return Edited{EditOutcome::Gone, {}};
        JournalEntry e;
        e.id = id;
        e.time = q.text(0);
        e.kind = q.text(1);
        e.quantity = q.text(2);
        e.unit = q.text(3);
        e.price = q.text(4);
        e.party = q.text(5);
        e.credit = q.text(6);
        e.paid = q.text(7);
        if (terms) {
            e.party = terms->party.trimmed();
            e.credit = terms->onCredit ? QStringLiteral("1") : QString();
        }
        if (line) {
            const Measure::StoredLine s = Measure::stored(*line);
            e.quantity = s.quantity;
            e.unit = s.unit;
            e.price = s.price;
        }
        if (!kindFromText(e.kind))
            return Edited{EditOutcome::NotEditable, {}};
        e.item = item.trimmed();
        e.amount = Money::formatAmount(amountCents);
        e.remark = remark.trimmed();
        // Only a day the user changed moves the entry; its time of day stays. A stamp that
        // is no time (an older program's file) is kept unless a day is given for it.
        const QDateTime stamp = Clock::parse(e.time);
        const bool moved = date && date->isValid() && (!stamp.isValid() || stamp.date() != *date);
        // An entry of 5 March 09:30:00 given 7 March becomes 7 March 09:30:00; given 5 March it is
        // not moved. A stamp that is no time has no time of day to keep, so it gets midnight.
        if (moved)
            e.time = Clock::format(QDateTime(*date, stamp.isValid() ? stamp.time() : QTime(0, 0)));
        // Without a move Ptime is not named at all, so an unreadable stamp survives untouched. ?5
        // exists only in the first text, hence the condition on its bind.
        Stmt u(db, moved ? "UPDATE tb_jy SET Pname = ?2, Pcon = ?3, Pbz = ?4, Pqty = ?6, "
                           "Punit = ?7, Pprice = ?8, Pparty = ?9, Pcredit = ?10, Ptime = ?5 "
                           "WHERE rowid = ?1"
                         : "UPDATE tb_jy SET Pname = ?2, Pcon = ?3, Pbz = ?4, Pqty = ?6, "
                           "Punit = ?7, Pprice = ?8, Pparty = ?9, Pcredit = ?10 WHERE rowid = ?1");
        u.bind(1, id).bind(2, e.item).bind(3, e.amount).bind(4, e.remark);
        if (moved)
            u.bind(5, e.time);
        // Written back as read when no line is given: Null stays Null.
        if (line) {
            bindOrNull(u, 6, e.quantity);
            bindOrNull(u, 7, e.unit);
            bindOrNull(u, 8, e.price);
        } else {
            // Copies the values straight from the row q stands on, so q must not be stepped or
            // reset before this. The second number is the place in the SELECT, from 0: 2 is Pqty,
            // 3 Punit, 4 Pprice.
            u.bindColumn(6, q, 2).bindColumn(7, q, 3).bindColumn(8, q, 4);
        }
        if (terms) {
            bindOrNull(u, 9, e.party);
            if (terms->onCredit)
                u.bind(10, qint64(1));
            else
                u.bindNull(10);
        } else {
            u.bindColumn(9, q, 5).bindColumn(10, q, 6);
        }
        u.step();
        ChangeRecords::finish(db, seq);
        tx.commit();
        return Edited{EditOutcome::Saved, e};
    });
}

namespace {
// Records a payment of `cents` against entry `id`, under record `seq` begun for it.
Result<JournalEntry> payOne(Db& db, qint64 seq, qint64 id, qint64 cents, const QString& now) {
    // Runs inside the caller's transaction and never commits. An error return relies on the caller
    // to leave without committing, which drops the record begun as `seq`.
    Stmt q(db, "SELECT Ptime, Plx, Pname, Pcon, Pbz, Pqty, Punit, Pprice, Pparty, Pcredit, "
               "Ppaid FROM tb_jy WHERE rowid = ?1");
    if (!q.bind(1, id).step())
        return Error{QStringLiteral("记录付款失败：找不到这条记录，它可能已被删除。")};
    // Filled by position: the columns of the SELECT must stay in the order of JournalEntry's
    // fields after the id.
    JournalEntry e{id,        q.text(0), q.text(1), q.text(2), q.text(3), q.text(4),
                   q.text(5), q.text(6), q.text(7), q.text(8), q.text(9), q.text(10)};
    if (e.credit != QLatin1String("1"))
        return Error{QStringLiteral("记录付款失败：这条记录不是赊账。")};
    // No text means no payments yet. Text that cannot be read is refused, because the whole list
    // is written anew below and would replace it.
    std::optional<std::vector<Credit::Payment>> payments =
        e.paid.isEmpty() ? std::vector<Credit::Payment>() : Credit::read(e.paid.toUtf8());
    if (!payments)
        return Error{QStringLiteral("记录付款失败：这条记录的付款记录不是本软件写的。")};
    const qint64 owed = Money::parseStored(e.amount.toUtf8()) - Credit::paidCents(e.paid.toUtf8());
    // With 100.00 due and 30.00 paid, 7000 cents are owed: 7000 is accepted, 7001, 0 and negative
    // amounts are refused. An edit can lower the amount below what was paid, so the message shows
    // at least 0.
    if (cents <= 0 || cents > owed)
        return Error{
            QStringLiteral("记录付款失败：付款金额 %1 元超过了未付的 %2 元。")
                .arg(Money::formatAmount(cents), Money::formatAmount(std::max<qint64>(owed, 0)))};
    payments->push_back({now, cents});
    e.paid = Credit::stored(*payments);
    Stmt u(db, "UPDATE tb_jy SET Ppaid = ?2 WHERE rowid = ?1");
    u.bind(1, id).bind(2, e.paid).step();
    ChangeRecords::finish(db, seq);
    return e;
}
} // namespace

Result<JournalEntry> JournalStore::pay(qint64 id, qint64 cents) {
    return m_session.write(QStringLiteral("记录付款"), [&](Db& db) -> Result<JournalEntry> {
        Transaction tx(db);
        const QString now = Clock::nowText();
        const qint64 seq = ChangeRecords::begin(db, ChangeRecords::kPay, id, now);
        Result<JournalEntry> e = payOne(db, seq, id, cents, now);
        // A refused payment leaves uncommitted, and the record begun for it goes too.
        if (e)
            tx.commit();
        return e;
    });
}

Result<QList<JournalEntry>> JournalStore::pay(std::span<const Part> parts) {
    return m_session.write(QStringLiteral("记录付款"), [&](Db& db) -> Result<QList<JournalEntry>> {
        Transaction tx(db);
        const QString now = Clock::nowText();
        // Shared by the records of this call, so that they form one change to undo.
        ChangeRecords::Batch batch;
        QList<JournalEntry> paid;
        for (const Part& p : parts) {
            const qint64 seq = batch.begin(db, ChangeRecords::kPay, p.id, now);
            // Each payment reads the row as the earlier ones left it. With 50.00 owed on one
            // entry, parts of 30.00 and 40.00 for it fail at the second, and the first is rolled
            // back as well.
            Result<JournalEntry> e = payOne(db, seq, p.id, p.cents, now);
            if (!e)
                return Error{e.error()};
            paid.append(std::move(e).value());
        }
        tx.commit();
        return paid;
    });
}

Result<QList<JournalEntry>> JournalStore::importEntries(const QList<Imported>& entries,
                                                        const QString& source,
                                                        const QStringList& newBuyItems,
                                                        const QStringList& newSellItems) {
    // Checked for the whole list before the file is touched, so one nameless entry refuses the
    // import.
    for (const Imported& i : entries)
        if (i.item.trimmed().isEmpty())
            return Error{kNoItemName.arg(QStringLiteral("导入账单"))};
    return m_session.write(QStringLiteral("导入账单"), [&](Db& db) -> Result<QList<JournalEntry>> {
        Transaction tx(db);
        const QString now = Clock::nowText();
        // The new names share the entries' transaction, so a failed import leaves no stray names
        // in the lists. The caller decides which are new; nothing is looked up here.
        for (const auto& [names, sql] :
             {std::pair{&newBuyItems, "INSERT INTO tb_buy (buy) VALUES (?1)"},
              std::pair{&newSellItems, "INSERT INTO tb_sell (sell) VALUES (?1)"}})
            for (const QString& n : *names) {
                Stmt add(db, sql);
                add.bind(1, n.trimmed()).step();
            }
        ChangeRecords::Batch batch(source);
        // Asked once and counted up from there: if the next id is 120, three entries get 120, 121
        // and 122.
        qint64 id = ChangeRecords::nextId(db);
        QList<JournalEntry> added;
        added.reserve(entries.size());
        // Prepared once for all rows. Quantity, unit, price and credit are not named, so those
        // columns take their defaults.
        Stmt add(db, "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz, Pparty) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        for (const Imported& i : entries) {
            JournalEntry e;
            e.id = id++;
            // Stored as given, without parsing. findRange compares stamps as text, so the caller
            // must supply the form "yyyy-MM-dd HH:mm:ss".
            e.time = i.time;
            e.kind = kindText(i.kind);
            e.item = i.item.trimmed();
            e.amount = Money::formatAmount(i.cents);
            e.remark = i.remark.trimmed();
            e.party = i.party.trimmed();
            const qint64 seq = batch.begin(db, ChangeRecords::kImport, e.id, now);
            add.bind(1, e.id).bind(2, e.time).bind(3, e.kind).bind(4, e.item);
            add.bind(5, e.amount).bind(6, e.remark);
            bindOrNull(add, 7, e.party);
            add.step();
            // SQLite takes no new binds on a stepped statement until it is reset, so the next
            // entry depends on this.
            add.reset();
            batch.finish(seq);
            added.append(std::move(e));
        }
        tx.commit();
        return added;
    });
}

Status JournalStore::deleteEntry(qint64 id) {
    return m_session.write(QStringLiteral("删除记录"), [&](Db& db) {
        // The entry goes into the bin; one already gone leaves nothing to record.
        Transaction tx(db);
        const QString now = Clock::nowText();
        const qint64 seq = ChangeRecords::begin(db, ChangeRecords::kDelete, id, now);
        // Has to run before the DELETE, while the row can still be copied.
        ChangeRecords::keepInBin(db, id, now);
        Stmt d(db, "DELETE FROM tb_jy WHERE rowid = ?1");
        d.bind(1, id).step();
        // Read straight after the DELETE, as a later write would replace the count. Deleting an
        // entry that is already gone counts as success.
        if (db.changes() == 0)
            return Done{}; // rolled back
        ChangeRecords::finish(db, seq);
        tx.commit();
        return Done{};
    });
}
