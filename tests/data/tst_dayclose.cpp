// The day's close: its figures against the engine's own sums, and saving, reopening and
// undoing a close in the data file.

#include "CloseStore.h"
#include "Credit.h"
#include "DayClose.h"
#include "Fixture.h"
#include "Schema.h"
#include "Stores.h"
#include "TestClock.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

using DayClose::Close;
using DayClose::Figures;

const QDate kDay(2026, 6, 15);

// The figures of a day as the engine sums them over the file: cents from the stored
// amounts (two decimals), payments from their JSON, listed anew unless `again` says the
// file has not changed since the last call.
Figures sqlFigures(const ProgramDir& p, const QDate& day, bool again = false) {
    if (!again)
        p.exec("DROP TABLE IF EXISTS temp.payments");
    const QString d = day.toString("yyyy-MM-dd");
    const auto one = [&](const QString& sql) {
        return p.column(sql.arg(d).toUtf8().constData()).value(0).toLongLong();
    };
    const QString cents = "CAST(replace(Pcon, '.', '') AS INTEGER)";
    const QString ofDay = "FROM tb_jy WHERE Ptime BETWEEN '%1 00:00:00' AND '%1 23:59:59'";
    const QString paidByEnd =
        "coalesce((SELECT sum(json_extract(p.value, '$[1]')) FROM json_each(Ppaid) p "
        "WHERE json_extract(p.value, '$[0]') <= '%1 23:59:59'), 0)";
    Figures f;
    f.day = day;
    f.entries = one("SELECT count(*) " + ofDay);
    f.bought = one("SELECT coalesce(sum(" + cents + "), 0) " + ofDay + " AND Plx = '买入'");
    f.sold = one("SELECT coalesce(sum(" + cents + "), 0) " + ofDay + " AND Plx = '卖出'");
    f.creditBought = one("SELECT coalesce(sum(" + cents + "), 0) " + ofDay +
                         " AND Plx = '买入' AND Pcredit = 1");
    f.creditSold = one("SELECT coalesce(sum(" + cents + "), 0) " + ofDay +
                       " AND Plx = '卖出' AND Pcredit = 1");
    f.unpaidBought = one("SELECT coalesce(sum(" + cents + " - " + paidByEnd + "), 0) " + ofDay +
                         " AND Plx = '买入' AND Pcredit = 1");
    f.unpaidSold = one("SELECT coalesce(sum(" + cents + " - " + paidByEnd + "), 0) " + ofDay +
                       " AND Plx = '卖出' AND Pcredit = 1");
    // Every payment by its day, listed once per connection.
    p.exec("CREATE TEMP TABLE IF NOT EXISTS payments AS SELECT substr(json_extract(p.value, "
           "'$[0]'), 1, 10) AS day, Plx AS kind, json_extract(p.value, '$[1]') AS cents "
           "FROM tb_jy, json_each(tb_jy.Ppaid) p; "
           "CREATE INDEX IF NOT EXISTS payments_day ON payments (day)");
    const QString payments =
        "SELECT coalesce(sum(cents), 0) FROM payments WHERE day = '%1' AND kind = ";
    f.received = one(payments + "'卖出'");
    f.paidOut = one(payments + "'买入'");
    return f;
}

// A sale of `cents` on `day` at `time`, on credit to 王记 when `credit`.
JournalEntry sale(Stores& s, TestClock& clock, const QDate& day, const char* time, qint64 cents,
                  bool credit = false, EntryKind kind = EntryKind::Sell) {
    clock.now = QDateTime(day, QTime::fromString(QString::fromLatin1(time), "HH:mm:ss"));
    return s.journal
        .addEntry(kind, "米", cents, {}, std::nullopt, {}, {QStringLiteral("王记"), credit})
        .value();
}

} // namespace

