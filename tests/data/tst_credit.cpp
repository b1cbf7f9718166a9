// Sales and purchases on credit, and the payments against them, through every change the
// journal knows: what each counterparty owes or is owed is always the open amounts less
// their payments, to the cent, in memory as in the file.

#include "Credit.h"
#include "Fixture.h"
#include "ItemNameStore.h"
#include "Schema.h"
#include "Stores.h"
#include "TestClock.h"

#include <QRandomGenerator>
#include <QtTest>

#include <map>

namespace {

// What is owed per counterparty and kind, counted by the engine from the file alone.
std::map<QString, qint64> owedInFile(const ProgramDir& p) {
    std::map<QString, qint64> out;
    const QStringList rows =
        p.column("SELECT coalesce(Pparty, '') || '|' || Plx || '|' || sum(owed) FROM ("
                 "SELECT Pparty, Plx, CAST(round(Pcon * 100) AS INTEGER) - coalesce((SELECT "
                 "sum(json_extract(value, '$[1]')) FROM json_each(Ppaid)), 0) AS owed FROM tb_jy "
                 "WHERE Pcredit = 1) WHERE owed > 0 GROUP BY Pparty, Plx");
    for (const QString& r : rows) {
        const QStringList f = r.split('|');
        out[f[0] + '|' + f[1]] = f[2].toLongLong();
    }
    return out;
}

// The same from the journal as the program reads it.
std::map<QString, qint64> owedInMemory(Stores& s) {
    std::map<QString, qint64> out;
    const Journal j = s.journal.loadJournal().value();
    for (const Credit::Party& p : Credit::open(j)) {
        if (p.receivable)
            out[p.name + '|' + kindText(EntryKind::Sell)] = p.receivable;
        if (p.payable)
            out[p.name + '|' + kindText(EntryKind::Buy)] = p.payable;
    }
    return out;
}

} // namespace

class TestCredit : public QObject {
    Q_OBJECT
private slots:
    // The stored form of payments reads back; anything else is none.
    void paymentsReadBackAndNothingElse() {
        const std::vector<Credit::Payment> two = {{"2026-01-02 10:00:00", 1250},
                                                  {"2026-01-03 11:00:00", 1}};
        const QString text = Credit::stored(two);
        QCOMPARE(text,
                 QStringLiteral("[[\"2026-01-02 10:00:00\",1250],[\"2026-01-03 11:00:00\",1]]"));
        QCOMPARE(Credit::read(text.toUtf8()).value(), two);
        QCOMPARE(Credit::paidCents(text.toUtf8()), 1251);
        for (const char* bad : {"", "[", "{}", "[[\"x\",5]]", "[[\"2026-01-02 10:00:00\",0]]",
                                "[[\"2026-01-02 10:00:00\",1.5]]", "[[\"2026-01-02 10:00:00\"]]"})
            QVERIFY2(!Credit::read(bad), bad);
        QVERIFY(Credit::read("[]").value().empty());
    }

    // Customers and suppliers are lists of their own, apart from the item names; a file of
    // an earlier version reads none and gets them with the first name added.
    void counterpartiesHaveTheirOwnLists() {
        ProgramDir p;
        p.exec("DROP TABLE tb_customer; DROP TABLE tb_supplier; PRAGMA user_version = 3");
        Stores& s = p.store();
        ItemNameStore parties(s.session, ItemNameStore::Names::Parties);
        QVERIFY(parties.itemNames(EntryKind::Sell).value().isEmpty());
        QCOMPARE(parties.addItemName(EntryKind::Sell, QStringLiteral(" 王记 ")).value(),
                 ItemNameStore::NameOutcome::Saved);
        QCOMPARE(p.column("PRAGMA user_version"), QStringList{QString::number(Schema::kVersion)});
        QCOMPARE(parties.addItemName(EntryKind::Sell, QStringLiteral("王记")).value(),
                 ItemNameStore::NameOutcome::Duplicate);
        QCOMPARE(parties.addItemName(EntryKind::Buy, QStringLiteral("王记")).value(),
                 ItemNameStore::NameOutcome::Saved); // a supplier may be a customer too
        QCOMPARE(parties.itemNames(EntryKind::Sell).value(), QStringList{"王记"});
        QVERIFY(s.names.itemNames(EntryKind::Sell).value().isEmpty());
        QCOMPARE(p.column("SELECT customer FROM tb_customer"), QStringList{"王记"});
    }

