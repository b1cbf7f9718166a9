#include "Clock.h"
#include "DataFile.h"
#include "Driver.h"
#include "Files.h"
#include "Fixture.h"
#include "FrmChart.h"
#include "FrmFind.h"
#include "FrmItems.h"
#include "FrmMain.h"
#include "FrmOwed.h"
#include "FrmSet.h"
#include "JournalModel.h"
#include "JournalQuery.h"
#include "Msg.h"
#include "QueryReport.h"
#include "SaveFile.h"
#include "Stores.h"
#include "TestClock.h"
#include "Twips.h"

#include "JournalView.h"
#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPdfWriter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <unistd.h>

namespace {
// Owns the program directory and the window over its store. The order of the members matters: w is
// destroyed before p, so the window is gone before the store it was given.
struct FindFixture {
    ProgramDir p;
    std::unique_ptr<FrmFind> w;
    // The window is built on the first call and the same one is returned afterwards. Resetting w
    // makes the next call build a new one over the same store, which is how the balance test
    // checks what is remembered. The other helpers go through here, so the first of them to be
    // called also opens the window and runs its opening query.
    FrmFind& open() {
        if (!w) {
            w = std::make_unique<FrmFind>(p.store(), JournalSnapshot(), nullptr);
            w->show();
        }
        return *w;
    }
    // Stores the texts as given, so a test decides the exact second and the exact spelling of an
    // amount. The default remark is an optional that holds a QString; passing std::nullopt stores
    // a Null instead.
    void add(const char* time, const QString& kind, const char* amount,
             std::optional<QString> remark = QString()) {
        p.addRaw(QString::fromLatin1(time), kind, QStringLiteral("苹果"),
                 QString::fromLatin1(amount), remark);
    }
    // Sets the two date fields without running a query. What is listed, and what an export writes,
    // stays as it was until pressQuery or chooseKind is called.
    void range(QDate a, QDate b) {
        open().findChild<QDateEdit*>("DtA")->setDate(a);
        open().findChild<QDateEdit*>("DtB")->setDate(b);
    }
    void pressQuery() { Driver::click(&open(), "Command2"); }
    // The indexes are 0 for all entries, 1 for buys and 2 for sales. Setting the index from code
    // does not emit activated, so the signal is sent by hand; it is what runs the query with the
    // new kind.
    void chooseKind(int index) {
        auto* cmb = open().findChild<QComboBox*>("CmbLx");
        cmb->setCurrentIndex(index);
        emit cmb->activated(index); // as when the user picks it
    }
    // Reads the display text of each row in the order of the model, so comparing it with a list
    // checks the content, the order and the number of rows at once.
    QStringList column(int col) {
        QStringList out;
        for (int r = 0; r < open().model()->rowCount(); ++r)
            out << open().model()->index(r, col).data().toString();
        return out;
    }
    QString total() { return open().findChild<QLabel*>("LblTj")->text(); }
};

// The lines of the CSV that the window's export writes of what it lists.
QList<QByteArray> exportedLines(FrmFind& w) {
    QTemporaryDir dir;
    setSaveFileAnswer([&](const QString&) { return dir.filePath("out.csv"); });
    Driver::click(&w, "CmdExport");
    setSaveFileAnswer({});
    QFile file(dir.filePath("out.csv"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
}

// Sets the time to noon on 2026-06-15, so that the window opens on 2026-06-14 to 2026-06-16. Tests
// declare it ahead of the fixture, because the window takes its first dates from the clock when it
// is built.
struct FixedDay : TestClock {
    FixedDay() : TestClock(QDateTime(QDate(2026, 6, 15), QTime(12, 0))) {}
};
} // namespace

class TestFind : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and before each row of a data-driven one, so a test that compares the
    // number of recorded messages with a fixed value counts from here.
    void init() { Msg::startRecording(); }

    void opensOnYesterdayToTomorrowAndListsIt() {
        // A date stands for its midnight at both ends of the range, and both midnights belong to
        // it. Of the five entries, the one a second before the start and the one a second after
        // the end stay out, which leaves 2.00 + 3.50 + 4.00 = 9.50.
        FixedDay day;
        FindFixture f;
        f.add("2026-06-13 23:59:59", kBuy, "1.00"); // the day before yesterday
        f.add("2026-06-14 00:00:00", kBuy, "2.00");
        f.add("2026-06-15 18:30:00", kSell, "3.50", std::nullopt);
        f.add("2026-06-16 00:00:00", kSell, "4.00"); // midnight of the end date: included
        f.add("2026-06-16 00:00:01", kSell, "8.00");
        FrmFind& w = f.open();
        QCOMPARE(w.windowTitle(), QStringLiteral("查询统计"));
        QCOMPARE(w.findChild<QDateEdit*>("DtA")->date(), QDate(2026, 6, 14));
        QCOMPARE(w.findChild<QDateEdit*>("DtB")->date(), QDate(2026, 6, 16));
        QCOMPARE(w.findChild<QComboBox*>("CmbLx")->currentText(), QStringLiteral("所有交易"));
        // The first column numbers the listed rows. The entries shown were the second to the
        // fourth to be stored, yet they read 1 to 3.
        QCOMPARE(f.column(0), (QStringList{"1", "2", "3"}));
        QCOMPARE(f.column(1), (QStringList{"2026-06-14 00:00:00", "2026-06-15 18:30:00",
                                           "2026-06-16 00:00:00"}));
        QCOMPARE(f.column(5), (QStringList{"", "", ""})); // a Null remark shows empty
        // The total is written without trailing zeros, so 9.50 reads 9.5, while the amount column
        // keeps the text as it was stored.
        QCOMPARE(f.total(), QStringLiteral("总金额合计为：9.5 元"));
        const QStringList headers = {"买卖编号", "买卖时间", "买入/卖出",
                                     "买卖名称", "买卖金额", "备注信息"};
        for (int c = 0; c < 6; ++c)
            QCOMPARE(w.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                     headers[c]);
    }

    void sameStartAndEndListsMidnightOnly() {
        FindFixture f;
        f.add("2026-02-01 00:00:00", kBuy, "1.00");
        f.add("2026-02-01 00:00:01", kBuy, "2.00");
        f.add("2026-02-01 12:00:00", kBuy, "3.00");
        // With the same date at both ends the range shrinks to a single second, the midnight of
        // that day. To list a whole day the end has to be the day after.
        f.range(QDate(2026, 2, 1), QDate(2026, 2, 1));
        f.pressQuery();
        QCOMPARE(f.column(1), QStringList{"2026-02-01 00:00:00"});
        f.range(QDate(2026, 2, 2), QDate(2026, 1, 1)); // reversed: nothing
        f.pressQuery();
        QCOMPARE(f.open().model()->rowCount(), 0);
        QCOMPARE(f.total(), QStringLiteral("总金额合计为：0 元"));
    }

    void kindsAndTheirTotals_data() {
        // The kind is the index in the list of kinds, and it also changes the wording in front of
        // the total: all, bought or sold.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("total");
        QTest::newRow("all") << 0 << QStringList{"0.10", "5.00", "0.20"} << "总金额合计为：5.3 元";
        // 0.10 + 0.20 has to read 0.3. Added as binary doubles the two give 0.30000000000000004,
        // so the row would show a sum that is not exact if it were printed in full.
        QTest::newRow("buy") << 1 << QStringList{"0.10", "0.20"} << "买入金额合计为：0.3 元";
        QTest::newRow("sell") << 2 << QStringList{"5.00"} << "卖出金额合计为：5 元";
    }
    void kindsAndTheirTotals() {
        QFETCH(int, kind);
        QFETCH(QStringList, amounts);
        QFETCH(QString, total);
        FindFixture f;
        f.add("2026-03-01 10:00:00", kBuy, "0.10");
        f.add("2026-03-01 11:00:00", kSell, "5.00");
        f.add("2026-03-02 09:00:00", kBuy, "0.20");
        // The last entry is at 09:00 on 2 March. The end date reaches only to its own midnight, so
        // it has to be 3 March for that entry to be listed.
        f.range(QDate(2026, 3, 1), QDate(2026, 3, 3));
        // Choosing the kind runs the query with the dates just set; no click on the button is
        // needed.
        f.chooseKind(kind);
        QCOMPARE(f.column(4), amounts);
        QCOMPARE(f.column(0).first(), QStringLiteral("1")); // numbered from 1 in every query
        QCOMPARE(f.total(), total);
    }

    void buttonListsAllKindsWhateverTheList() {
        FindFixture f;
        f.add("2026-03-01 10:00:00", kBuy, "1.00");
        f.add("2026-03-01 11:00:00", kSell, "2.00");
        f.range(QDate(2026, 3, 1), QDate(2026, 3, 2));
        // Choosing buys lists one entry. The button then lists both, 1.00 + 2.00 = 3, although the
        // list of kinds still reads 买入. The text in that list therefore does not tell which kind
        // the rows were queried with.
        f.chooseKind(1);
        QCOMPARE(f.open().model()->rowCount(), 1);
        f.pressQuery();
        QCOMPARE(f.open().model()->rowCount(), 2);
        QCOMPARE(f.total(), QStringLiteral("总金额合计为：3 元"));
        QCOMPARE(f.open().findChild<QComboBox*>("CmbLx")->currentText(), QStringLiteral("买入"));
    }

    void exactTotalsAtLargeSums_data() {
        // The sums sit where a short number format would lose digits: with six significant digits
        // 100000.05 would read 100000. The first row also carries through all its digits, as
        // 99999.99 + 0.01 = 100000.
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("total");
        QTest::newRow("100,000") << QStringList{"99999.99", "0.01"} << "总金额合计为：100000 元";
        QTest::newRow("above 100,000")
            << QStringList{"100000.00", "0.05"} << "总金额合计为：100000.05 元";
        QTest::newRow("1,234,567.89") << QStringList{"1234567.89"} << "总金额合计为：1234567.89 元";
        QTest::newRow("above 10,000,000")
            << QStringList{"12345678.91", "0.10"} << "总金额合计为：12345679.01 元";
    }
    void exactTotalsAtLargeSums() {
        QFETCH(QStringList, amounts);
        QFETCH(QString, total);
        FindFixture f;
        // All amounts get the same time stamp, so entries with equal stamps have to be listed and
        // summed one by one.
        for (const QString& a : amounts)
            f.add("2026-03-01 10:00:00", kBuy, a.toLatin1().constData());
        f.range(QDate(2026, 3, 1), QDate(2026, 3, 2));
        f.pressQuery();
        QCOMPARE(f.total(), total);
    }

    void shortAndLongRangesBothListInEntryOrder() {
        FindFixture f;
        // Entered out of time order, as a re-stamped sale is; a decade of other entries
        // makes the short range go through the time index.
        f.add("2026-03-02 10:00:00", kSell, "1.00");
        // This buy is earlier than the sale above but was entered after it, so the expected lists
        // start with 1.00 and then 2.00. Sorting by time would turn the two round.
        f.add("2026-03-01 10:00:00", kBuy, "2.00");
        f.add("2016-01-01 10:00:00", kBuy, "4.00");
        f.add("2036-01-01 10:00:00", kBuy, "8.00");
        f.range(QDate(2026, 3, 1), QDate(2026, 3, 3));
        f.pressQuery();
        QCOMPARE(f.column(4), (QStringList{"1.00", "2.00"}));
        // The widened range takes in the entry of 2016 and still leaves out the one of 2036. The
        // amounts 1, 2, 4 and 8 make each possible set of entries add up to a different total.
        f.range(QDate(2010, 1, 1), QDate(2030, 1, 1)); // most of the journal's time
        f.pressQuery();
        QCOMPARE(f.column(4), (QStringList{"1.00", "2.00", "4.00"}));
        f.range(QDate(2000, 1, 1), QDate(2040, 1, 1)); // all of it
        f.pressQuery();
        QCOMPARE(f.column(4), (QStringList{"1.00", "2.00", "4.00", "8.00"}));
        QCOMPARE(f.total(), QStringLiteral("总金额合计为：15 元"));
    }

    void storeFailureWarnsAndKeepsTheWindow() {
        FindFixture f;
        f.add("2026-03-01 10:00:00", kBuy, "1.00");
        f.range(QDate(2026, 3, 1), QDate(2026, 3, 2));
        f.pressQuery();
        // The session is closed before the file is overwritten, so the next query has to open the
        // file again and meets 2048 bytes that are no database.
        f.p.store().session.close();
        QFile file(f.p.dataPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(2048, 'q'));
        file.close();
        f.pressQuery();
        // The failed query gives one warning, which names the data file, and leaves the row of the
        // query before it in the list.
        QCOMPARE(Msg::recorded().size(), 1);
        QVERIFY(Msg::recorded().first().text.contains(f.p.dataPath()));
        QVERIFY(f.open().isVisible());
        QCOMPARE(f.open().model()->rowCount(), 1);
    }

    // The query of the loaded journal gives what the query of the file gives: the same
    // entries in the same order, the same exact total, on random ranges of a journal with
    // out-of-order stamps, odd kinds, Nulls and amounts that are no number. A file of an
    // older program may hold entries without a time stamp: they lie in no range.
    void loadedJournalAnswersAsTheFileDoes() {
        ProgramDir p;
        // The seed is fixed, so each run builds the same journal and the same ranges, and a
        // failure can be repeated.
        QRandomGenerator rng(20261213);
        const QString kinds[] = {kBuy, kSell, QStringLiteral("其他")};
        const QStringList amounts = {"1.00", "0.01", "12.50", "abc", "-3.30", "999999999.99"};
        // The table is made anew with plain columns that accept Null, because entries without a
        // time or a kind have to be stored. The index on Ptime is created again too, as dropping
        // the table removes it.
        p.exec("DROP TABLE tb_jy; CREATE TABLE tb_jy (id INTEGER PRIMARY KEY, Ptime TEXT, "
               "Plx TEXT, Pname TEXT, Pcon TEXT, Pbz TEXT);"
               "CREATE INDEX tb_jy_Ptime ON tb_jy (Ptime)");
        p.addRaw(std::nullopt, kBuy, QStringLiteral("x"), QStringLiteral("5.00"), QString());
        // One transaction around the inserts saves a commit for each of the 3000 entries.
        p.exec("BEGIN");
        for (int i = 0; i < 3000; ++i) {
            // 3 * 365 * 86400 is 94,608,000 seconds, which fits an int. The stamps run from the
            // start of 2024 to the end of 2026-12-30, in no order, so the order of entry and the
            // order of time differ.
            const QDateTime t = QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                                    .addSecs(qint64(rng.bounded(3 * 365 * 86400)));
            const bool midnight = rng.bounded(10) == 0; // range ends fall on entries too
            const QString time = midnight ? t.date().toString("yyyy-MM-dd") + " 00:00:00"
                                          : t.toString("yyyy-MM-dd HH:mm:ss");
            std::optional<QString> kind = kinds[rng.bounded(3)];
            // About one entry in fifty gets a Null kind, besides those of the kind 其他. The query
            // for all, for buys and for sales has to treat both the same way in memory and in the
            // file.
            if (rng.bounded(50) == 0)
                kind = std::nullopt;
            p.addRaw(time, kind, QStringLiteral("x"), amounts[rng.bounded(int(amounts.size()))],
                     QString());
            // Adds entries without a stamp at 0, 1000 and 2000, so that they stand among the
            // others and not just at the start of the table.
            if (i % 1000 == 0)
                p.addRaw(std::nullopt, kSell, QStringLiteral("x"), QStringLiteral("7.00"),
                         QString());
        }
        p.exec("COMMIT");
        const Result<Journal> loaded = p.store().journal.loadJournal();
        QVERIFY(loaded);
        // Here std::nullopt asks for all kinds. For an entry passed to addRaw it means something
        // else, a kind that is Null.
        const std::optional<EntryKind> wanted[] = {std::nullopt, EntryKind::Buy, EntryKind::Sell};
        for (int round = 0; round < 60; ++round) {
            QDate from = QDate(2023, 12, 1).addDays(rng.bounded(3 * 365 + 60));
            // The end lies between 20 days before the start and 379 days after it, so about one
            // range in twenty is reversed and both sides have to agree on that too.
            QDate to = from.addDays(rng.bounded(400) - 20);
            // This happens in rounds 0, 10, 20, 30, 40 and 50. As the kind goes by the round
            // modulo 3, each of the three kinds meets the full range twice.
            if (round % 10 == 0) // a range around everything
                from = QDate(2000, 1, 1), to = QDate(2100, 1, 1);
            const std::optional<EntryKind> kind = wanted[round % 3];
            const Result<Journal> file = p.store().journal.findRange(from, to, kind);
            QVERIFY(file);
            const JournalSelection memory = selectRange(*loaded, from, to, kind);
            // Names the range and the kind in the failure message, with -1 for all kinds, since
            // the loop would otherwise not tell which round went wrong.
            const QString where = QStringLiteral("%1 to %2, kind %3")
                                      .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))
                                      .arg(kind ? int(*kind) : -1);
            // The sizes are compared first, so the loop below can index both sides with the same
            // r. There memory.row(r) is a position in the loaded journal, which id() turns into
            // the id of the entry.
            QVERIFY2(memory.size() == file->size(), qPrintable(where));
            for (qsizetype r = 0; r < memory.size(); ++r)
                QVERIFY2(loaded->id(memory.row(r)) == file->id(r), qPrintable(where));
            // The totals are compared as whole cents, without rounding, together with the flag for
            // a sum that overflowed. Both sides also have to agree on what amounts such as "abc"
            // and "-3.30" add.
            QVERIFY2(memory.totalCents() == file->totalCents() &&
                         memory.totalOverflowed() == file->totalOverflowed(),
                     qPrintable(where));
        }
    }

    // Opened from the main window the query picks from the list in memory; once another
    // program has written the file, the file answers.
    void queryFromTheMainWindowFollowsOtherWriters() {
        FixedDay day;
        MainWindowFixture m;
        // This entry is stored before main() is first called, so it is there when the main window
        // opens. The one below is written to the file behind the back of the open window, as
        // another program would do it.
        m.p.addRaw(QStringLiteral("2026-06-15 08:00:00"), kBuy, QStringLiteral("1.00"));
        m.main().cmdFind();
        auto* w = m.dialog<FrmFind>();
        QCOMPARE(w->model()->rowCount(), 1);
        m.p.addRaw(QStringLiteral("2026-06-15 09:00:00"), kSell, QStringLiteral("2.00"));
        // The click has to find the second entry, which the window was not told of, and the total
        // has to follow: 1.00 + 2.00 = 3.
        Driver::click(w, "Command2");
        QCOMPARE(w->model()->rowCount(), 2);
        QCOMPARE(w->findChild<QLabel*>("LblTj")->text(), QStringLiteral("总金额合计为：3 元"));
    }

    // 应收应付 lists each counterparty's open entries with what is owed; a payment on a
    // counterparty goes to its oldest entries first, never more than is owed, and changes
    // the main window's entries. Without credit recorded the command is not there.
    void owedByCounterpartyAndPaidOldestFirst() {
        MainWindowFixture m;
        const auto owedWindow = [&] {
            QTest::keyClick(&m.main(), Qt::Key_K, Qt::ControlModifier);
            return m.dialog<FrmOwed>();
        };
        Stores& s = m.p.store();
        const Credit::Terms wang{QStringLiteral("王记"), true}, li{QStringLiteral("李四"), true};
        QVERIFY(s.journal.addEntry(EntryKind::Sell, "米", 5000, {}, std::nullopt, {}, wang));
        QVERIFY(s.journal.addEntry(EntryKind::Buy, "面", 1200, {}, std::nullopt, {}, li));
        QVERIFY(s.journal.addEntry(EntryKind::Sell, "油", 3000, {}, std::nullopt, {}, wang));
        QVERIFY(s.journal.addEntry(EntryKind::Sell, "盐", 100, {}, std::nullopt, {},
                                   {QStringLiteral("王记"), false})); // paid at once
        QVERIFY(reloadJournal(m.main()));
        QVERIFY(!owedWindow());
        m.p.exec("INSERT INTO tb_sysinf VALUES ('boolcredit', '1')");
        m.main().cmdSet();
        m.main().findChild<FrmSet*>()->reject();
        FrmOwed* w = owedWindow();
        QVERIFY(w);
        auto* lv = w->findChild<QTreeWidget*>("LvOwed");
        QCOMPARE(lv->topLevelItemCount(), 2);
        QCOMPARE(lv->topLevelItem(0)->text(0), QStringLiteral("王记 应收"));
        QCOMPARE(lv->topLevelItem(0)->text(4), QStringLiteral("80.00"));
        QCOMPARE(lv->topLevelItem(0)->childCount(), 2);
        QCOMPARE(lv->topLevelItem(1)->text(0), QStringLiteral("李四 应付"));
        QCOMPARE(w->findChild<QLabel*>("LblTotals")->text(),
                 QStringLiteral("应收合计：80 元　　应付合计：12 元"));
        auto* amount = w->findChild<QLineEdit*>("TxtPay");
        QCOMPARE(amount->text(), QStringLiteral("80.00"));
        amount->setText(QStringLiteral("80.01"));
        Driver::click(w, "CmdPay");
        QCOMPARE(Msg::recorded().last().text,
                 QStringLiteral("付款金额须大于 0，且不超过未付的 80.00 元！"));
        amount->setText(QStringLiteral("60"));
        Driver::click(w, "CmdPay");
        QCOMPARE(m.p.column("SELECT Pname || ' ' || coalesce(json_extract(Ppaid, '$[0][1]'), 0) "
                            "FROM tb_jy ORDER BY id"),
                 (QStringList{"米 5000", "面 0", "油 1000", "盐 0"}));
        QCOMPARE(lv->topLevelItem(0)->childCount(), 1); // 米 paid in full
        QCOMPARE(lv->topLevelItem(0)->text(4), QStringLiteral("20.00"));
        QCOMPARE(w->findChild<QLabel*>("LblTotals")->text(),
                 QStringLiteral("应收合计：20 元　　应付合计：12 元"));
        // The main window holds the entries as paid.
        auto* shown = qobject_cast<JournalModel*>(journalRows(&m.main()));
        QVERIFY(shown);
        QCOMPARE(Credit::paidCents(shown->journal().measure(2, Journal::Paid)), 1000);
        w->reject();
        // One undo takes the whole payment back, from the file and from the list.
        QTest::keyClick(&m.main(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m.p.column("SELECT count(*) FROM tb_jy WHERE Ppaid IS NOT NULL"),
                 QStringList{"0"});
        QCOMPARE(Credit::paidCents(shown->journal().measure(0, Journal::Paid)), 0);
        QCOMPARE(Credit::paidCents(shown->journal().measure(2, Journal::Paid)), 0);
    }

    // With credit recorded the line of sums says what of the listed entries is still owed.
    void sumsSayWhatIsStillOwed() {
        FixedDay day;
        FindFixture f;
        f.p.exec("INSERT INTO tb_sysinf VALUES ('boolcredit', '1');"
                 "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz, Pparty, Pcredit, Ppaid) VALUES "
                 "('2026-06-14 08:00:00', '卖出', '米', '50.00', '', '王记', 1, "
                 "'[[\"2026-06-14 09:00:00\",2000]]'),"
                 "('2026-06-14 08:10:00', '买入', '面', '12.00', '', '李四', 1, NULL),"
                 "('2026-06-14 08:20:00', '卖出', '盐', '1.00', '', '王记', NULL, NULL)");
        FrmFind& w = f.open();
        QVERIFY2(w.findChild<QLabel*>("LblSums")->text().endsWith(
                     QStringLiteral("　其中赊账未收 30 元 / 未付 12 元")),
                 qPrintable(w.findChild<QLabel*>("LblSums")->text()));
    }

    // A shop that records quantities sees them after the remark, the balance last.
    void quantitiesAreListedWhenRecorded() {
        FixedDay day;
        FindFixture f;
        f.p.exec("INSERT INTO tb_sysinf VALUES ('boolqty', '1');"
                 "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz, Pqty, Punit, Pprice) VALUES "
                 "('2026-06-14 08:00:00', '买入', '大米', '160.00', '', '2.5', '袋', '64.00')");
        FrmFind& w = f.open();
        QCOMPARE(w.model()->columnCount(), 9);
        QCOMPARE(w.model()->headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("单价"));
        QCOMPARE(f.column(6), QStringList{"2.5"});
        QCOMPARE(f.column(8), QStringList{"64.00"});
        w.findChild<QCheckBox*>("ChkBalance")->setChecked(true);
        QCOMPARE(w.model()->columnCount(), 10);
        QCOMPARE(w.model()->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("结余"));
        QCOMPARE(f.column(9), QStringList{"-160.00"});
    }

    void reportButtonsComeAfterTheListsOwnControls() {
        FixedDay day;
        FindFixture f;
        FrmFind& w = f.open();
        const QRect lv = w.findChild<JournalView*>("Lv")->geometry();
        QCOMPARE(lv, twRect(240, 660, 8835, 5295)); // the list stays where it was
        // After the list's own controls: the search box, the balance column, the totals by
        // item, then what takes the list away.
        const QStringList names = {"CmdExit",   "TxtSearch", "ChkBalance", "CmdItems",
                                   "ChkByTime", "CmdExport", "CmdPrint",   "CmdChart"};
        const QStringList captions = {
            "关闭(&C)",       "",         "显示结余(&B)", "按物品汇总(&I)",
            "按时间排列(&T)", "导出(&E)", "打印(&P)",     "图表(&G)"};
        const auto nextByTab = [](QWidget* from) {
            QWidget* next = from->nextInFocusChain();
            while (next != from && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            return next;
        };
        for (int i = 0; i < names.size(); ++i) {
            auto* control = w.findChild<QWidget*>(names[i]);
            QVERIFY2(control, qPrintable(names[i]));
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                QCOMPARE(button->text(), captions[i]);
            if (i > 0) {
                QCOMPARE(nextByTab(w.findChild<QWidget*>(names[i - 1])), control);
                QVERIFY(control->geometry().top() > lv.bottom());
            }
        }
    }

    // The search box narrows what the query listed to the entries whose item name or
    // remark holds its text, whatever the case and width, as each key is typed; the count,
    // bought, sold and balance follow, with the range and the kind of the query.
    void searchNarrowsTheListAsTyped() {
        FixedDay day;
        FindFixture f;
        // Unlike the add of the fixture, this one sets the item name and reads item and remark as
        // UTF-8, as both hold Chinese text to search for.
        const auto add = [&](const char* time, const QString& kind, const char* item,
                             const char* amount, const char* remark) {
            f.p.addRaw(QString::fromLatin1(time), kind, QString::fromUtf8(item),
                       QString::fromLatin1(amount), QString::fromUtf8(remark));
        };
        add("2026-06-14 08:00:00", kBuy, "Flour", "10.00", "");
        add("2026-06-14 09:00:00", kSell, "面包", "25.50", "张三 FLOUR");
        add("2026-06-14 10:00:00", kBuy, "大米", "3.00", "李四");
        add("2026-06-10 10:00:00", kBuy, "flour", "99.00", ""); // before the range
        FrmFind& w = f.open();
        auto* box = w.findChild<QLineEdit*>("TxtSearch");
        auto* sums = w.findChild<QLabel*>("LblSums");
        // The balance is what was sold less what was bought: 25.5 - (10 + 3) = 12.5. The entry of
        // 10 June lies before the opening range and is not counted.
        QCOMPARE(sums->text(), u"共 3 条　买入 13 元　卖出 25.5 元　结余 12.5 元"_qs);

        box->setFocus();
        QTest::keyClicks(box, "fl");
        // The list follows the text from the event loop, not within the key press, so the events
        // have to be processed before the rows are read.
        QCoreApplication::processEvents();
        // Flour matches by its item name and 面包 by its remark, "张三 FLOUR". The flour of 10 June
        // has the right name but stays out, as the search works within the range of the query.
        QCOMPARE(f.column(JournalModel::ColItem), (QStringList{u"Flour"_qs, u"面包"_qs}));
        QCOMPARE(f.total(), u"总金额合计为：35.5 元"_qs);
        QCOMPARE(sums->text(), u"共 2 条　买入 10 元　卖出 25.5 元　结余 15.5 元"_qs);
        box->setText(u"ＦＬＯＵＲ"_qs); // full width
        QCoreApplication::processEvents();
        QCOMPARE(f.column(JournalModel::ColItem), (QStringList{u"Flour"_qs, u"面包"_qs}));
        box->setText(u"张三"_qs);
        QCoreApplication::processEvents();
        QCOMPARE(f.column(JournalModel::ColItem), QStringList{u"面包"_qs});

        // With the kind of the query: buys alone.
        f.chooseKind(1);
        // The search text is still 张三, which is in the remark of a sale alone. Among the buys
        // nothing is left, and an empty list gives zero sums, not blank ones.
        QCOMPARE(f.column(JournalModel::ColItem), QStringList());
        QCOMPARE(sums->text(), u"共 0 条　买入 0 元　卖出 0 元　结余 0 元"_qs);
        QCOMPARE(f.total(), u"买入金额合计为：0 元"_qs);
        box->clear();
        QCoreApplication::processEvents();
        // Clearing the box brings back the two buys and not the sale: the kind chosen last still
        // holds.
        QCOMPARE(f.column(JournalModel::ColItem), (QStringList{u"Flour"_qs, u"大米"_qs}));

        // Keys faster than the answers: only the text as it stands is answered.
        f.chooseKind(0);
        // The three texts are set without processing events in between. 李 is in the remark of 大米,
        // a buy of 3.00, so one row is left and the balance is 0 - 3 = -3.
        box->setText(u"f"_qs);
        box->setText(u"fl"_qs);
        box->setText(u"李"_qs);
        QCoreApplication::processEvents();
        QCOMPARE(f.column(JournalModel::ColItem), QStringList{u"大米"_qs});
        QCOMPARE(sums->text(), u"共 1 条　买入 3 元　卖出 0 元　结余 -3 元"_qs);
    }

    // An amount that is no number counts as 0 in the sums, and the sums say how many.
    void sumsNameTheAmountsThatAreNoNumber() {
        FixedDay day;
        FindFixture f;
        f.p.addRaw(u"2026-06-14 08:00:00"_qs, kBuy, u"面粉"_qs, u"10.00"_qs, QString());
        f.p.addRaw(u"2026-06-14 09:00:00"_qs, kBuy, u"面粉"_qs, u"1e5"_qs, QString());
        FrmFind& w = f.open();
        QCOMPARE(
            w.findChild<QLabel*>("LblSums")->text(),
            u"共 2 条　买入 10 元　卖出 0 元　结余 -10 元　其中 1 条的金额不是数字或是空的，按 0 计"_qs);
        QCOMPARE(f.column(JournalModel::ColAmount),
                 (QStringList{u"10.00"_qs, u"1e5（非数字）"_qs}));
    }

    // A running balance column, off at first, remembered in the data file; its last row
    // is the balance of what is listed, and it goes into the CSV.
    // The columns fit the list: no horizontal scroll bar with a few rows or with many
    // (a vertical scroll bar then), with the balance column or without it.
    void columnsFitTheList() {
        FixedDay day;
        FindFixture f;
        for (int i = 0; i < 60; ++i)
            f.add("2026-06-14 08:00:00", kSell, "1.00");
        FrmFind& w = f.open();
        auto* lv = w.findChild<JournalView*>("Lv");
        auto* check = w.findChild<QCheckBox*>("ChkBalance");
        for (const QDate& to : {QDate(2026, 6, 13), QDate(2026, 6, 15)}) {
            f.range(QDate(2026, 6, 13), to);
            for (int balance = 0; balance < 2; ++balance) {
                check->setChecked(balance == 1);
                f.pressQuery();
                QCoreApplication::processEvents();
                QCOMPARE(lv->horizontalScrollBar()->maximum(), 0);
                // A remark of some characters stays readable beside the balance.
                QVERIFY2(lv->columnWidth(JournalModel::ColRemark) >= tw(1000),
                         qPrintable(QString::number(lv->columnWidth(JournalModel::ColRemark))));
            }
        }
    }

    // A receipt entered late: the balance reads down the list as shown, each row the one
    // above plus its own. Listed by time (the box, or a click on the time caption), the
    // rows and their balance follow the times, and so do the CSV and the search.
    void balanceFollowsTheOrderShown() {
        FixedDay day;
        FindFixture f;
        f.add("2026-06-14 09:00:00", kBuy, "168.00");
        f.add("2026-06-14 10:00:00", kSell, "330.00");
        f.add("2026-06-14 08:00:00", kSell, "200.00"); // the morning's receipt, entered late
        FrmFind& w = f.open();
        w.findChild<QCheckBox*>("ChkBalance")->click();
        QCOMPARE(f.column(6), (QStringList{u"-168.00"_qs, u"162.00"_qs, u"362.00"_qs}));
        auto* byTime = w.findChild<QCheckBox*>("ChkByTime");
        QVERIFY(!byTime->isChecked());
        QHeaderView* header = w.findChild<JournalView*>("Lv")->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(JournalModel::ColTime) + 5,
                                 header->height() / 2));
        QVERIFY(byTime->isChecked());
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(f.column(1), (QStringList{u"2026-06-14 08:00:00"_qs, u"2026-06-14 09:00:00"_qs,
                                           u"2026-06-14 10:00:00"_qs}));
        QCOMPARE(f.column(6), (QStringList{u"200.00"_qs, u"32.00"_qs, u"362.00"_qs}));
        QVERIFY(w.findChild<QLabel*>("LblSums")->text().endsWith(u"结余 362 元"_qs));

        const QList<QByteArray> lines = exportedLines(w);
        QVERIFY(lines.size() > 3);
        QVERIFY(lines[1].contains("08:00:00") && lines[1].endsWith(",200.00\r"));
        QVERIFY(lines[2].endsWith(",32.00\r"));

        // A search keeps the order; the box off lists them as made again.
        w.findChild<QLineEdit*>("TxtSearch")->setText(u"苹"_qs);
        QCoreApplication::processEvents();
        QCOMPARE(f.column(1).first(), u"2026-06-14 08:00:00"_qs);
        byTime->click();
        QCOMPARE(f.column(6), (QStringList{u"-168.00"_qs, u"162.00"_qs, u"362.00"_qs}));
    }

    // An export starts in the user's documents, the next one where the last one went.
    void exportStartsInTheDocumentsThenWhereTheLastWent() {
        FixedDay day;
        FindFixture f;
        f.add("2026-06-14 08:00:00", kSell, "1.00");
        FrmFind& w = f.open();
        QTemporaryDir dir;
        QStringList suggested;
        setSaveFileAnswer([&](const QString& s) {
            suggested << QFileInfo(s).absolutePath();
            return dir.filePath(QStringLiteral("mine.csv"));
        });
        Driver::click(&w, "CmdExport");
        Driver::click(&w, "CmdExport");
        setSaveFileAnswer({});
        QCOMPARE(suggested.size(), 2);
        QCOMPARE(suggested[0],
                 QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .absoluteFilePath());
        QCOMPARE(suggested[1], QFileInfo(dir.path()).absoluteFilePath());
    }

    void balanceColumnIsRememberedAndExported() {
        FixedDay day;
        FindFixture f;
        f.add("2026-06-14 08:00:00", kSell, "100.00");
        f.add("2026-06-14 09:00:00", kBuy, "30.25");
        f.add("2026-06-14 10:00:00", kSell, "0.10");
        FrmFind& w = f.open();
        auto* check = w.findChild<QCheckBox*>("ChkBalance");
        QVERIFY(!check->isChecked());
        QCOMPARE(w.model()->columnCount(), 6);
        check->click();
        QCOMPARE(w.model()->columnCount(), 7);
        QCOMPARE(w.model()->headers().last(), u"结余"_qs);
        QCOMPARE(f.column(6), (QStringList{u"100.00"_qs, u"69.75"_qs, u"69.85"_qs}));
        QVERIFY(w.findChild<QLabel*>("LblSums")->text().endsWith(u"结余 69.85 元"_qs));

        const QList<QByteArray> lines = exportedLines(w);
        QVERIFY(lines.size() > 3);
        QVERIFY(lines[0].endsWith(",结余\r"));
        QVERIFY(lines[3].endsWith(",69.85\r"));

        f.w.reset();
        QVERIFY(f.open().findChild<QCheckBox*>("ChkBalance")->isChecked());
        QCOMPARE(f.open().model()->columnCount(), 7);
        f.open().findChild<QCheckBox*>("ChkBalance")->click();
        f.w.reset();
        QVERIFY(!f.open().findChild<QCheckBox*>("ChkBalance")->isChecked());
    }

    // The listed rows by item: one line each, sorted by any column by F2 to F6 too, and
    // exported with the totals of all.
    void totalsByItemWindow() {
        FixedDay day;
        FindFixture f;
        f.p.addRaw(u"2026-06-14 08:00:00"_qs, kSell, u"馒头"_qs, u"0.10"_qs, QString());
        f.p.addRaw(u"2026-06-14 09:00:00"_qs, kBuy, u"面粉"_qs, u"30.50"_qs, QString());
        f.p.addRaw(u"2026-06-14 10:00:00"_qs, kSell, u"馒头"_qs, u"0.20"_qs, QString());
        FrmFind& w = f.open();
        QTemporaryDir dir;
        // The click on CmdItems below comes back when the item window closes. The checks are
        // therefore queued first and run from the event loop of that window.
        QTimer::singleShot(0, [&] {
            auto* items = w.findChild<FrmItems*>();
            QVERIFY(items);
            // A failed check returns from the lambda at once. The guard closes the window on that
            // way out too; without it the click would not come back and the test would hang.
            const auto close = qScopeGuard([&] { items->reject(); });
            QTableWidget* t = items->table();
            QCOMPARE(t->rowCount(), 2);
            QCOMPARE(items->focusWidget(), t);
            QCOMPARE(t->accessibleName(), u"按物品汇总"_qs);
            // The keys F2 to F6 stand for the columns 0 to 4, and the same key again turns the
            // order round. Flour was only bought, 0 - 30.50 = -30.50, so it is the lowest; the
            // buns were sold twice, 0.10 + 0.20 = 0.30.
            QTest::keyClick(t, Qt::Key_F6); // by balance, lowest first
            QCOMPARE(t->item(0, 0)->text(), u"面粉"_qs);
            QCOMPARE(t->item(0, 4)->text(), u"-30.50"_qs);
            QTest::keyClick(t, Qt::Key_F6); // and highest first
            QCOMPARE(t->item(0, 0)->text(), u"馒头"_qs);
            QCOMPARE(t->item(0, 1)->text(), u"2"_qs);
            QCOMPARE(t->item(0, 3)->text(), u"0.30"_qs);
            setSaveFileAnswer([&](const QString&) { return dir.filePath("items.csv"); });
            Driver::click(items, "CmdExport");
            setSaveFileAnswer({});
        });
        Driver::click(&w, "CmdItems");
        QFile file(dir.filePath("items.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The totals at the end cover all the entries, three of them, and not the two lines of
        // items: 0.30 - 30.50 = -30.20.
        QVERIFY(file.readAll().endsWith("条数,3\r\n买入合计,30.50\r\n卖出合计,0.30\r\n"
                                        "结余,-30.20\r\n"));
        QCOMPARE(Msg::recorded().last().text,
                 u"已导出 2 个物品：%1"_qs.arg(dir.filePath("items.csv")));
    }

    void exportWritesWhatTheLastQueryListed() {
        FixedDay day;
        FindFixture f;
        // A remark with a comma and quotes, so that the export has to quote the field.
        f.add("2026-06-14 08:00:00", kBuy, "1.25", QStringLiteral("a, \"b\""));
        f.add("2026-06-14 09:00:00", kSell, "2.00");
        f.add("2026-06-15 08:00:00", kBuy, "0.10");
        f.open();
        f.chooseKind(1);
        f.range(QDate(2020, 1, 1), QDate(2020, 1, 2)); // changed, not queried: no matter
        QTemporaryDir dir;
        QString suggested;
        // Keeps the path the window proposes, to be checked below, and answers with another one,
        // which is where the file has to go.
        setSaveFileAnswer([&](const QString& s) {
            suggested = s;
            return dir.filePath("out.csv");
        });
        Driver::click(&f.open(), "CmdExport");
        setSaveFileAnswer({});
        // The proposed name carries the dates of the query that filled the list, not those now in
        // the date fields, so the name agrees with the rows in the file.
        QCOMPARE(QFileInfo(suggested).fileName(),
                 QStringLiteral("收支查询_2026-06-14_2026-06-16.csv"));
        QCOMPARE(QFileInfo(suggested).absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QCOMPARE(Msg::recorded().last().text,
                 QStringLiteral("已导出 2 条记录：%1").arg(dir.filePath("out.csv")));
        QFile file(dir.filePath("out.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The header, two buys, an empty line, the totals of the two, and nothing after the
        // last line end.
        QCOMPARE(lines.size(), 9);
        // The field is put in quotes and each quote in it is doubled: a, "b" becomes "a, ""b""".
        // The row numbers run on from 1 although a sale lies between the two buys.
        QVERIFY(lines[1].startsWith("1,2026-06-14 08:00:00,买入,苹果,1.25,\"a, \"\"b\"\"\"\r"));
        QVERIFY(lines[2].startsWith("2,2026-06-15 08:00:00,买入,苹果,0.10,"));
        // The totals are those of the two buys: 1.25 + 0.10 = 1.35 bought, nothing sold, and a
        // balance of 0 - 1.35. The last, empty piece is what split leaves after the final line
        // end.
        QCOMPARE(lines.mid(3), (QList<QByteArray>{"\r", "条数,2\r", "买入合计,1.35\r",
                                                  "卖出合计,0.00\r", "结余,-1.35\r", ""}));

        // Cancelled in the chooser: nothing is written, nothing said.
        const int said = int(Msg::recorded().size());
        // An empty path is the chooser's answer for a cancel.
        setSaveFileAnswer([](const QString&) { return QString(); });
        Driver::click(&f.open(), "CmdExport");
        setSaveFileAnswer({});
        QCOMPARE(Msg::recorded().size(), said);
    }

    // Whatever the chooser answered, the data file, a safety copy, what lies beside the
    // data file, the user's backup file, the program's copies in the folder chosen for them
    // and the program itself are never written, and the refusal says which it is. The
    // program is a copy of this test's: were the rule broken, the export would overwrite
    // the copy, not the test.
    void exportRefusesTheProgramsOwnFiles() {
        FixedDay day;
        FindFixture f;
        QCOMPARE(DataFile::programFile(), QCoreApplication::applicationFilePath());
        QTemporaryDir programDir;
        const QString program = programDir.filePath("quillory");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        DataFile::setProgramFile(program);
        const auto restore = qScopeGuard([] { DataFile::setProgramFile({}); });
        f.add("2026-06-15 08:00:00", kBuy, "1.25");
        f.open();
        QTemporaryDir other;
        const QString link = other.filePath("books.hdb");
        QVERIFY(QFile::link(f.p.dataPath(), link));
        QVERIFY(QDir(f.p.dir()).mkdir("backups"));
        const QString copy = QDir(f.p.dir()).filePath("backups/data-20260101-000000-init.hdb");
        writeFile(copy, "a safety copy");
        QTemporaryDir stick;
        const QString backup = stick.filePath("databak.hdb");
        QVERIFY(f.p.store().options.setBackupPath(backup));
        writeFile(backup, "the user's backup");
        const QString autoCopy = stick.filePath("auto-20260614-090000.hdb");
        writeFile(autoCopy, "a copy of its own");
        QVERIFY(f.p.store().options.setAutoBackupFolder(stick.path()));
        QVERIFY(QFile::link(backup, other.filePath("backup-link.csv")));
        const QString hardLink = other.filePath("hard.csv");
        QVERIFY(::link(QFile::encodeName(f.p.dataPath()).constData(),
                       QFile::encodeName(hardLink).constData()) == 0);
        const std::pair<QString, QString> targets[] = {
            {f.p.dataPath(), "数据文件"},
            {link, "数据文件"},
            {hardLink, "数据文件"},
            {copy, "备份文件夹"},
            {QDir(f.p.dir()).filePath("backups/new.csv"), "备份文件夹"},
            {f.p.dataPath() + "-journal", "数据文件的日志"},
            {backup, "您的数据备份文件"},
            {other.filePath("backup-link.csv"), "您的数据备份文件"},
            {autoCopy, "本软件的自动备份"},
            {autoCopy + ".part", "本软件的自动备份"},
            {program, "本软件的程序文件"}};
        const QByteArray data = bytesOf(f.p.dataPath()), programBytes = bytesOf(program);
        for (const auto& [target, kind] : targets) {
            setSaveFileAnswer([&](const QString&) { return target; });
            Driver::click(&f.open(), "CmdExport");
            const QString said = Msg::recorded().last().text;
            QVERIFY2(said.startsWith(QStringLiteral("导出失败：") + target) && said.contains(kind),
                     qPrintable(said));
        }
        // A file of the user's own in the copies' folder is his to write.
        const QString mine = stick.filePath("auto-list.csv");
        setSaveFileAnswer([&](const QString&) { return mine; });
        Driver::click(&f.open(), "CmdExport");
        QVERIFY2(Msg::recorded().last().text.startsWith(QStringLiteral("已导出")),
                 qPrintable(Msg::recorded().last().text));
        QCOMPARE(permissionsOf(mine), 0);
        setSaveFileAnswer({});
        QCOMPARE(bytesOf(f.p.dataPath()), data);
        QCOMPARE(bytesOf(copy), QByteArray("a safety copy"));
        QVERIFY(!QFileInfo::exists(QDir(f.p.dir()).filePath("backups/new.csv")));
        QVERIFY(!QFileInfo::exists(f.p.dataPath() + "-journal"));
        QCOMPARE(bytesOf(program), programBytes);
        QCOMPARE(bytesOf(backup), QByteArray("the user's backup"));
        QCOMPARE(bytesOf(autoCopy), QByteArray("a copy of its own"));
        QVERIFY(!QFileInfo::exists(autoCopy + ".part"));
        QVERIFY(f.p.store().journal.loadJournal().ok());
    }

    void longExportShowsProgressAndCancelsWhole() {
        FixedDay day;
        FindFixture f;
        // One recursive statement makes the 100000 rows within the database, which is much quicker
        // than adding them one by one through the fixture.
        f.p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                 "SELECT '2026-06-14 08:00:00', '买入', '苹果', '1.00', 'x' FROM n");
        f.open();
        QCOMPARE(f.open().model()->rowCount(), 100000);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.csv");
        setSaveFileAnswer([&](const QString&) { return path; });
        // The first look at the progress box cancels it, as the user's click on 取消 would.
        QString label;
        // The timer fires while the export is at work and finds the progress box by its name. If
        // there is no box at that moment, label stays empty and the comparison below fails.
        QTimer::singleShot(0, [&] {
            if (auto* box = f.open().findChild<QProgressDialog*>("LongWork")) {
                label = box->labelText();
                box->cancel();
            }
        });
        Driver::click(&f.open(), "CmdExport");
        setSaveFileAnswer({});
        QCOMPARE(label, QStringLiteral("正在导出…"));
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("导出已取消，没有写入文件。"));
        // Looks at the whole folder and not just for big.csv, so a half-written file under another
        // name would be found as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    void chartShowsTheMonthlySums() {
        FixedDay day;
        FindFixture f;
        f.add("2026-01-05 08:00:00", kBuy, "0.10");
        f.add("2026-01-06 08:00:00", kBuy, "0.20");
        // 16777217 is 2^24 + 1, the first whole number a single-precision float cannot hold. It
        // shows whether the amount passes through a float on its way to the chart.
        f.add("2026-01-07 08:00:00", kSell, "16777217.01");
        f.add("2026-03-01 00:00:00", kSell, "5.00");
        f.add("2026-04-01 00:00:01", kSell, "9.00"); // after the end of the range
        f.open();
        // The range ends at midnight on 1 April, so April gets a place in the chart but has no
        // sums: the entry of that day is one second too late.
        f.range(QDate(2026, 1, 1), QDate(2026, 4, 1));
        f.pressQuery();
        // What the chart window shows, read while it is open.
        QList<double> bought, sold;
        QList<QPointF> balance;
        QStringList categories, hovers, table;
        QString focused;
        int seriesCount = 0;
        // Queued before the click on CmdChart, which comes back when the chart closes. The values
        // are copied to locals because the chart is gone by the time they are compared.
        QTimer::singleShot(0, [&] {
            auto* chart = f.open().findChild<FrmChart*>();
            if (!chart)
                return;
            const QList<QAbstractSeries*> series = chart->chart()->series();
            seriesCount = int(series.size());
            // The bars are series 0, with bought as set 0 and sold as set 1, and the balance line
            // is series 1. value() gives null for a series that is not there, and the loop then
            // does not run.
            const auto* bars = qobject_cast<QBarSeries*>(series.value(0));
            const auto* line = qobject_cast<QLineSeries*>(series.value(1));
            for (int m = 0; bars && line && m < line->count(); ++m) {
                bought << bars->barSets()[0]->at(m);
                sold << bars->barSets()[1]->at(m);
                balance << line->at(m);
            }
            if (auto* months =
                    qobject_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).value(0)))
                categories = months->categories();
            // The first argument picks bought (0), sold (1) or the difference (2), and the second
            // the month. The difference of January is 16777217.01 - 0.30 = 16777216.71.
            hovers << chart->hoverText(1, 0) << chart->hoverText(2, 0) << chart->hoverText(0, 1);
            // The same sums in the table of months, where the focus starts.
            const QTableWidget* months = chart->table();
            for (int r = 0; r < months->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < months->columnCount(); ++c)
                    row << months->item(r, c)->text();
                table << row.join(QLatin1Char(' '));
            }
            if (QWidget* w = chart->focusWidget())
                focused = w->accessibleName();
            chart->close();
        });
        Driver::click(&f.open(), "CmdChart");
        QCOMPARE(seriesCount, 2);
        // February and April stand as zeros and are not skipped, so the place in each list is the
        // month counted from the start of the range.
        QCOMPARE(bought, (QList<double>{0.30, 0, 0, 0}));
        QCOMPARE(sold, (QList<double>{16777217.01, 0, 5, 0}));
        for (int m = 0; m < 4; ++m)
            QCOMPARE(balance[m], QPointF(m, sold[m] - bought[m]));
        QCOMPARE(categories, (QStringList{"2026-01", "2026-02", "2026-03", "2026-04"}));
        // Hovering says the exact amount, not the rounded bar.
        QCOMPARE(hovers,
                 (QStringList{QStringLiteral("2026年1月 卖出：16777217.01 元"),
                              QStringLiteral("2026年1月 差额（卖出 − 买入）：16777216.71 元"),
                              QStringLiteral("2026年2月 买入：0.00 元")}));
        QCOMPARE(table, (QStringList{QStringLiteral("2026年1月 0.30 16777217.01 16777216.71"),
                                     QStringLiteral("2026年2月 0.00 0.00 0.00"),
                                     QStringLiteral("2026年3月 0.00 5.00 5.00"),
                                     QStringLiteral("2026年4月 0.00 0.00 0.00")}));
        QCOMPARE(focused, QStringLiteral("各月收支"));
    }

    void printedReportRunsOverPagesAndEndsWithTheTotals() {
        Journal j;
        // Every third entry, from the first on, is a sale: 200 sales of 0.10 make 20.00 and 400
        // buys make 40.00, so the difference is -20.00.
        for (int i = 0; i < 600; ++i)
            j.append(JournalEntry{i + 1, QStringLiteral("2026-01-01 08:00:00"),
                                  i % 3 ? kBuy : kSell, QStringLiteral("苹果"),
                                  QStringLiteral("0.10"), QStringLiteral("备注 %1").arg(i)});
        const QueryReport report(JournalRows(j), JournalModel().headers(),
                                 QStringLiteral("2026-01-01 至 2026-01-02"),
                                 QStringLiteral("所有交易"));
        QCOMPARE(report.totalLines(),
                 (QStringList{QStringLiteral("条数：600"), QStringLiteral("买入合计：40.00 元"),
                              QStringLiteral("卖出合计：20.00 元"),
                              QStringLiteral("差额（卖出 − 买入）：-20.00 元")}));
        QTemporaryDir dir;
        // Paints the report to a PDF and counts its page objects. The line end in the pattern
        // keeps out the page tree, whose type is /Pages. Whether the painting got to its end comes
        // back through finished.
        const auto pages = [&](const Report::Progress& progress, bool* finished) {
            QPdfWriter pdf(dir.filePath("report.pdf"));
            pdf.setPageSize(QPageSize(QPageSize::A4));
            *finished = report.paint(&pdf, progress);
            QFile f(dir.filePath("report.pdf"));
            f.open(QIODevice::ReadOnly);
            return int(f.readAll().count("/Type /Page\n"));
        };
        bool finished = false;
        // An empty progress function is allowed: the report is then painted to its end without
        // asking.
        const int all = pages({}, &finished);
        QVERIFY(finished);
        QVERIFY2(all >= 8 && all <= 20, qPrintable(QString::number(all))); // ~50 rows a page
        // Stopped midway, it stops painting.
        QVERIFY(pages([](qsizetype, qsizetype) { return false; }, &finished) < all);
        // A progress function that returns false stops the report, and paint says so by its
        // result, which is how a caller can tell a part from the whole.
        QVERIFY(!finished);
    }

    // What pdftotext reads from the PDF at `path`, without the spaces it guesses from
    // where the glyphs stand.
    static QString pdfText(const QString& path) {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            qFatal("pdftotext (poppler-utils) is missing; scripts/deps.sh installs it");
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        if (!text.waitForFinished(60000) || text.exitCode() != 0)
            return QStringLiteral("pdftotext failed: ") + text.readAllStandardError();
        return bare(QString::fromUtf8(text.readAllStandardOutput()));
    }
    static QString bare(QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); }
    // Whether the program wrote the PDF at `path` by itself, not through Qt's engine.
    static bool writtenByItself(const QString& path) {
        return bytesOf(path).contains("/Producer (Quillory)");
    }

    // The printed PDF's text reads back as it was printed: searchable and copyable, with no
    // character replaced by a look-alike (the Kangxi radicals 大 ⼤, 米 ⽶, 入 ⼊ and more), a
    // name too long for its column cut with "…". So it does when painted by Qt (the printer
    // and the preview), when written straight by the program, and when a text the program
    // cannot place by itself sends the writing to Qt.
    void printedTextReadsBackFromThePdf_data() {
        QTest::addColumn<bool>("straight");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("byItself");
        QTest::addRow("painted by Qt") << false << QStringLiteral("备注 note 2") << false;
        QTest::addRow("written straight") << true << QStringLiteral("备注 note 2") << true;
        // Hebrew runs from right to left, and an accent combines with its letter.
        QTest::addRow("written by Qt for a text to shape")
            << true << QStringLiteral("备注 note 2 שלום e\u0301") << false;
    }
    void printedTextReadsBackFromThePdf() {
        QFETCH(bool, straight);
        QFETCH(QString, remark);
        QFETCH(bool, byItself);
        Journal j;
        const QString longName = QStringLiteral("一个名字很长很长很长很长很长很长很长的物品");
        const QStringList items = {QStringLiteral("大米"), QStringLiteral("入库一二"),
                                   QStringLiteral("至行页 Apple 42"), longName};
        for (int i = 0; i < items.size(); ++i)
            j.append(JournalEntry{i + 1, QStringLiteral("2026-01-0%1 08:00:00").arg(i + 1),
                                  i ? kSell : kBuy, items[i], QStringLiteral("12.50"),
                                  i == 2 ? remark : QString()});
        const QueryReport report(JournalRows(j), JournalModel().headers(),
                                 QStringLiteral("2026-01-01 至 2026-01-31"),
                                 QStringLiteral("所有交易"));
        QTemporaryDir dir;
        const QString path = dir.filePath("report.pdf");
        if (straight) {
            QVERIFY(report.writePdf(path, QStringLiteral("收支查询")).value());
        } else {
            QPdfWriter pdf(path);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            QVERIFY(report.paint(&pdf));
        }
        QCOMPARE(writtenByItself(path), byItself);
        const QString read = pdfText(path);
        QStringList expected = items.mid(0, 3) + report.totalLines() + JournalModel().headers();
        expected << QStringLiteral("收支查询") << QStringLiteral("2026-01-01 至 2026-01-31")
                 << QStringLiteral("所有交易") << QStringLiteral("第 1 页") << kBuy << kSell
                 << QStringLiteral("备注 note 2") << QStringLiteral("2026-01-04 08:00:00")
                 << longName.left(5);
        for (const QString& s : expected)
            QVERIFY2(read.contains(bare(s)),
                     qPrintable(QStringLiteral("%1 not in %2").arg(s, read)));
        QVERIFY2(!read.contains(longName), qPrintable(read));
        QVERIFY2(read.contains(QStringLiteral("…")), qPrintable(read));
    }

    // With quantities the printed report has their columns after the remark, and the
    // balance still last.
    void printedReportCarriesQuantities() {
        Journal j;
        j.append(JournalEntry{1, QStringLiteral("2026-01-01 08:00:00"), kBuy,
                              QStringLiteral("大米"), QStringLiteral("160.00"), QString(),
                              QStringLiteral("2.5"), QStringLiteral("袋"),
                              QStringLiteral("64.00")});
        const JournalRows rows(j);
        QueryReport report(rows,
                           JournalModel().headers() + Report::measureHeaders() +
                               QStringList{QStringLiteral("结余")},
                           QStringLiteral("全部"), QStringLiteral("所有交易"));
        report.setMeasures(true);
        report.setBalances(runningBalances(rows));
        QTemporaryDir dir;
        const QString path = dir.filePath("report.pdf");
        QVERIFY(report.writePdf(path, QStringLiteral("收支查询")).value());
        const QString read = pdfText(path);
        // Their captions and the time whole; the values in the order of the columns.
        for (const char* whole : {"数量", "单位", "单价", "结余", "2026-01-0108:00:00"})
            QVERIFY2(read.contains(QString::fromUtf8(whole)), qPrintable(read));
        QVERIFY2(read.contains(QStringLiteral("2.5袋64.00-160.00")), qPrintable(read));
    }

    // Every glyph the program writes by itself reads back as its character, whatever bytes
    // its number has: among them those a PDF string must escape, ( ) \\, and the two that
    // end a line.
    void everyGlyphReadsBackWhateverItsNumber() {
        const QRawFont face = QRawFont::fromFont(QFont(QStringLiteral("WenQuanYi Zen Hei")));
        QVERIFY(face.isValid());
        QString chars;
        QSet<int> bytes;
        for (char32_t c = 0x4E00; c < 0x9FA5 && chars.size() < 2000; ++c) {
            const QString one = QString::fromUcs4(&c, 1);
            const QList<quint32> g = face.glyphIndexesForString(one);
            if (g.size() != 1 || g[0] == 0)
                continue;
            chars += one;
            bytes << int(g[0] >> 8) << int(g[0] & 0xFF);
        }
        for (const int b : {'(', ')', '\\', '\n', '\r'})
            QVERIFY2(bytes.contains(b), qPrintable(QString::number(b)));
        Journal j;
        const int perRow = 8;
        for (qsizetype i = 0; i < chars.size(); i += perRow)
            j.append(JournalEntry{int(i / perRow) + 1, QStringLiteral("2026-01-01 08:00:00"), kBuy,
                                  chars.mid(i, perRow), QStringLiteral("1.00"), QString()});
        const QueryReport report(JournalRows(j), JournalModel().headers(), QStringLiteral("全部"),
                                 QStringLiteral("所有交易"));
        QTemporaryDir dir;
        const QString path = dir.filePath("report.pdf");
        QVERIFY(report.writePdf(path, QStringLiteral("收支查询")).value());
        QVERIFY(writtenByItself(path));
        const QString read = pdfText(path);
        for (qsizetype i = 0; i < chars.size(); i += perRow)
            QVERIFY2(read.contains(chars.mid(i, perRow)), qPrintable(chars.mid(i, perRow)));
    }

    // The pages are counted without painting them, to the page; a limit stops the painting
    // there; a PDF written straight to its file has every page, and is the owner's alone.
    void pagesAreCountedLimitedAndWrittenStraight_data() {
        QTest::addColumn<int>("rows");
        // The counts go from an empty report and a single row, through one close to a full page at
        // about 50 rows each, to reports of many pages.
        for (int rows : {0, 1, 45, 600, 2000})
            QTest::addRow("%d rows", rows) << rows;
    }
    void pagesAreCountedLimitedAndWrittenStraight() {
        QFETCH(int, rows);
        Journal j;
        for (int i = 0; i < rows; ++i)
            j.append(JournalEntry{i + 1, QStringLiteral("2026-01-01 08:00:00"), kBuy,
                                  QStringLiteral("苹果"), QStringLiteral("0.10"), QString()});
        const QueryReport report(JournalRows(j), JournalModel().headers(),
                                 QStringLiteral("2026-01-01 至 2026-01-02"),
                                 QStringLiteral("所有交易"));
        QTemporaryDir dir;
        const auto pagesIn = [](const QString& path) {
            return int(bytesOf(path).count("/Type /Page\n"));
        };
        // Pages as counted on the device, and as painted there (all, or up to `limit`).
        const auto painted = [&](int limit, int* counted, bool* whole) {
            // The limit is part of the file name, so the full report and the limited one do not
            // overwrite each other.
            const QString path = dir.filePath(QStringLiteral("p%1.pdf").arg(limit));
            {
                // The pages are counted on the same device and with the same page size as they are
                // painted, since both decide how many rows fit. The block closes the file before
                // its pages are counted.
                QPdfWriter pdf(path);
                pdf.setPageSize(QPageSize(QPageSize::A4));
                *counted = report.pageCount(&pdf);
                *whole = report.paint(&pdf, {}, limit);
            }
            return pagesIn(path);
        };
        int counted = 0;
        bool whole = false;
        // A limit of 0 means no limit, so the pages found in the file have to equal those counted
        // beforehand.
        const int all = painted(0, &counted, &whole);
        QCOMPARE(all, counted);
        QVERIFY(whole);
        const int first = painted(2, &counted, &whole);
        // A report shorter than the limit just ends sooner, hence the smaller of the two. Reaching
        // the limit counts as done, so whole stays true; paint gives false when the progress
        // function stops it.
        QCOMPARE(first, std::min(2, counted));
        QVERIFY(whole);
        const QString straight = dir.filePath("straight.pdf");
        // The value is true when the file was written to its end and false when the progress
        // function stopped it. A stopped file is removed, as the check below for 600 and 2000 rows
        // shows.
        QVERIFY(report.writePdf(straight, QStringLiteral("收支查询")).value());
        QCOMPARE(pagesIn(straight), counted);
        QCOMPARE(permissionsOf(straight), 0);
        const QString stopped = dir.filePath("stopped.pdf");
        if (rows >= 500) {
            QVERIFY(!report.writePdf(stopped, QString(), [](qsizetype, qsizetype) { return false; })
                         .value());
            QVERIFY(!QFileInfo::exists(stopped));
        }
    }

    // A report of more pages than a preview should hold says how many, and goes straight
    // into a PDF file; declined, only its first pages are previewed, as the title says.
    void longReportGoesToAPdfOrIsPreviewedInPart() {
        FixedDay day;
        FindFixture f;
        // At about 50 rows a page, 16000 rows make some 320 pages, which is more than the 300 a
        // preview holds.
        f.p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 16000) "
                 "SELECT '2026-06-14 08:00:00', '买入', '大米', '1.00', '' FROM n");
        f.open();
        QTemporaryDir dir;
        const QString target = dir.filePath("report.pdf");
        setSaveFileAnswer([&](const QString&) { return target; });
        // Answers the next question with yes, and that one only: the second click on CmdPrint
        // below is answered with no.
        Msg::answerNext(true);
        Driver::click(&f.open(), "CmdPrint");
        setSaveFileAnswer({});
        QCOMPARE(Msg::recorded().size(), 2);
        // The number of pages is read from the question and then looked for in the closing message
        // and in the file itself, so all three have to agree without the test fixing a number that
        // depends on the fonts.
        const QRegularExpressionMatch asked =
            QRegularExpression(QStringLiteral("共有 (\\d+) 页")).match(Msg::recorded()[0].text);
        QVERIFY2(asked.hasMatch(), qPrintable(Msg::recorded()[0].text));
        const int pages = asked.captured(1).toInt();
        QVERIFY2(pages > 300, qPrintable(QString::number(pages)));
        QCOMPARE(Msg::recorded()[1].text,
                 QStringLiteral("已写入 %1 页：%2").arg(pages).arg(target));
        QCOMPARE(int(bytesOf(target).count("/Type /Page\n")), pages);

        QString title;
        // The preview blocks the click until it is closed, so the timer reads its title and closes
        // it. If no preview opens, title stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (auto* preview = f.open().findChild<QDialog*>("PrintPreview")) {
                title = preview->windowTitle();
                preview->reject();
            }
        });
        Driver::click(&f.open(), "CmdPrint"); // No: a preview of the first pages
        QCOMPARE(title, QStringLiteral("打印预览 - 收支查询（前 300 页，共 %1 页）").arg(pages));
    }

    void printOpensThePreview() {
        FixedDay day;
        FindFixture f;
        f.add("2026-06-14 08:00:00", kBuy, "1.25");
        f.open();
        QString title;
        // A report of one row is previewed at once, with no question about its length, and the
        // title has no note on the number of pages.
        QTimer::singleShot(0, [&] {
            if (auto* preview = f.open().findChild<QDialog*>("PrintPreview")) {
                title = preview->windowTitle();
                preview->reject();
            }
        });
        Driver::click(&f.open(), "CmdPrint");
        QCOMPARE(title, QStringLiteral("打印预览 - 收支查询"));
    }
};

// Makes a main with a QApplication, which the widgets need. The moc file is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestFind)
#include "tst_find.moc"