class TestDayClose : public QObject {
    Q_OBJECT
private slots:
    // A day with cash and credit both ways, payments on that day and on others, and entries
    // the day before and after it and at its first and last second.
    void figuresOfADay() {
        ProgramDir p;
        TestClock clock;
        Stores& s = p.store();
        sale(s, clock, kDay.addDays(-1), "23:59:59", 100000);
        const JournalEntry old = sale(s, clock, kDay.addDays(-1), "10:00:00", 5000, true);
        sale(s, clock, kDay, "00:00:00", 1250);
        sale(s, clock, kDay, "12:00:00", 800, false, EntryKind::Buy);
        const JournalEntry credit = sale(s, clock, kDay, "13:00:00", 3000, true);
        const JournalEntry owe = sale(s, clock, kDay, "14:00:00", 2000, true, EntryKind::Buy);
        sale(s, clock, kDay, "23:59:59", 1);
        sale(s, clock, kDay.addDays(1), "00:00:00", 700000);
        clock.now = QDateTime(kDay, QTime(18, 0));
        QVERIFY(s.journal.pay(old.id, 2000));    // received today for yesterday's sale
        QVERIFY(s.journal.pay(credit.id, 1000)); // and for today's
        QVERIFY(s.journal.pay(owe.id, 500));     // paid out for today's purchase
        clock.now = QDateTime(kDay.addDays(1), QTime(9, 0));
        QVERIFY(s.journal.pay(credit.id, 500)); // tomorrow: still unpaid at today's end

        const Journal j = s.journal.loadJournal().value();
        const Figures f = DayClose::figures(j, kDay);
        QCOMPARE(f.entries, 5);
        QCOMPARE(f.sold, 1250 + 3000 + 1);
        QCOMPARE(f.bought, 800 + 2000);
        QCOMPARE(f.net(), 4251 - 2800);
        QCOMPARE(f.creditSold, 3000);
        QCOMPARE(f.unpaidSold, 2000);
        QCOMPARE(f.creditBought, 2000);
        QCOMPARE(f.unpaidBought, 1500);
        QCOMPARE(f.received, 3000);
        QCOMPARE(f.paidOut, 500);
        QCOMPARE(f.cashIn(), 1251 + 3000);
        QCOMPARE(f.cashOut(), 800 + 500);
        QCOMPARE(f, sqlFigures(p, kDay));

        // The month holds the same day, and the others each with their own.
        const QList<Figures> month = DayClose::month(j, kDay);
        QCOMPARE(month.size(), 30);
        QCOMPARE(month[14], f);
        QCOMPARE(month[13], sqlFigures(p, kDay.addDays(-1)));
        QCOMPARE(month[15], sqlFigures(p, kDay.addDays(1)));
        QCOMPARE(month[15].received, 500);
        QCOMPARE(month[0], Figures{QDate(2026, 6, 1)});
    }