    // A payment is never more than is owed, on credit entries only, and undo takes it back.
    void paymentsAreCheckedAndUndone() {
        ProgramDir p;
        Stores& s = p.store();
        const JournalEntry cash = s.journal.addEntry(EntryKind::Sell, "米", 1000, {}).value();
        QVERIFY(!s.journal.pay(cash.id, 100));
        const JournalEntry sale = s.journal
                                      .addEntry(EntryKind::Sell, "米", 1000, {}, std::nullopt, {},
                                                {QStringLiteral("张三"), true})
                                      .value();
        QCOMPARE(sale.party, QStringLiteral("张三"));
        QVERIFY(!s.journal.pay(sale.id, 1001));
        QVERIFY(!s.journal.pay(sale.id, 0));
        QVERIFY(s.journal.pay(sale.id, 400));
        QCOMPARE(owedInMemory(s), (std::map<QString, qint64>{{"张三|卖出", 600}}));
        const Result<JournalEntry> rest = s.journal.pay(sale.id, 600);
        QVERIFY2(rest, qPrintable(rest.error()));
        QVERIFY(owedInMemory(s).empty()); // paid in full
        QVERIFY(!s.journal.pay(sale.id, 1));
        QCOMPARE(s.changes.undo()->outcome, ChangeLog::Step::Done);
        QCOMPARE(owedInMemory(s), (std::map<QString, qint64>{{"张三|卖出", 600}}));
        // Deleted, the entry keeps its payments in the bin and brings them back.
        QVERIFY(s.journal.deleteEntry(sale.id));
        QVERIFY(owedInMemory(s).empty());
        QVERIFY(s.changes.putBack({sale.id}));
        QCOMPARE(owedInMemory(s), (std::map<QString, qint64>{{"张三|卖出", 600}}));
        QCOMPARE(owedInMemory(s), owedInFile(p));
    }

    void paymentsSpreadOverTheOldestFirst_data() {
        QTest::addColumn<std::vector<qint64>>("owed");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<std::vector<qint64>>("parts");
        const std::vector<qint64> none;
        QTest::newRow("the oldest in full first")
            << std::vector<qint64>{1000, 2000, 3000} << qint64(3500)
            << std::vector<qint64>{1000, 2000, 500};
        QTest::newRow("all") << std::vector<qint64>{1, 2} << qint64(3) << std::vector<qint64>{1, 2};
        QTest::newRow("within the first")
            << std::vector<qint64>{500, 1} << qint64(1) << std::vector<qint64>{1, 0};
        QTest::newRow("more than owed") << std::vector<qint64>{1, 2} << qint64(4) << none;
        QTest::newRow("nothing") << std::vector<qint64>{1} << qint64(0) << none;
        QTest::newRow("below nothing") << std::vector<qint64>{1} << qint64(-1) << none;
        QTest::newRow("no entries") << none << qint64(1) << none;
    }
    void paymentsSpreadOverTheOldestFirst() {
        QFETCH(std::vector<qint64>, owed);
        QFETCH(qint64, cents);
        QFETCH(std::vector<qint64>, parts);
        QCOMPARE(Credit::spread(owed, cents), parts);
    }

