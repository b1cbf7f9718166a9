// Searching what a query lists: the text filter, its totals against the engine's own sums,
// the running balance and the totals by item.
#include "EntryKind.h"
#include "Fixture.h"
#include "Journal.h"
#include "JournalQuery.h"
#include "Money.h"
#include "Report.h"
#include "Sqlite.h"
#include "Stores.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The parameters put the amount before the item, while JournalEntry takes the item first. Both are
// QString there, so a swap in the braces would still compile. Time and amount go through Latin-1
// and must stay plain ASCII; kind, item and remark may hold Chinese. Party, credit, quantity, unit
// and price are not set here, so tests that need them fill them in afterwards.
JournalEntry entry(qint64 id, const char* time, const QString& kind, const char* amount,
                   const QString& item, const QString& remark = {}) {
    return {id, QString::fromLatin1(time), kind, item, QString::fromLatin1(amount), remark};
}

// Rows keep the order of the list, so the entry at list position 0 is row 0. The row numbers
// expected in runningBalance rest on this.
Journal journalOf(const QList<JournalEntry>& entries) {
    Journal j;
    for (const JournalEntry& e : entries)
        j.append(e);
    return j;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. The larger tests build a journal, select from it and compare
// the totals with figures worked out by hand or by SQLite.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void textFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");

        QTest::newRow("full-width finds half-width") << u"ＡＢ"_qs << u"xaby"_qs << true;
        QTest::newRow("half-width finds full-width") << u"ab1"_qs << u"ＡＢ１"_qs << true;
        QTest::newRow("upper finds lower") << u"FLOUR"_qs << u"flour 5kg"_qs << true;
        // Case folding has to go beyond ASCII: capital sigma and alpha must find the small
        // letters.
        QTest::newRow("Greek folds too") << u"ΣΑ"_qs << u"σα"_qs << true;
        QTest::newRow("Chinese") << u"张三"_qs << u"欠款 张三 50"_qs << true;
        QTest::newRow("Chinese, not there") << u"张四"_qs << u"欠款 张三 50"_qs << false;
        QTest::newRow("empty box finds everything") << QString() << u"x"_qs << true;
        // U+3000 is the full-width space. Once both blanks are trimmed nothing is left to look
        // for, so the filter accepts even a null text.
        QTest::newRow("blank box finds everything") << u" \u3000"_qs << QString() << true;
        QTest::newRow("ends trimmed") << u" 张三 "_qs << u"张三"_qs << true;
        // A full-width space between characters is kept, unlike one at the ends, but it counts as
        // an ordinary space.
        QTest::newRow("ideographic space inside") << u"a\u3000b"_qs << u"a b"_qs << true;
        // Read as an SQL LIKE pattern, 5% would match 55. The filter takes the sign literally, and
        // the underscore below as well.
        QTest::newRow("% is no wildcard") << u"5%"_qs << u"55"_qs << false;
        QTest::newRow("% itself") << u"5%"_qs << u"折扣5%"_qs << true;
        QTest::newRow("_ is no wildcard") << u"a_b"_qs << u"axb"_qs << false;
        QTest::newRow("_ itself") << u"a_b"_qs << u"a_b"_qs << true;
        QTest::newRow("quotes") << u"'\"x"_qs << u"say '\"x"_qs << true;
        QTest::newRow("backslash") << u"c:\\d"_qs << u"c:\\data"_qs << true;
        QTest::newRow("longer than the text") << u"abcdef"_qs << u"abc"_qs << false;
    }
    void textFilter() {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(bool, found);
        // foundIn searches UTF-8 bytes, so the text is converted first, while the typed side is
        // given as a QString.
        QCOMPARE(TextFilter(typed).foundIn(text.toUtf8()), found);
    }

    // Letters stand for the initials of an item name's characters, as in the item box.
    void initialsFindItemNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("found");
        QTest::newRow("mf: 面粉") << u"mf"_qs << u"面粉"_qs << true;
        QTest::newRow("upper and full-width") << u"ＭF"_qs << u"面粉"_qs << true;
        QTest::newRow("further on") << u"mf"_qs << u"买面粉"_qs << true;
        QTest::newRow("one initial") << u"f"_qs << u"面粉"_qs << true;
        // Letters and characters may be mixed: m stands for the first character by its initial,
        // and the second character stands for itself.
        QTest::newRow("mixed with a character") << u"m粉"_qs << u"面粉"_qs << true;
        QTest::newRow("in the wrong order") << u"fm"_qs << u"面粉"_qs << false;
        // Each letter uses up one character, so three letters cannot fit a name of two.
        QTest::newRow("more letters than characters") << u"mfd"_qs << u"面粉"_qs << false;
        // The first character can be read zhong or chong, so z and c must both find it.
        QTest::newRow("two readings, either") << u"zx"_qs << u"重新"_qs << true;
        QTest::newRow("cx too") << u"cx"_qs << u"重新"_qs << true;
        QTest::newRow("no letter: no initials") << u"12"_qs << u"面粉"_qs << false;
        // The letters f and b begin the two words, but only Chinese characters have initials here;
        // Latin words are left to the plain text search.
        QTest::newRow("a Latin name is no reading") << u"fb"_qs << u"flour bag"_qs << false;
    }
    void initialsFindItemNames() {
        QFETCH(QString, typed);
        QFETCH(QString, item);
        QFETCH(bool, found);
        // One filter object serves both calls below. A new one for the second call would have no
        // earlier verdict to reuse, and the repeat would prove nothing.
        const TextFilter filter(typed);
        QCOMPARE(filter.initialsIn(item.toUtf8()), found);
        QCOMPARE(filter.initialsIn(item.toUtf8()), found); // the kept verdict
    }

    // A remark of 1 MB is searched whole, to its last character, and damaged UTF-8 does
    // not stop the search.
    void longAndDamagedTexts() {
        // 1 << 20 is 1,048,576 bytes of the letter a, followed by two Chinese characters of three
        // bytes each.
        QByteArray remark(1 << 20, 'a');
        remark += "张三";
        // The match starts at the last a and runs to the final byte, so a search that stopped
        // short of the end would miss it. The capital A must also fold.
        QVERIFY(TextFilter(u"A张三"_qs).foundIn(remark));
        // The first character is there at the very end but the second differs, so a partial match
        // at the end must not count.
        QVERIFY(!TextFilter(u"张四"_qs).foundIn(remark));
        // The byte ff never occurs in UTF-8, and e4 opens a sequence of three bytes. The decoder
        // must not swallow the letters after e4 as its missing bytes, nor run past the end at the
        // last e4, which is cut short.
        QVERIFY(TextFilter(u"ok"_qs).foundIn(QByteArray("\xff\xe4ok\xe4")));
        // A filter narrows another when all it finds would be found by the other too. Only then
        // may a search pick from the earlier list instead of the whole journal.
        QVERIFY(TextFilter(u"ab"_qs).narrows(TextFilter(u"a"_qs)));
        QVERIFY(TextFilter(u"ab"_qs).narrows(TextFilter()));
        QVERIFY(!TextFilter(u"a"_qs).narrows(TextFilter(u"ab"_qs)));
    }

    // For 1,000 random filters (range, kind, a text in the item or the remark) the count
    // and the exact sums agree with the engine's own count and sum over the same file, and
    // a search typed on from the last one picks the same rows from what it listed.
    void totalsAgreeWithTheEngine() {
        ProgramDir p;
        const QStringList items = {u"面粉"_qs, u"大米"_qs, u"Flour"_qs, u"flour bag"_qs, u"油"_qs};
        const QStringList remarks = {QString(), u"张三"_qs, u"欠张三 FLOUR"_qs, u"李四"_qs,
                                     u"a_b%c"_qs};
        // The fixed seed gives the same entries and filters on each run, so a failure can be
        // repeated.
        QRandomGenerator rng(2046);
        {
            // The block ends the insert statement and the transaction before the store loads the
            // journal from the same file.
            Db& db = p.raw();
            Transaction tx(db);
            Stmt add(db, "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)");
            QDateTime t(QDate(2026, 1, 1), QTime(8, 0));
            for (int i = 0; i < 3000; ++i) {
                // Each step is 600 to 20,599 seconds, so times strictly increase and 3,000 entries
                // cover roughly a year.
                t = t.addSecs(600 + rng.bounded(20000));
                add.reset();
                add.bind(1, t.toString(u"yyyy-MM-dd HH:mm:ss"_qs))
                    .bind(2, rng.bounded(2) ? kindText(EntryKind::Buy) : kindText(EntryKind::Sell))
                    .bind(3, items[rng.bounded(int(items.size()))])
                    .bind(4, Money::formatAmount(rng.bounded(10000000)))
                    .bind(5, remarks[rng.bounded(int(remarks.size()))])
                    .step();
            }
            tx.commit();
        }
        Result<Journal> loaded = p.store().journal.loadJournal();
        QVERIFY(loaded);
        // This refers into loaded, which must therefore outlive the journal and the selections
        // made from it.
        const Journal& journal = loaded.value();
        // None of these begins or ends with a blank, which the filter would trim and the SQL would
        // not. Their only letters with case are ASCII, the range SQLite's own lower() folds, so
        // both sides can be compared.
        const QStringList needles = {u"面"_qs, u"flour"_qs, u"FL"_qs, u"张三"_qs, u"_b%"_qs,
                                     u"油"_qs, u"r b"_qs,   u"李"_qs, QString()};
        // Amounts are rounded before the cast because 0.29 * 100 is slightly below 29 in floating
        // point and would be cut to 28. The coalesce around each sum turns the NULL of an empty
        // sum into 0. A NULL in ?3 admits both kinds.
        Stmt engine(p.raw(),
                    "SELECT count(*), "
                    "  coalesce(sum(CASE WHEN Plx = ?4 THEN CAST(round(Pcon * 100) AS INTEGER) "
                    "END), 0), "
                    "  coalesce(sum(CASE WHEN Plx = ?5 THEN CAST(round(Pcon * 100) AS INTEGER) "
                    "END), 0) "
                    "FROM tb_jy WHERE Ptime BETWEEN ?1 AND ?2 AND (?3 IS NULL OR Plx = ?3) "
                    "AND (?6 = '' OR instr(lower(Pname), lower(?6)) > 0 "
                    "     OR instr(lower(coalesce(Pbz, '')), lower(?6)) > 0)");
        for (int round = 0; round < 1000; ++round) {
            // The start can lie up to 699 days on, well past the last entry, so empty selections
            // are tested as well.
            const QDate from = QDate(2026, 1, 1).addDays(rng.bounded(700));
            const QDate to = from.addDays(rng.bounded(400));
            const int k = rng.bounded(3);
            const std::optional<EntryKind> kind =
                k == 0 ? std::nullopt : std::optional(k == 1 ? EntryKind::Buy : EntryKind::Sell);
            const QString needle = needles[rng.bounded(int(needles.size()))];
            const JournalSelection s = selectRange(journal, from, to, kind, TextFilter(needle));

            engine.reset();
            // Both bounds are midnight, so the last day counts only for its first second: with
            // 2026-01-02 as the end, an entry at 00:00:00 is in and one at 08:00:00 is out.
            // selectRange has to cut at the same point. The times compare correctly as text
            // because their fields have a fixed width, largest unit first.
            engine.bind(1, from.toString(u"yyyy-MM-dd 00:00:00"_qs))
                .bind(2, to.toString(u"yyyy-MM-dd 00:00:00"_qs));
            // An SQLite reset does not clear bound values, so the NULL is bound explicitly rather
            // than relying on what an earlier round left in ?3.
            if (kind)
                engine.bind(3, kindText(*kind));
            else
                engine.bindNull(3);
            engine.bind(4, kindText(EntryKind::Buy))
                .bind(5, kindText(EntryKind::Sell))
                .bind(6, needle);
            QVERIFY(engine.step());
            // The message names the failing range, kind number and text. The text goes in last, so
            // no later arg() can take a percent sign in it for a placeholder.
            const QString what = QStringLiteral("%1..%2 %3 '%4'")
                                     .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))
                                     .arg(k)
                                     .arg(needle);
            QVERIFY2(s.size() == engine.int64(0), qPrintable(what));
            QVERIFY2(s.kindTotals().buyCents() == engine.int64(1), qPrintable(what));
            QVERIFY2(s.kindTotals().sellCents() == engine.int64(2), qPrintable(what));
            // The total adds both kinds together, unlike the balance, which is sales less
            // purchases.
            QVERIFY2(s.totalCents() == engine.int64(1) + engine.int64(2), qPrintable(what));

            // Typed on: one more character, picked from what the shorter text listed.
            if (!needle.isEmpty()) {
                // The added text may be the empty one, which leaves the filter unchanged, so
                // narrows must also hold for equal texts.
                const QString longer = needle + needles[rng.bounded(int(needles.size()))];
                const TextFilter narrower(longer);
                QVERIFY(narrower.narrows(TextFilter(needle)));
                // One selection filters the rows already listed, the other starts again from the
                // whole journal. They must agree in rows and in order, not just in number.
                const JournalSelection again = selectMatching(JournalRows(s), narrower);
                const JournalSelection whole = selectRange(journal, from, to, kind, narrower);
                QCOMPARE(again.size(), whole.size());
                for (qsizetype i = 0; i < again.size(); ++i)
                    QCOMPARE(again.row(i), whole.row(i));
                QCOMPARE(again.kindTotals().balanceCents(), whole.kindTotals().balanceCents());
            }
        }
    }

    // The balance up to each row in the order the rows are listed, so that each one reads
    // as the one above plus its own; listed by time, it follows the times (rows of the same
    // second in the order made). The last row's is the balance of all.
    void runningBalance() {
        const QString buy = kindText(EntryKind::Buy), sell = kindText(EntryKind::Sell);
        const Journal j = journalOf({
            entry(1, "2026-01-01 09:00:00", sell, "100.00", u"馒头"_qs),
            entry(2, "2026-01-01 10:00:00", buy, "30.50", u"面粉"_qs),
            // Dated back: it comes first in time, though made third.
            entry(3, "2025-12-31 18:00:00", sell, "0.10", u"馒头"_qs),
            entry(4, "2026-01-01 10:00:00", sell, "0.20", u"包子"_qs),
            entry(5, "2026-01-02 08:00:00", u"其他"_qs, "9.00", u"杂项"_qs),
        });
        JournalSelection all = selectRange(j, QDate(2025, 1, 1), QDate(2027, 1, 1));
        const std::vector<qint64> made = runningBalances(JournalRows(all));
        // In cents: 10000, less 3050 is 6950, plus 10 is 6960, plus 20 is 6980. The last entry is
        // neither a purchase nor a sale and leaves the balance as it was.
        QCOMPARE(made, (std::vector<qint64>{10000, 6950, 6960, 6980, 6980}));
        QCOMPARE(made.back(), all.kindTotals().balanceCents());
        all.sortByTime();
        QList<qsizetype> order;
        for (qsizetype i = 0; i < all.size(); ++i)
            order << all.row(i);
        // Rows 1 and 3 share the same second, so the sort must be stable to keep row 1 first.
        QCOMPARE(order, (QList<qsizetype>{2, 0, 1, 3, 4}));
        const std::vector<qint64> byTime = runningBalances(JournalRows(all));
        // The entry dated back now leads with 10, then 10 + 10000 = 10010, less 3050 is 6960, plus
        // 20 is 6980. Only the steps between differ from the order made; the end is the same.
        QCOMPARE(byTime, (std::vector<qint64>{10, 10010, 6960, 6980, 6980}));
        QCOMPARE(all.kindTotals().balanceCents(), 6980); // the sums do not move
        // With no rows the result is empty, not a single zero, so a caller must check before using
        // back().
        QVERIFY(runningBalances(JournalRows(selectRange(j, QDate(2020, 1, 1), QDate(2020, 1, 2))))
                    .empty());
    }

    // One line per item name, in the order names first appear, with exact sums; the CSV
    // of them ends with the totals of all.
    void totalsByItem() {
        const QString buy = kindText(EntryKind::Buy), sell = kindText(EntryKind::Sell);
        const Journal j = journalOf({
            entry(1, "2026-01-01 09:00:00", sell, "0.10", u"馒头"_qs),
            entry(2, "2026-01-01 10:00:00", buy, "30.50", u"面粉"_qs),
            entry(3, "2026-01-01 11:00:00", sell, "0.20", u"馒头"_qs),
            entry(4, "2026-01-01 12:00:00", buy, "1.00", u"馒头"_qs),
        });
        const JournalSelection all = selectRange(j, QDate(2026, 1, 1), QDate(2026, 1, 2));
        const QList<Report::ItemTotal> t = Report::totalsByItem(JournalRows(all));
        QCOMPARE(t.size(), 2);
        // The cells are name, count, bought, sold and balance. The three entries give 10 + 20 = 30
        // cents sold and 100 bought, so the balance is -0.70. Adding 0.1 and 0.2 as floating point
        // would not give exactly 0.3.
        QCOMPARE(Report::itemTotalsCells(t[0]),
                 (QStringList{u"馒头"_qs, u"3"_qs, u"1.00"_qs, u"0.30"_qs, u"-0.70"_qs}));
        QCOMPARE(Report::itemTotalsCells(t[1]),
                 (QStringList{u"面粉"_qs, u"1"_qs, u"30.50"_qs, u"0.00"_qs, u"-30.50"_qs}));

        QTemporaryDir dir;
        const QString path = dir.filePath(u"按物品汇总.csv"_qs);
        // The count and totals for the closing lines are passed in beside the item lines: 3050 +
        // 100 = 3150 cents bought, 30 sold, balance -3120.
        const Result<bool> written = Report::writeItemCsv(t, all.size(), all.kindTotals(), path);
        QVERIFY2(written, qPrintable(written.error()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The comparison is byte for byte: the UTF-8 byte order mark first, CRLF line ends, and an
        // empty line between the items and the totals.
        QCOMPARE(f.readAll(),
                 "\xef\xbb\xbf" +
                     u"物品名称,条数,买入,卖出,结余\r\n"
                     "馒头,3,1.00,0.30,-0.70\r\n"
                     "面粉,1,30.50,0.00,-30.50\r\n"
                     "\r\n"
                     "条数,4\r\n买入合计,31.50\r\n卖出合计,0.30\r\n结余,-31.20\r\n"_qs.toUtf8());
    }

    // The search finds an entry by its counterparty as well.
    void searchFindsTheCounterparty() {
        JournalEntry owed =
            entry(1, "2026-01-01 09:00:00", kindText(EntryKind::Sell), "5.00", u"馒头"_qs);
        owed.party = u"王记面馆"_qs;
        owed.credit = u"1"_qs;
        const Journal j = journalOf(
            {owed, entry(2, "2026-01-01 10:00:00", kindText(EntryKind::Sell), "1.00", u"馒头"_qs)});
        const JournalSelection all = selectRange(j, QDate(2026, 1, 1), QDate(2026, 1, 2));
        // The typed text is in no item name or remark here, so only the party field can produce
        // the match.
        const JournalSelection found = selectMatching(JournalRows(all), TextFilter(u"王记"_qs));
        QCOMPARE(found.size(), 1);
        QCOMPARE(JournalRows(found).journal().id(JournalRows(found).row(0)), 1);
    }

    // With quantities: what was bought and sold of each unit, and the average price of the
    // entries with a quantity, to the cent; none for quantities in two units. An entry of
    // the amount alone counts in the sums and not in the average.
    void totalsByItemWithQuantities() {
        const QString buy = kindText(EntryKind::Buy), sell = kindText(EntryKind::Sell);
        // Takes the entry by value and returns the changed copy, so it can wrap entry() inside the
        // list. The price may be empty, as in the fourth entry.
        const auto measured = [](JournalEntry e, const char* q, const QString& unit,
                                 const char* price) {
            e.quantity = QString::fromLatin1(q);
            e.unit = unit;
            e.price = QString::fromLatin1(price);
            return e;
        };
        const Journal j = journalOf({
            measured(entry(1, "2026-01-01 09:00:00", buy, "160.00", u"大米"_qs), "2.5", u"袋"_qs,
                     "64.00"),
            measured(entry(2, "2026-01-01 10:00:00", buy, "90.00", u"大米"_qs), "1.5", u"袋"_qs,
                     "60.00"),
            entry(3, "2026-01-01 11:00:00", buy, "10.00", u"大米"_qs),
            measured(entry(4, "2026-01-01 12:00:00", sell, "100.00", u"大米"_qs), "3", u"袋"_qs,
                     ""),
            measured(entry(5, "2026-01-01 13:00:00", sell, "5.00", u"面粉"_qs), "2", u"斤"_qs,
                     "2.50"),
            measured(entry(6, "2026-01-01 14:00:00", sell, "40.00", u"面粉"_qs), "1", u"袋"_qs,
                     "40.00"),
        });
        const JournalSelection all = selectRange(j, QDate(2026, 1, 1), QDate(2026, 1, 2));
        const JournalRows rows(all);
        const QList<Report::ItemTotal> t = Report::totalsByItem(rows, true);
        QCOMPARE(Report::itemTotalsHeaders(true).mid(5),
                 (QStringList{u"买入数量"_qs, u"买入均价"_qs, u"卖出数量"_qs, u"卖出均价"_qs}));
        // Bought: 2.5 + 1.5 = 4 bags for 160.00 + 90.00 = 250.00, an average of 62.50. The 10.00
        // without a quantity raises the sum to 260.00 but stays out of the average, which would
        // otherwise be 65.00. Sold: 100.00 / 3 gives 33.33, although that entry has no price of
        // its own.
        QCOMPARE(Report::itemTotalsCells(t[0], true),
                 (QStringList{u"大米"_qs, u"4"_qs, u"260.00"_qs, u"100.00"_qs, u"-160.00"_qs,
                              u"4 袋"_qs, u"62.50"_qs, u"3 袋"_qs, u"33.33"_qs}));
        // Nothing was bought, so both purchase cells are empty rather than zero. The two units
        // sold are listed side by side, and the average gives way to a note that the units differ.
        QCOMPARE(Report::itemTotalsCells(t[1], true).mid(5),
                 (QStringList{QString(), QString(), u"2 斤、1 袋"_qs, u"单位不一"_qs}));
        // Without them, as before.
        QCOMPARE(Report::itemTotalsCells(Report::totalsByItem(rows)[0]).size(), 5);
    }

    void totalsByItemTellManyNamesApart() {
        // Names that share their length and both ends, the empty name, one-byte names and
        // more names than the first table holds, each in the order it first appears.
        QStringList names = {QString(), u"a"_qs, u"b"_qs, u"苹果"_qs, u"苹苹果"_qs, u"苹果果"_qs};
        // Padding to three digits makes these 200 names equal in length, with the same first and
        // last character. Only the middle tells them apart, so a comparison of length and ends
        // would merge them.
        for (int i = 0; i < 200; ++i)
            names << u"苹%1果"_qs.arg(i, 3, 10, QLatin1Char('0'));
        QList<JournalEntry> entries;
        // Each round goes through all 206 names, so a name comes back only after all the others
        // have been seen. Its line must still be found once the table has grown.
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < names.size(); ++i)
                entries << entry(entries.size() + 1, "2026-01-01 09:00:00",
                                 kindText(EntryKind::Sell), "1.00", names[i]);
        const Journal j = journalOf(entries);
        // The rows are taken straight from the journal here, without a selection, so all 618
        // entries count.
        const QList<Report::ItemTotal> t = Report::totalsByItem(JournalRows(j));
        QCOMPARE(t.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(t[i].item, names[i]);
            QCOMPARE(t[i].count, 3);
            QCOMPARE(t[i].totals.sellCents(), 300);
        }
    }
};

// The main function made here needs no display, as it creates a QCoreApplication. The moc output
// is included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