    // 应有现金 and the difference, counted or not.
    void expectedCashAndDifference_data() {
        QTest::addColumn<std::optional<qint64>>("opening");
        QTest::addColumn<std::optional<qint64>>("counted");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QString>("difference");
        const std::optional<qint64> none;
        // The day: cash in 45.00, cash out 8.00.
        QTest::newRow("nothing counted") << none << none << qint64(3700) << QString();
        QTest::newRow("as expected") << std::optional<qint64>(10000) << std::optional<qint64>(13700)
                                     << qint64(13700) << QStringLiteral("无差额");
        QTest::newRow("more") << std::optional<qint64>(10000) << std::optional<qint64>(14900)
                              << qint64(13700) << QStringLiteral("长款 12.00 元");
        QTest::newRow("less") << none << std::optional<qint64>(3650) << qint64(3700)
                              << QStringLiteral("短款 0.50 元");
    }
    // A day's sums, and an item's, are checked: 100,000 sales of the largest amount run past
    // 64 bits and are said to be out of range, never wrapped round.
    void sumsOfADayNeverWrap() {
        ProgramDir p;
        p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
               "SELECT '2026-06-15 10:00:00', '卖出', '米', '999999999999.99', NULL FROM n");
        const Journal j = p.store().journal.loadJournal().value();
        QVERIFY(DayClose::figures(j, QDate(2026, 6, 15)).overflowed);
        const QList<DayClose::ItemDay> items = DayClose::byItem(j, QDate(2026, 6, 15));
        QCOMPARE(items.size(), 1);
        QVERIFY(items[0].overflowed);
        QCOMPARE(items[0].entries, 100000);
    }

    void expectedCashAndDifference() {
        QFETCH(std::optional<qint64>, opening);
        QFETCH(std::optional<qint64>, counted);
        QFETCH(qint64, expected);
        QFETCH(QString, difference);
        Close c;
        c.figures.sold = 5000;
        c.figures.creditSold = 1000;
        c.figures.received = 500;
        c.figures.bought = 800;
        c.opening = opening;
        c.counted = counted;
        QCOMPARE(c.expected(), expected);
        QCOMPARE(DayClose::differenceText(c), difference);
    }

    // Saving, reopening and saving again, each a change that undo takes back and redo makes
    // again; the cash counted is offered to the next day.
    void closeAndReopen() {
        ProgramDir p;
        TestClock clock;
        Stores& s = p.store();
        CloseStore closes(s.session);
        sale(s, clock, kDay, "09:00:00", 4500);
        QVERIFY(!closes.stands(kDay).value());
        QVERIFY(!closes.reopen(kDay).value()); // nothing to open

        clock.now = QDateTime(kDay, QTime(20, 0));
        Close c;
        c.figures = DayClose::figures(s.journal.loadJournal().value(), kDay);
        c.opening = 10000;
        c.counted = 14400;
        c.note = QStringLiteral(" 少了一张 ");
        const Close saved = closes.save(c).value();
        QCOMPARE(saved.saved, QStringLiteral("2026-06-15 20:00:00"));
        QCOMPARE(saved.note, QStringLiteral("少了一张"));
        QCOMPARE(closes.close(kDay).value(), std::optional<Close>(saved));
        QVERIFY(closes.stands(kDay).value());
        QCOMPARE(DayClose::differenceText(saved), QStringLiteral("短款 1.00 元"));
        QCOMPARE(closes.countedBefore(kDay.addDays(3)).value(), std::optional<qint64>(14400));
        QCOMPARE(closes.countedBefore(kDay).value(), std::nullopt);

        clock.advance(60);
        QVERIFY(closes.reopen(kDay).value());
        QVERIFY(!closes.stands(kDay).value());
        QCOMPARE(closes.close(kDay).value()->reopened, QStringLiteral("2026-06-15 20:01:00"));
        QVERIFY(!closes.reopen(kDay).value()); // open already
        sale(s, clock, kDay, "21:00:00", 100);
        clock.now = QDateTime(kDay, QTime(22, 0));
        c.figures = DayClose::figures(s.journal.loadJournal().value(), kDay);
        c.counted = 14500;
        QVERIFY(closes.save(c));
        QVERIFY(closes.stands(kDay).value());
        QCOMPARE(closes.month(kDay).value().size(), 1);
        QCOMPARE(closes.month(kDay).value()[0].figures.sold, 4600);

        // Back, step by step: the second save, the add, the reopening, the first save.
        QCOMPARE(s.changes.pending(ChangeLog::Direction::Undo).value(),
                 QStringLiteral("结账 2026-06-15 的日结"));
        const ChangeLog::Step undone = s.changes.undo().value();
        QCOMPARE(undone.message, QStringLiteral("已撤销：结账 2026-06-15 的日结"));
        QCOMPARE(undone.days, std::vector<QDate>{kDay});
        QVERIFY(undone.entries.empty());
        QCOMPARE(closes.close(kDay).value()->reopened, QStringLiteral("2026-06-15 20:01:00"));
        QVERIFY(s.changes.undo()); // the add
        QCOMPARE(s.changes.undo()->message, QStringLiteral("已撤销：重新打开 2026-06-15 的日结"));
        QCOMPARE(closes.close(kDay).value(), std::optional<Close>(saved));
        QVERIFY(s.changes.undo());
        QCOMPARE(closes.close(kDay).value(), std::nullopt);
        QCOMPARE(p.column("SELECT count(*) FROM tb_close"), QStringList{"0"});
        // And forth again.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(s.changes.redo()->outcome, ChangeLog::Step::Done);
        QCOMPARE(closes.close(kDay).value()->counted, std::optional<qint64>(14500));
        QVERIFY(closes.stands(kDay).value());

        // A close another program changed is not undone over.
        p.exec("UPDATE tb_close SET note = 'x'");
        QCOMPARE(s.changes.undo()->outcome, ChangeLog::Step::Stopped);
        QCOMPARE(closes.close(kDay).value()->note, QStringLiteral("x"));
    }

    // A backup carries the closes and their records; a restore checks both.
    void closesGoThroughBackupAndRestore() {
        ProgramDir p;
        TestClock clock;
        Stores& s = p.store();
        CloseStore closes(s.session);
        sale(s, clock, kDay, "09:00:00", 4500);
        Close c;
        c.figures = DayClose::figures(s.journal.loadJournal().value(), kDay);
        QVERIFY(closes.save(c));
        const QString backup = p.dir() + "/copy.hdb";
        QVERIFY(s.files.backupTo(backup));
        QVERIFY(closes.reopen(kDay));
        QVERIFY(s.files.restoreFrom(backup));
        QVERIFY(closes.stands(kDay).value());
        QCOMPARE(s.changes.undo()->message, QStringLiteral("已撤销：结账 2026-06-15 的日结"));
        QCOMPARE(closes.close(kDay).value(), std::nullopt);

        for (const char* crafted : {"UPDATE tb_close SET day = '2026-02-30'",
                                    "UPDATE tb_log SET now_close = '{\"day\":1}' "
                                    "WHERE now_close IS NOT NULL",
                                    "UPDATE tb_log SET entry = -1 WHERE op = 'close'"}) {
            QVERIFY(s.files.backupTo(backup)); // with its close undone: none in the table
            QVERIFY(s.changes.redo());
            QVERIFY(s.files.backupTo(backup));
            {
                std::unique_ptr<Db> db = Db::openExisting(backup, ProgramDir::key());
                db->exec(crafted);
            }
            const Status restored = s.files.restoreFrom(backup);
            QVERIFY2(!restored, crafted);
            QVERIFY(closes.stands(kDay).value());
            QVERIFY(s.changes.undo());
        }
    }

    // A file of an earlier version reads as without closes and gets the table with its
    // first close, in the same transaction.
    void olderFileGetsItsClosesWithTheFirst() {
        ProgramDir p;
        p.exec("DROP TABLE tb_close; ALTER TABLE tb_log DROP COLUMN was_close; "
               "ALTER TABLE tb_log DROP COLUMN now_close; PRAGMA user_version = 5");
        Stores& s = p.store();
        CloseStore closes(s.session);
        QVERIFY(!closes.stands(kDay).value());
        QCOMPARE(closes.close(kDay).value(), std::nullopt);
        QCOMPARE(closes.countedBefore(kDay).value(), std::nullopt);
        QVERIFY(closes.month(kDay).value().isEmpty());
        QVERIFY(!closes.reopen(kDay).value());
        QCOMPARE(p.column("PRAGMA user_version"), QStringList{"5"});
        QCOMPARE(s.changes.pending(ChangeLog::Direction::Undo).value(), QString());
        Close c;
        c.figures.day = kDay;
        QVERIFY(closes.save(c));
        QCOMPARE(p.column("PRAGMA user_version"), QStringList{QString::number(Schema::kVersion)});
        QVERIFY(closes.stands(kDay).value());
        QCOMPARE(s.changes.undo()->message, QStringLiteral("已撤销：结账 2026-06-15 的日结"));
    }

    // The figures of 1,000 random days of a journal of 10^6 entries, a few on credit and
    // paid in part, equal the engine's sums over the file.
    void figuresEqualTheFilesSums() {
        ProgramDir p;
        p.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
               "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz, Pparty, Pcredit, Ppaid) "
               "SELECT datetime('2024-01-01', '+' || (i * 97 % 94608000) || ' seconds'), "
               "CASE WHEN i % 3 = 0 THEN '买入' ELSE '卖出' END, '米', "
               "printf('%d.%02d', i % 5000, i % 100), '', "
               "CASE WHEN i % 50 = 0 THEN '王记' END, CASE WHEN i % 50 = 0 THEN 1 END, "
               "CASE WHEN i % 100 = 0 THEN json_array(json_array(datetime('2024-01-01', '+' || "
               "(i * 97 % 94608000 + i % 3 * 43200) || ' seconds'), i % 5000 * 50)) END "
               "FROM n");
        const Journal j = p.store().journal.loadJournal().value();
        QCOMPARE(j.size(), 1000000);
        QRandomGenerator rng(44);
        QElapsedTimer timer;
        qint64 inMemory = 0;
        for (int i = 0; i < 1000; ++i) {
            const QDate day = QDate(2024, 1, 1).addDays(rng.bounded(1100));
            timer.start();
            const Figures f = DayClose::figures(j, day);
            inMemory += timer.nsecsElapsed();
            QCOMPARE(f, sqlFigures(p, day, i > 0));
        }
        qInfo("one day's figures at 10^6 entries: %.2f ms on average", double(inMemory) / 1e9);
    }
};

QTEST_GUILESS_MAIN(TestDayClose)
#include "tst_dayclose.moc"
