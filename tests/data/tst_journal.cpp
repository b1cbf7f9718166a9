// The journal in memory as it changes in place: after any series of adds, edits and deletes
// it must list exactly what a plain list of the same entries lists.

#include "EntryKind.h"
#include "Journal.h"
#include "JournalQuery.h"
#include "Money.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
JournalEntry randomEntry(QRandomGenerator& rng, qint64 id) {
    const int day = rng.bounded(1, 29);
    const QString kinds[] = {kBuy, kSell, QStringLiteral("其他")};
    return {id, QStringLiteral("2026-02-%1 08:00:00").arg(day, 2, 10, QLatin1Char('0')),
            kinds[rng.bounded(3)], QStringLiteral("物品%1").arg(rng.bounded(5)),
            // Now and then an amount that is no number, as files of earlier versions hold.
            rng.bounded(8) == 0
                ? QStringLiteral("abc")
                : QStringLiteral("%1.%2").arg(rng.bounded(-50, 500)).arg(rng.bounded(10, 100)),
            rng.bounded(4) == 0 ? QString() : QStringLiteral("备注%1").arg(id)};
}

// What the journal must show: row by row, the entries, the ids found, the totals.
void compare(const Journal& j, const QList<JournalEntry>& expected) {
    QCOMPARE(j.size(), expected.size());
    qint64 total = 0, buy = 0, sell = 0, notNumbers = 0;
    for (qsizetype row = 0; row < expected.size(); ++row) {
        const JournalEntry& e = expected[row];
        const JournalEntry got = j.entry(row);
        QCOMPARE(got.id, e.id);
        QCOMPARE(got.time, e.time);
        QCOMPARE(got.kind, e.kind);
        QCOMPARE(got.item, e.item);
        QCOMPARE(got.amount, e.amount);
        QCOMPARE(got.remark, e.remark);
        QCOMPARE(j.rowOf(e.id), row);
        const qint64 cents = Money::parseStored(e.amount.toUtf8());
        QCOMPARE(j.cents(row), cents);
        total += cents;
        notNumbers += Money::readStored(e.amount.toUtf8()) ? 0 : 1;
        QCOMPARE(j.amountIsNumber(row), Money::readStored(e.amount.toUtf8()).has_value());
        buy += e.kind == kBuy ? cents : 0;
        sell += e.kind == kSell ? cents : 0;
    }
    QCOMPARE(j.totalCents(), total);
    QCOMPARE(j.kindTotals().buyCents(), buy);
    QCOMPARE(j.kindTotals().sellCents(), sell);
    QCOMPARE(j.kindTotals().notNumbers(), notNumbers);
}
} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    // Deletes in runs, at the ends and in the middle, mixed with adds and edits: each step
    // is checked against the plain list, and so is a query of a part of the month.
    void changesInPlaceMatchAPlainList_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void changesInPlaceMatchAPlainList() {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        Journal j;
        QList<JournalEntry> expected, removed;
        qint64 nextId = 1;
        for (int i = 0; i < 60; ++i) {
            expected << randomEntry(rng, nextId++);
            QVERIFY(j.append(expected.last()));
        }
        compare(j, expected);
        for (int step = 0; step < 300; ++step) {
            const int what = rng.bounded(10);
            if (what < 5 && !expected.isEmpty()) {
                // Mostly near the front, the end or where the last one went.
                const int pick = rng.bounded(3);
                const qsizetype row = pick == 0   ? 0
                                      : pick == 1 ? expected.size() - 1
                                                  : rng.bounded(int(expected.size()));
                const qint64 goneId = expected[row].id;
                removed << expected[row];
                j.remove(row);
                expected.removeAt(row);
                QCOMPARE(j.rowOf(goneId), qsizetype(-1));
            } else if (what < 8) {
                expected << randomEntry(rng, nextId++);
                QVERIFY(j.append(expected.last()));
            } else if (!expected.isEmpty()) {
                const qsizetype row = rng.bounded(int(expected.size()));
                expected[row] = randomEntry(rng, expected[row].id);
                QVERIFY(j.replace(row, expected[row]));
            }
            // Now and then a deleted entry comes back (undo, the bin), into its old place
            // or, as after a reload, a place of its own, with new values or its own.
            if (rng.bounded(4) == 0 && !removed.isEmpty()) {
                JournalEntry back = removed.takeAt(rng.bounded(int(removed.size())));
                if (rng.bounded(2))
                    back = randomEntry(rng, back.id);
                const auto at =
                    std::lower_bound(expected.begin(), expected.end(), back.id,
                                     [](const JournalEntry& e, qint64 id) { return e.id < id; });
                const qsizetype row = at - expected.begin();
                expected.insert(row, back);
                QCOMPARE(j.insert(back), row);
                QCOMPARE(j.insert(back), qsizetype(-1)); // listed already
                QCOMPARE(j.rowOf(back.id), row);
            }
            compare(j, expected);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after step %1").arg(step)));
        }

        // A query over the journal so changed picks what a filter of the plain list picks.
        const JournalSelection s =
            selectRange(j, QDate(2026, 2, 5), QDate(2026, 2, 20), EntryKind::Sell);
        QList<qint64> wanted;
        qint64 notNumbers = 0;
        for (const JournalEntry& e : expected)
            if (e.kind == kSell && e.time >= QStringLiteral("2026-02-05 00:00:00") &&
                e.time <= QStringLiteral("2026-02-20 00:00:00")) {
                wanted << e.id;
                notNumbers += e.amount == QLatin1String("abc");
            }
        QCOMPARE(s.kindTotals().notNumbers(), notNumbers);
        QList<qint64> picked;
        for (qsizetype i = 0; i < s.size(); ++i)
            picked << j.id(s.row(i));
        QCOMPARE(picked, wanted);
    }

    // Everything deleted, then filled again: the journal starts over cleanly.
    void deletingEverythingLeavesAnEmptyJournal() {
        QRandomGenerator rng(7);
        Journal j;
        QList<JournalEntry> expected;
        for (int i = 0; i < 20; ++i) {
            expected << randomEntry(rng, i + 1);
            j.append(expected.last());
        }
        while (!expected.isEmpty()) {
            const qsizetype row = expected.size() / 2;
            j.remove(row);
            expected.removeAt(row);
        }
        compare(j, expected);
        QCOMPARE(j.totalCents(), 0);
        expected << randomEntry(rng, 99);
        j.append(expected.last());
        compare(j, expected);
    }
};

QTEST_APPLESS_MAIN(TestJournal)
#include "tst_journal.moc"