    // What is owed is summed with every sum checked: 100,000 entries of the largest amount
    // on credit run past 64 bits, which is said as out of range, never wrapped round.
    void owedSumsNeverWrap() {
        ProgramDir p;
        p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz, Pparty, Pcredit) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
               "SELECT '2026-01-01 10:00:00', '卖出', '米', '999999999999.99', NULL, '张三', 1 "
               "FROM n");
        const Journal j = p.store().journal.loadJournal().value();
        const QList<Credit::Party> parties = Credit::open(j);
        QCOMPARE(parties.size(), 1);
        QVERIFY(parties[0].overflowed);
        QVERIFY(Credit::unpaid(JournalRows(j)).overflowed);
    }

    // A payment spread over several entries is one change: one undo takes it all back and
    // one redo makes it again; refused or stopped anywhere, nothing of it is written.
    void aSpreadPaymentIsOneStep() {
        ProgramDir p;
        TestClock clock;
        Stores& s = p.store();
        std::vector<qint64> ids;
        for (const qint64 cents : {1000, 2000, 3000})
            ids.push_back(s.journal
                              .addEntry(EntryKind::Sell, "米", cents, {}, std::nullopt, {},
                                        {QStringLiteral("张三"), true})
                              ->id);
        clock.advance(60);
        const std::vector<JournalStore::Part> parts = {
            {ids[0], 1000}, {ids[1], 2000}, {ids[2], 500}};
        const Result<QList<JournalEntry>> paid = s.journal.pay(parts);
        QVERIFY2(paid, qPrintable(paid.error()));
        QCOMPARE(paid->size(), 3);
        QCOMPARE(Credit::paidCents(paid->at(2).paid.toUtf8()), 500);
        QCOMPARE(owedInMemory(s), (std::map<QString, qint64>{{"张三|卖出", 2500}}));
        QCOMPARE(s.changes.pending(ChangeLog::Direction::Undo).value(),
                 QStringLiteral("付款 卖出 米 30.00 元等 3 条记录"));

        const ChangeLog::Step undone = s.changes.undo().value();
        QCOMPARE(undone.outcome, ChangeLog::Step::Done);
        QCOMPARE(undone.message, QStringLiteral("已撤销：付款 卖出 米 30.00 元等 3 条记录"));
        QCOMPARE(undone.entries.size(), std::size_t(3));
        QCOMPARE(undone.entries[0].id, ids[2]); // newest first
        QVERIFY(undone.entries[0].entry->paid.isEmpty());
        QCOMPARE(owedInMemory(s), (std::map<QString, qint64>{{"张三|卖出", 6000}}));
        QCOMPARE(s.changes.redo()->entries.size(), std::size_t(3));
        QCOMPARE(owedInMemory(s), owedInFile(p));
        QCOMPARE(owedInMemory(s), (std::map<QString, qint64>{{"张三|卖出", 2500}}));
        // The adds before it are single steps still.
        QVERIFY(s.changes.undo());
        QCOMPARE(s.changes.undo()->entries.size(), std::size_t(1));
        QVERIFY(s.changes.redo());
        QCOMPARE(s.changes.redo()->entries.size(), std::size_t(3));
        QCOMPARE(owedInMemory(s), (std::map<QString, qint64>{{"张三|卖出", 2500}}));

        // A part over what is owed, or of nothing, refuses the whole payment.
        for (const std::vector<JournalStore::Part>& refused :
             {std::vector<JournalStore::Part>{{ids[2], 100}, {ids[2], 2500}},
              std::vector<JournalStore::Part>{{ids[2], 100}, {ids[1], 0}}})
            QVERIFY(!s.journal.pay(refused));
        QCOMPARE(owedInFile(p), (std::map<QString, qint64>{{"张三|卖出", 2500}}));
        // Two parts on one entry are undone in the order they were made.
        QVERIFY(s.journal.pay(std::vector<JournalStore::Part>{{ids[2], 1000}, {ids[2], 1500}}));
        QVERIFY(owedInFile(p).empty());
        QCOMPARE(s.changes.undo()->outcome, ChangeLog::Step::Done);
        QCOMPARE(owedInFile(p), (std::map<QString, qint64>{{"张三|卖出", 2500}}));

        // Another program changed the oldest entry: the undo of the first payment stops there
        // and writes nothing, not even the two newer parts it had taken back.
        p.exec(QStringLiteral("UPDATE tb_jy SET Pbz = 'x' WHERE id = %1")
                   .arg(ids[0])
                   .toUtf8()
                   .constData());
        const ChangeLog::Step stopped = s.changes.undo().value();
        QCOMPARE(stopped.outcome, ChangeLog::Step::Stopped);
        QVERIFY2(stopped.message.contains(QStringLiteral("卖出 米 10.00 元")),
                 qPrintable(stopped.message));
        QVERIFY(stopped.entries.empty());
        QCOMPARE(owedInFile(p), (std::map<QString, qint64>{{"张三|卖出", 2500}}));
    }

    // 10^4 random credit entries, payments, edits, deletes, undos and redos: what is owed
    // per counterparty always equals the open amounts less their payments, as the engine
    // sums them from the file.
    void owedAlwaysEqualsTheFilesSums() {
        ProgramDir p;
        TestClock clock;
        Stores& s = p.store();
        QRandomGenerator rng(43);
        const QStringList parties = {"张三", "李四", "王记", QString()};
        std::vector<qint64> ids;
        for (int i = 0; i < 10000; ++i) {
            clock.advance(1);
            const int what = ids.empty() ? 0 : int(rng.bounded(10));
            const qint64 id = ids.empty() ? 0 : ids[rng.bounded(quint32(ids.size()))];
            if (what <= 2) {
                const Credit::Terms terms{parties[int(rng.bounded(4))], rng.bounded(3) != 0};
                const Result<JournalEntry> e =
                    s.journal.addEntry(rng.bounded(2) ? EntryKind::Buy : EntryKind::Sell, "米",
                                       rng.bounded(1, 100000), {}, std::nullopt, {}, terms);
                QVERIFY(e);
                ids.push_back(e->id);
            } else if (what <= 4) {
                // Part of what is owed, all of it, or too much (refused).
                const Journal j = s.journal.loadJournal().value();
                const qsizetype row = j.rowOf(id);
                const qint64 owed = row < 0 ? 0 : Credit::owedCents(j, row);
                const qint64 cents = owed > 0 && rng.bounded(4)
                                         ? rng.bounded(1, int(std::min<qint64>(owed, 1 << 30)) + 1)
                                         : owed + 1;
                QCOMPARE(s.journal.pay(id, cents).ok(), row >= 0 && owed > 0 && cents <= owed);
            } else if (what == 5) {
                // Spread over a few entries at once, as the window 应收应付 pays.
                const Journal j = s.journal.loadJournal().value();
                std::vector<qint64> owed, over;
                for (int n = 0; n < 3; ++n) {
                    const qint64 one = ids[rng.bounded(quint32(ids.size()))];
                    const qsizetype row = j.rowOf(one);
                    if (row < 0 || Credit::owedCents(j, row) <= 0 ||
                        std::find(over.begin(), over.end(), one) != over.end())
                        continue;
                    over.push_back(one);
                    owed.push_back(Credit::owedCents(j, row));
                }
                qint64 total = 0;
                for (const qint64 o : owed)
                    total += o;
                const std::vector<qint64> spread =
                    Credit::spread(owed, total > 0 ? rng.bounded(1, int(total) + 1) : 0);
                std::vector<JournalStore::Part> parts;
                for (std::size_t k = 0; k < spread.size(); ++k)
                    if (spread[k] > 0)
                        parts.push_back({over[k], spread[k]});
                QCOMPARE(s.journal.pay(parts).ok(), true);
            } else if (what == 6) {
                const auto edited = s.journal.updateEntry(
                    id, "米", rng.bounded(1, 100000), {}, std::nullopt, std::nullopt,
                    rng.bounded(2) ? std::optional(Credit::Terms{parties[int(rng.bounded(4))],
                                                                 rng.bounded(2) != 0})
                                   : std::nullopt);
                QVERIFY(edited);
            } else if (what == 7) {
                QVERIFY(s.journal.deleteEntry(id));
            } else if (what == 8) {
                QVERIFY(s.changes.undo());
            } else {
                QVERIFY(s.changes.redo());
            }
            if (i % 1000 == 999)
                QCOMPARE(owedInMemory(s), owedInFile(p));
        }
        QVERIFY(!owedInFile(p).empty());
    }
};

QTEST_GUILESS_MAIN(TestCredit)
#include "tst_credit.moc"
