#include "DataFile.h"
#include "Files.h"
#include "Fixture.h"
#include "Password.h"
#include "Schema.h"
#include "Sqlite.h"
#include "Stores.h"
#include "TestClock.h"
#include "Version.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {
// A folder that nobody may write while it lives, root included (when chattr works here).
struct Immutable {
    // Must stay declared before on: members are initialised in this order, and the chattr call
    // below reads dir.
    QString dir;
    // QProcess::execute returns the exit code, or a negative number when the program cannot be
    // started, so on is true just when the flag was really set. The tests look at it and skip
    // themselves otherwise.
    bool on = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir}) == 0;
    // Takes the flag off again. A holder has to be declared after the temporary folder it locks:
    // locals die in reverse order, so the flag is gone by the time the folder is to be deleted.
    ~Immutable() {
        if (on)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir});
    }
};

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void newDataFileHoldsTheRequiredRows() {
        ProgramDir p;
        QVERIFY(opensWithKey(p.dataPath(), ProgramDir::key()));
        QVERIFY(!opensWithKey(p.dataPath(), "qvm2046"));
        QCOMPARE(p.column("SELECT pwd FROM tb_pwd"), QStringList{"*initmark*"});
        const QStringList settings =
            p.column("SELECT syskey || '=' || sysvalue FROM tb_sysinf ORDER BY rowid");
        QCOMPARE(settings.mid(0, 3), (QStringList{"booladd=0", "boolbuy=0", "datapath="}));
        // And its identity, which its copies carry: a file of its own.
        QCOMPARE(settings.size(), 4);
        QVERIFY2(QRegularExpression(QStringLiteral("^bookid=[0-9a-f-]{36}$"))
                     .match(settings.value(3))
                     .hasMatch(),
                 qPrintable(settings.value(3)));
        QVERIFY(settings.value(3) != ProgramDir(ProgramDir::Salt::Fresh)
                                         .column("SELECT 'bookid=' || sysvalue FROM tb_sysinf "
                                                 "WHERE syskey = 'bookid'")
                                         .value(0));
        QCOMPARE(p.column("PRAGMA user_version"), QStringList{QString::number(Schema::kVersion)});
        QVERIFY(!bytesOf(p.dataPath()).contains("tb_jy")); // encrypted, not plain SQLite
    }

    // A yes/no option without its row stores nothing, as the entry dialog's option always
    // did; one that earlier files do not hold yet is added on its first change, once.
    void optionWithoutItsRow() {
        ProgramDir p;
        p.exec("DELETE FROM tb_sysinf WHERE syskey = 'boolbuy'");
        OptionStore& o = p.store().options;
        QVERIFY(o.setFlag(QStringLiteral("boolbuy"), true));
        QCOMPARE(p.column("SELECT count(*) FROM tb_sysinf WHERE syskey = 'boolbuy'"),
                 QStringList{"0"});
        QCOMPARE(o.flag(QStringLiteral("boolbuy")).value(), false);
        for (bool on : {true, false, true})
            QVERIFY(o.setFlag(QStringLiteral("boolbalance"), on, OptionStore::Missing::Add));
        QCOMPARE(p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'boolbalance'"),
                 QStringList{"1"});
        QCOMPARE(o.flag(QStringLiteral("boolbalance")).value(), true);
        // The program's own copies are on in a file that never said otherwise.
        QCOMPARE(o.autoBackup().value(), true);
        QVERIFY(o.setAutoBackup(false));
        QCOMPARE(o.autoBackup().value(), false);
        QCOMPARE(o.autoBackupFolder().value(), QString());
        QVERIFY(o.setAutoBackupFolder(QStringLiteral("/media/u盘")));
        QCOMPARE(o.autoBackupFolder().value(), QStringLiteral("/media/u盘"));
    }

    // A second create on an existing path has to fail, name the path in its error and leave the
    // bytes as they were. The entry added first gives the file something that a fresh file would
    // lack.
    void makerNeverOverwrites() {
        ProgramDir p;
        p.addRaw("2026-01-01 00:00:00", kBuy, "1.00");
        const QByteArray before = bytesOf(p.dataPath());
        const Status again = DataFile::create(p.dataPath(), ProgramDir::key());
        QVERIFY(!again);
        QVERIFY(again.error().contains(p.dataPath()));
        QCOMPARE(bytesOf(p.dataPath()), before);
    }

    // DataFile::key() is asked after each change of the variable, so the answer follows the
    // environment at the time of the call. The variable belongs to the whole process, hence the
    // unset at both ends: a value left behind would reach the tests that run later.
    void keySetting() {
        qunsetenv("QUILLORY_DB_KEY");
        QCOMPARE(DataFile::key(), QByteArray("qvm2046"));
        qputenv("QUILLORY_DB_KEY", "");
        QCOMPARE(DataFile::key(), QByteArray("qvm2046")); // empty would mean no encryption
        qputenv("QUILLORY_DB_KEY", "another");
        QCOMPARE(DataFile::key(), QByteArray("another"));
        qunsetenv("QUILLORY_DB_KEY");
    }

    // Building a Stores on a path without a file reports nothing yet; the first operation does,
    // here the logon. SQLite by default creates a file that is missing, so the last check makes
    // sure that the failed open left none behind.
    void missingFileIsReportedAndNotCreated() {
        QTemporaryDir dir;
        const QString path = DataFile::pathIn(dir.path());
        Stores store(path, ProgramDir::key());
        const Result<bool> r = store.logon.checkLogon(QString());
        QVERIFY(!r);
        QVERIFY2(r.error().contains(path), qPrintable(r.error()));
        QVERIFY(!QFile::exists(path));
    }

    // The null contents of the first row mean "keep the good file and open it with another key".
    // The zero bytes row uses QByteArray(""), which is empty but not null, so there the file
    // really is cut to nothing.
    void badFilesAreReportedAndLeftUnchanged_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("other key") << QByteArray() << QByteArray("wrong");
        QTest::newRow("text file") << QByteArray("just some notes\n") << ProgramDir::key();
        QTest::newRow("zero bytes") << QByteArray("") << ProgramDir::key();
        QTest::newRow("random bytes") << QByteArray(8192, '\x5a') << ProgramDir::key();
    }
    // Whatever is wrong with the file, the outcome has to be the same: an error that names the
    // path, a session that stays closed, and not one byte changed.
    void badFilesAreReportedAndLeftUnchanged() {
        QFETCH(QByteArray, contents);
        QFETCH(QByteArray, key);
        ProgramDir p;
        // Tests isNull() and not isEmpty(), as the zero bytes row would otherwise be skipped. The
        // QFile lives in this block, so its contents are flushed and closed before the bytes are
        // read below.
        if (!contents.isNull()) {
            QFile f(p.dataPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(contents);
        }
        const QByteArray before = bytesOf(p.dataPath());
        Stores store(p.dataPath(), key);
        const Result<Journal> j = store.journal.loadJournal();
        QVERIFY(!j);
        QVERIFY2(j.error().contains(p.dataPath()), qPrintable(j.error()));
        QVERIFY(!store.session.isOpen());
        QCOMPARE(bytesOf(p.dataPath()), before);
    }

    // The file opens with the right key, so the refusal can come just from what is in it: a
    // database without the tables this program expects.
    void sqlcipherFileWithoutOurTablesIsRefused() {
        QTemporaryDir dir;
        const QString path = DataFile::pathIn(dir.path());
        {
            // Kept in a block of its own, so that this handle is gone before the store opens the
            // same file.
            auto db = Db::create(path, ProgramDir::key());
            db->exec("CREATE TABLE other (x)");
        }
        Stores store(path, ProgramDir::key());
        const Status s = store.session.ConnectData();
        QVERIFY(!s);
        QVERIFY(s.error().contains(QStringLiteral("不是本软件的数据文件")));
    }

    // A lock held elsewhere gives an error of its own wording, and it does not stick: the same
    // store reads the journal as soon as the lock is released.
    void lockedFileIsReported() {
        // Declared ahead of ProgramDir, so it is in force for the connections made below and
        // outlives them.
        ShortBusyTimeout shortWait;
        ProgramDir p;
        auto other = p.rawDb();
        // EXCLUSIVE keeps out readers as well as writers, which a load needs to fail. An IMMEDIATE
        // transaction, as used in plainPasswordLogsOnEvenWhenItsHashCannotBeWritten, would still
        // let the journal be read.
        other->exec("BEGIN EXCLUSIVE; INSERT INTO tb_buy VALUES ('x');");
        const Result<Journal> j = p.store().journal.loadJournal();
        QVERIFY(!j);
        QVERIFY2(j.error().contains(QStringLiteral("正被其他程序使用")), qPrintable(j.error()));
        other->exec("ROLLBACK");
        QVERIFY(p.store().journal.loadJournal()); // works again once the other program lets go
    }

    // The same text goes into the item and the remark and has to come back from both.
    void textsRoundTripUnchanged() {
        ProgramDir p;
        // One text for each way to go wrong: quotes and a semicolon that would end a statement
        // pasted together from strings, Chinese, characters that take two UTF-16 units each, and
        // 10,000 characters that make 30,000 bytes of UTF-8, more than one 4096-byte page holds.
        const QStringList texts = {QStringLiteral("it's \"quoted\"; DROP TABLE tb_jy; --"),
                                   QStringLiteral("苹果 香蕉"), QStringLiteral("🍎🧾"),
                                   QString(10000, QChar(u'长'))};
        for (const QString& t : texts)
            p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kSell, t, QStringLiteral("1.00"), t);
        const Result<Journal> j = p.store().journal.loadJournal();
        QVERIFY(j);
        QCOMPARE(j->size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(j->text(i, Journal::Item), texts[i]);
            QCOMPARE(j->text(i, Journal::Remark), texts[i]);
        }
    }

    // The second entry bears the earlier time, so a list sorted by time would turn the two around;
    // the order asked for is that of the ids.
    void journalKeepsEntryOrderIdsAndNullsAsEmpty() {
        ProgramDir p;
        const qint64 a =
            p.addRaw(QStringLiteral("2026-05-02 10:00:00"), kBuy, QStringLiteral("1.00"));
        // Kind, item, amount and remark are stored as SQL nulls here. They are expected back as
        // empty texts, and the null amount adds nothing to the total of 100 cents.
        const qint64 b = p.addRaw(QStringLiteral("2026-05-01 09:00:00"), std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt);
        const Result<Journal> j = p.store().journal.loadJournal();
        QVERIFY(j);
        QCOMPARE(j->size(), 2);
        QCOMPARE(j->id(0), a);
        QCOMPARE(j->id(1), b);
        QCOMPARE(j->text(1, Journal::Time), QStringLiteral("2026-05-01 09:00:00"));
        for (int f : {Journal::Kind, Journal::Item, Journal::Amount, Journal::Remark})
            QCOMPARE(j->text(1, f), QString());
        QCOMPARE(j->totalCents(), 100);
    }

    // A large journal with gaps in its ids and three kinds lists every entry in id order,
    // with the exact totals.
    // The picked day dates an entry at the time of day of the add, and the query of that day
    // finds it; an edit moves it only to a day given that is not its own, keeping its time
    // of day, and a stamp that is no time stays until a day is given for it.
    void pickedDayDatesTheEntryForTheQuery() {
        // The test clock starts at 2026-12-13 09:30:00. The add below is given another day, so its
        // stamp shows which part came from the picked day and which from the clock.
        TestClock clock;
        ProgramDir p;
        JournalStore& j = p.store().journal;
        // Counts the entries of one day by asking findRange from that day to the next.
        const auto onDay = [&](int y, int m, int d) {
            const QDate day(y, m, d);
            return j.findRange(day, day.addDays(1)).value().size();
        };
        const Result<JournalEntry> added =
            j.addEntry(EntryKind::Sell, QStringLiteral("x"), 250, {}, QDate(2026, 11, 3));
        QCOMPARE(added.value().time, QStringLiteral("2026-11-03 09:30:00"));
        QCOMPARE(onDay(2026, 11, 3), 1);
        // The day of the clock itself finds nothing: the entry was filed under the day picked, not
        // the day of the add.
        QCOMPARE(onDay(2026, 12, 13), 0);
        // Moves the clock on, so that an edit which took its time of day from the clock would no
        // longer give 09:30:00.
        clock.advance(3725);
        // Saves the entry again and returns the stamp it then has. The changed amount is beside
        // the point; what varies is the day given, or nullopt for none.
        const auto edit = [&](std::optional<QDate> day) {
            const auto r = j.updateEntry(added->id, QStringLiteral("x"), 300, {}, day);
            return r.value().entry.time;
        };
        QCOMPARE(edit(QDate(2026, 11, 3)), QStringLiteral("2026-11-03 09:30:00"));
        QCOMPARE(edit(std::nullopt), QStringLiteral("2026-11-03 09:30:00"));
        QCOMPARE(edit(QDate(2026, 10, 31)), QStringLiteral("2026-10-31 09:30:00"));
        QCOMPARE(onDay(2026, 11, 3), 0);
        QCOMPARE(onDay(2026, 10, 31), 1);
        // Puts a word in place of the stamp, so there is no time of day to keep. Without a day the
        // word survives the edit; with one the stamp becomes that day at 00:00:00.
        p.exec("UPDATE tb_jy SET Ptime = 'gestern'");
        QCOMPARE(edit(std::nullopt), QStringLiteral("gestern"));
        QCOMPARE(edit(QDate(2026, 10, 31)), QStringLiteral("2026-10-31 00:00:00"));
        QCOMPARE(p.column("SELECT Ptime FROM tb_jy"), QStringList{"2026-10-31 00:00:00"});
    }

    // Fills the table with one recursive statement, then walks the same numbers in C++ and expects
    // the same rows. For i = 12345 the SQL gives id 24690, amount '123.45' and, as 12345 divides
    // by 3, the kind 买入; the loop expects id 2 * i and i cents. Multiples of 7 are left out on
    // both sides, which leaves 51,429 rows.
    void largeJournalListsEveryEntryInOrder() {
        ProgramDir p;
        p.raw().exec("INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) WITH RECURSIVE "
                     "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                     "SELECT i * 2, '2026-05-01 10:00:00', CASE i % 3 WHEN 0 THEN '买入' "
                     "WHEN 1 THEN '卖出' ELSE '其他' END, 'x' || i, "
                     "printf('%d.%02d', i / 100, i % 100), '' FROM n WHERE i % 7 <> 0");
        const Result<Journal> j = p.store().journal.loadJournal();
        QVERIFY2(j, qPrintable(j.error()));
        qint64 buy = 0, sell = 0, total = 0;
        qsizetype row = 0;
        for (qint64 i = 1; i <= 60000; ++i) {
            if (i % 7 == 0)
                continue;
            // The rows are read by position while i skips numbers, so row is counted on its own.
            // One entry lost or out of place makes this comparison fail from there on.
            QCOMPARE(j->id(row), 2 * i);
            QCOMPARE(j->cents(row), i);
            ++row;
            total += i;
            // The third kind, 其他, goes into the grand total but into neither the buy nor the sell
            // sum, so the two do not add up to it.
            if (i % 3 == 0)
                buy += i;
            else if (i % 3 == 1)
                sell += i;
        }
        QCOMPARE(j->size(), row);
        QCOMPARE(j->totalCents(), total);
        QCOMPARE(j->kindTotals().buyCents(), buy);
        QCOMPARE(j->kindTotals().sellCents(), sell);
        QVERIFY(!p.store().session.journalChangedSinceLoad());
    }

    // Expected sums in whole cents. In the row with no numbers, "abc", the empty text and "1.2.3"
    // count 0 and leave the 200 of "2.00"; in the last row 99,999,999,999,999 cents twice make
    // 199,999,999,999,998.
    void totalsAreExact_data() {
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("empty journal") << QStringList{} << qint64(0);
        QTest::newRow("three halves") << QStringList{"0.50", "0.50", "0.50"} << qint64(150);
        QTest::newRow("1.50 + 1.00") << QStringList{"1.50", "1.00"} << qint64(250);
        QTest::newRow("12.50 + 12.50") << QStringList{"12.50", "12.50"} << qint64(2500);
        QTest::newRow("tenths") << QStringList{"0.10", "0.20"} << qint64(30);
        QTest::newRow("no numbers count 0")
            << QStringList{"abc", "", "1.2.3", "2.00"} << qint64(200);
        QTest::newRow("beyond 32 bits")
            << QStringList{"999999999999.99", "999999999999.99"} << qint64(199999999999998);
    }
    // Asks for the sum in two ways, by journalTotalCents() and as the total of a loaded journal,
    // which have to agree to the cent.
    void totalsAreExact() {
        QFETCH(QStringList, amounts);
        QFETCH(qint64, cents);
        ProgramDir p;
        for (const QString& a : amounts)
            p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kBuy, a);
        p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kBuy, QStringLiteral("x"), std::nullopt,
                 QString()); // a Null amount counts as 0 as well
        const Result<qint64> total = p.store().journal.journalTotalCents();
        QVERIFY(total);
        QCOMPARE(total.value(), cents);
        const Result<Journal> j = p.store().journal.loadJournal();
        QVERIFY(j);
        QCOMPARE(j->totalCents(), cents);
    }

    // One amount of 999999999999999.00 is 99,999,999,999,999,900 cents. A hundred of them make
    // 9,999,999,999,999,990,000, above the 9,223,372,036,854,775,807 that a signed 64-bit number
    // can hold.
    void totalBeyondRangeIsRefusedNotWrapped() {
        ProgramDir p;
        // A hundred of the largest amounts a file may hold add up beyond 64-bit cents;
        // one more row brings the sum back into range, which a wrapped sum would show.
        p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
               "SELECT '2026-03-01 08:00:00', '买入', '', '999999999999999.00', '' FROM n");
        p.addRaw(QStringLiteral("2026-03-01 08:00:00"), kSell,
                 QStringLiteral("-999999999999999.00"));
        const Result<qint64> total = p.store().journal.journalTotalCents();
        QVERIFY(!total);
        QVERIFY2(total.error().contains(QStringLiteral("超出范围")), qPrintable(total.error()));
        // The two ways to a total differ here: the sum alone is an error, while the journal still
        // loads its 101 rows, sets totalOverflowed() and gives 0. A caller has to ask for that
        // flag before it shows the 0.
        const Result<Journal> j = p.store().journal.loadJournal();
        QVERIFY(j);
        QCOMPARE(j->size(), 101);
        QVERIFY(j->totalOverflowed());
        QCOMPARE(j->totalCents(), 0);
    }

    // Each row holds the SQL that shapes tb_pwd, the text typed and whether it is accepted.
    // Letters are compared exactly, in case and in trailing blanks. A null password refuses even
    // an empty entry, whereas a table without rows accepts any of the texts tried, and of two rows
    // the first counts.
    void logonRules_data() {
        QTest::addColumn<QString>("setup"); // SQL that shapes tb_pwd
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        const QString mark = QStringLiteral("UPDATE tb_pwd SET pwd = '*initmark*'");
        const QString letters = QStringLiteral("UPDATE tb_pwd SET pwd = 'Secret'");
        // The mark stands for a password that was not set, so an empty entry is accepted, and the
        // mark typed out as well.
        QTest::newRow("mark, empty") << mark << "" << true;
        QTest::newRow("mark, text") << mark << "x" << false;
        QTest::newRow("mark, the mark itself") << mark << "*initmark*" << true;
        QTest::newRow("letters, same") << letters << "Secret" << true;
        QTest::newRow("letters, other case") << letters << "secret" << false;
        QTest::newRow("letters, trailing blank") << letters << "Secret " << false;
        QTest::newRow("letters, empty") << letters << "" << false;
        QTest::newRow("empty text, empty") << "UPDATE tb_pwd SET pwd = ''"
                                           << "" << true;
        QTest::newRow("empty text, text") << "UPDATE tb_pwd SET pwd = ''"
                                          << "a" << false;
        QTest::newRow("null, empty") << "UPDATE tb_pwd SET pwd = NULL"
                                     << "" << false;
        QTest::newRow("null, text") << "UPDATE tb_pwd SET pwd = NULL"
                                    << "NULL" << false;
        QTest::newRow("no row, empty") << "DELETE FROM tb_pwd"
                                       << "" << true;
        QTest::newRow("no row, text") << "DELETE FROM tb_pwd"
                                      << "anything" << true;
        QTest::newRow("second row never read")
            << "UPDATE tb_pwd SET pwd = 'one'; INSERT INTO tb_pwd VALUES ('two')"
            << "two" << false;
    }
    // Checks the Result before its value: a refusal is a successful check that answers false, and
    // an error would mean that the check itself could not be done.
    void logonRules() {
        QFETCH(QString, setup);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        ProgramDir p;
        p.exec(setup.toUtf8().constData());
        const Result<bool> r = p.store().logon.checkLogon(typed);
        QVERIFY(r);
        QCOMPARE(r.value(), accepted);
    }

    // Follows one plain password through the upgrade: a wrong entry leaves the text in place, the
    // right one has it replaced by an Argon2id hash, and from then on entries are checked against
    // that hash.
    void plainPasswordIsReplacedByItsHashOnce() {
        ProgramDir p;
        p.exec("UPDATE tb_pwd SET pwd = '旧密码'");
        // Has to come before the logon: after the upgrade the file no longer opens with the
        // setting's key, as plainPasswordLogsOnEvenWhenItsHashCannotBeWritten shows, and the
        // queries below still have to read it.
        p.knowPassword(QStringLiteral("旧密码"));
        QCOMPARE(p.store().logon.checkLogon(QStringLiteral("错")).value(), false);
        QCOMPARE(p.column("SELECT pwd FROM tb_pwd"), QStringList{"旧密码"}); // refused: untouched
        QCOMPARE(p.store().logon.checkLogon(QStringLiteral("旧密码")).value(), true);
        const QString stored = p.column("SELECT pwd FROM tb_pwd").value(0);
        QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(!stored.contains(QStringLiteral("旧密码")));
        QCOMPARE(p.store().logon.checkLogon(QStringLiteral("旧密码")).value(), true);
        // The first two of the three characters: a part of the password is refused like any other
        // wrong text.
        QCOMPARE(p.store().logon.checkLogon(QStringLiteral("旧密")).value(), false);
        QCOMPARE(p.store().logon.checkLogon(QString()).value(), false);
    }

    // Times two refusals against the same stored hash, one for five characters and one for ten
    // thousand.
    void longPasswordsAreRefusedAsFastAsShortOnes() {
        ProgramDir p;
        {
            // Writes the hash directly instead of through a logon, so both timed calls meet a hash
            // and neither pays for an upgrade. The block closes this connection before the store
            // opens its own.
            auto db = p.rawDb();
            Stmt s(*db, "UPDATE tb_pwd SET pwd = ?1");
            s.bind(1, Password::hash(QStringLiteral("short"))).step();
        }
        // Connects ahead of the timing. Otherwise the first check would carry the cost of opening
        // the file, and the limit below, which grows with it, would be too generous.
        QVERIFY(p.store().session.ConnectData());
        // The processor time of this thread, which the check runs on: what other programs
        // do meanwhile does not count, as it would on the wall clock.
        const auto cpuMs = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
        };
        double start = cpuMs();
        QCOMPARE(p.store().logon.checkLogon(QStringLiteral("shorx")).value(), false);
        const double shortMs = cpuMs() - start;
        start = cpuMs();
        QCOMPARE(p.store().logon.checkLogon(QString(10000, QLatin1Char('x'))).value(), false);
        const double longMs = cpuMs() - start;
        // Allows twice the short time plus 5 ms: if the short check took 40 ms, the long one may
        // take up to 85. The fixed part keeps the test steady where the short time is tiny.
        QVERIFY2(longMs < 2 * shortMs + 5,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(longMs).arg(shortMs)));
    }

    // A Stores connects when first used, not when built. After close() the next operation opens
    // the file again, which the row added in between proves: its 2.00 can be seen just through a
    // new connection.
    void connectionIsKeyedOnceAndReopensAfterClose() {
        ProgramDir p;
        QVERIFY(!p.store().session.isOpen());
        QVERIFY(p.store().journal.journalTotalCents());
        QVERIFY(p.store().session.isOpen());
        p.store().session.close();
        p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kBuy, QStringLiteral("2.00"));
        QCOMPARE(p.store().journal.journalTotalCents().value(), 200);
    }

    // The setting's passphrase costs 256,000 rounds of PBKDF2 to turn into the key: paid
    // once per file, ahead of the logon when the start asks, never per connection.
    void passphraseIsDerivedOncePerFile() {
        // A passphrase this process has not derived for either file yet: the engine itself
        // keys them anew with it.
        const QByteArray other = QByteArrayLiteral("another database password");
        // Opens the file, reads from a table and closes it, in milliseconds. The read belongs to
        // it, as SQLCipher works out the key when the first page is needed; both temporaries last
        // to the end of that statement, so closing is timed as well.
        const auto openMs = [&](const QString& path) {
            QElapsedTimer t;
            t.start();
            Stmt(*Db::openExisting(path, other), "SELECT 1 FROM tb_jy").step();
            return double(t.nsecsElapsed()) / 1e6;
        };
        // The key is made from the passphrase and the salt of the file. With a fresh salt each,
        // what was derived for a is of no use for b.
        ProgramDir a(ProgramDir::Salt::Fresh), b(ProgramDir::Salt::Fresh);
        for (const ProgramDir* p : {&a, &b})
            Db::openExisting(p->dataPath(), ProgramDir::key())->rekey(other);
        // The yardstick: the one open that has to pay for the derivation. If it takes 90 ms, each
        // later open has to stay under 30.
        const double first = openMs(a.dataPath());
        for (int i = 0; i < 3; ++i)
            QVERIFY2(openMs(a.dataPath()) < first / 3, "the key was derived again");
        // File b has not been opened by openMs before, so a fast open right after this call can
        // come just from the key derived here.
        DataFile::deriveKeyAhead(b.dataPath(), other);
        QVERIFY2(openMs(b.dataPath()) < first / 3, "the key derived ahead was not used");
    }

    // journalChangedSinceLoad() is asked after each kind of change: the store's own add does not
    // count, one by another connection does, and a new load clears it.
    void changesOfOtherConnectionsAreNoticed() {
        ProgramDir p;
        QVERIFY(p.store().journal.loadJournal());
        QVERIFY(!p.store().session.journalChangedSinceLoad());
        QVERIFY(p.store().journal.addEntry(EntryKind::Buy, QStringLiteral("x"), 100, QString()));
        QVERIFY(
            !p.store().session.journalChangedSinceLoad()); // our own writes are on screen already
        p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(p.store().session.journalChangedSinceLoad());
        QVERIFY(p.store().journal.loadJournal());
        QVERIFY(!p.store().session.journalChangedSinceLoad());
        p.store().session.close(); // a backup closes it: what happened meanwhile is unknown
        QVERIFY(p.store().session.journalChangedSinceLoad());
    }

    // Puts another file under the same name while the session is connected. On Unix an open
    // connection goes on using the removed file, so an add that missed the swap would land there
    // and the query at the end would find nothing.
    void fileRenamedOverIsUsedFromTheNextOperation() {
        ProgramDir p;
        QVERIFY(p.store().journal.loadJournal());
        const QString other = p.dataPath() + QStringLiteral(".other");
        QVERIFY(DataFile::create(other, ProgramDir::key()));
        // QFile::rename does not overwrite, so the old file has to be removed first.
        QVERIFY(QFile::remove(p.dataPath()) && QFile::rename(other, p.dataPath()));
        const Result<JournalEntry> added =
            p.store().journal.addEntry(EntryKind::Sell, QStringLiteral("x"), 250, {});
        QVERIFY2(added, qPrintable(added.error()));
        // The add went well, but the list on screen came from the file before, so it has to be
        // read anew.
        QVERIFY(p.store().session.journalChangedSinceLoad());
        QCOMPARE(p.column("SELECT Pcon FROM tb_jy"), QStringList{"2.50"});
    }

    // The upgrade is put off, not the logon: while another program holds the write lock the right
    // password is accepted and a notice says that it will be tried again, and the next logon then
    // does the upgrade.
    void plainPasswordLogsOnEvenWhenItsHashCannotBeWritten() {
        ShortBusyTimeout shortWait;
        ProgramDir p;
        p.exec("UPDATE tb_pwd SET pwd = 'abc'");
        p.knowPassword(QStringLiteral("abc"));
        // Connects before the lock is taken, so that the lock meets the writing of the hash and
        // not the opening of the file.
        QVERIFY(p.store().session.ConnectData());
        auto other = p.rawDb();
        other->exec("BEGIN IMMEDIATE; INSERT INTO tb_buy VALUES ('x');"); // holds the write lock
        const Result<bool> first = p.store().logon.checkLogon(QStringLiteral("abc"));
        QVERIFY2(first, qPrintable(first.error()));
        QVERIFY(first.value());
        QVERIFY2(p.store().logon.logonNotice().contains(QStringLiteral("下次登陆时会再试")),
                 qPrintable(p.store().logon.logonNotice()));
        other->exec("ROLLBACK");
        QCOMPARE(p.column("SELECT pwd FROM tb_pwd"), QStringList{"abc"}); // upgrade waits
        // Password row and file key go together: as long as the text is still plain the file keeps
        // the setting's key, and once the hash is stored that key no longer opens it.
        QVERIFY(opensWithKey(p.dataPath(), ProgramDir::key()));
        QVERIFY(p.store().logon.checkLogon(QStringLiteral("abc")).value());
        QVERIFY(p.store().logon.logonNotice().isEmpty());
        QVERIFY(Password::isHash(p.column("SELECT pwd FROM tb_pwd").value(0)));
        QVERIFY(!opensWithKey(p.dataPath(), ProgramDir::key()));
    }

    // Once a read has met a damaged page, an add, an option change and wipeAll() are refused and
    // the bytes stay as they are. The state belongs to the file and not to the session: a whole
    // file put in its place is written to again.
    void damagedFileTakesNoMoreWrites() {
        ProgramDir p;
        p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "SELECT '2026-01-01 00:00:00', '买入', 'x', '1.00', hex(randomblob(50)) FROM n");
        // The bytes are changed behind SQLite's back, so no connection may still hold pages of the
        // file.
        p.store().session.close();
        {
            QFile f(p.dataPath());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 20 * 1024);
            // Three pages in the middle: the journal's and its time index's pages alternate
            // there, and one of them at least is the journal's.
            for (qint64 page = 0; page < 3; ++page) {
                // The file is a whole number of 4096-byte pages, so half its size falls on the
                // start or the middle of one. With 100 added, the 64 bytes begin at 100 or 2148
                // within a page and do not run into the next. SQLCipher checks each page by a code
                // of its own, so these few bytes spoil the whole page.
                f.seek(f.size() / 2 + 100 + page * 4096);
                f.write(QByteArray(64, '\xff'));
            }
        }
        const Result<Journal> j = p.store().journal.loadJournal();
        QVERIFY(!j);
        QVERIFY2(p.store().session.damaged(), qPrintable(j.error()));
        QFile f(p.dataPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Taken after the failed load, so the later comparison covers just the three refused
        // writes.
        const QByteArray before = f.readAll();
        f.close();
        const Result<JournalEntry> added =
            p.store().journal.addEntry(EntryKind::Buy, QStringLiteral("x"), 100, {});
        QVERIFY(!added);
        QVERIFY2(added.error().contains(QStringLiteral("数据恢复")), qPrintable(added.error()));
        QVERIFY(!p.store().options.setFlag(QStringLiteral("boolbuy"), true));
        QVERIFY(!p.store().files.wipeAll());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();

        // A whole file put in its place by another program takes writes again.
        QVERIFY(p.store().journal.loadJournal().ok() == false);
        // A new file under another name first, then a swap, as a restore by another program would
        // do it.
        const QString other = p.dataPath() + QStringLiteral(".other");
        QVERIFY(DataFile::create(other, ProgramDir::key()));
        QVERIFY(QFile::remove(p.dataPath()) && QFile::rename(other, p.dataPath()));
        const Result<JournalEntry> again =
            p.store().journal.addEntry(EntryKind::Buy, QStringLiteral("x"), 100, {});
        QVERIFY2(again, qPrintable(again.error()));
        QVERIFY(!p.store().session.damaged());
    }

    // The journal's read goes through the table, not the time index: damage there is found
    // by the logon's check of every page, before anything is written to the file.
    void damageTheJournalReadMissesIsFoundAtLogon() {
        // Damages the time index alone, so that the table still reads in full and just a check of
        // the whole file can find it.
        ProgramDir p;
        // The index made after the rows lies at the end of the file: its root, which every
        // insert reads, then its leaves, earliest times first.
        p.exec("DROP INDEX tb_jy_Ptime");
        p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "SELECT datetime('2026-01-01', i || ' minutes'), '买入', 'x', '1.00', '' FROM n");
        // The index is created next and appended: with 40 pages before, its root becomes page 41
        // and its first leaf page 42, hence + 2. Nothing may be written between this query and the
        // CREATE INDEX.
        const qint64 firstLeaf = p.column("PRAGMA page_count").value(0).toLongLong() + 2;
        p.exec("CREATE INDEX tb_jy_Ptime ON tb_jy (Ptime)");
        p.store().session.close();
        QVERIFY(damagePage(p.dataPath(), firstLeaf));
        const QByteArray before = bytesOf(p.dataPath());

        // A second Stores, as in a new start of the program: it knows nothing of the file yet, so
        // what it finds comes from its own logon check.
        Stores s(p.dataPath(), ProgramDir::key());
        // Damage does not keep the user out: the logon is accepted and all 2000 entries can be
        // read, but the add that follows is refused before it writes.
        QVERIFY(s.logon.checkLogon(QString()).value());
        QCOMPARE(s.journal.loadJournal().value().size(), 2000); // the read does not trip
        const Result<JournalEntry> added =
            s.journal.addEntry(EntryKind::Buy, QStringLiteral("x"), 100, {});
        QVERIFY(!added);
        QVERIFY2(added.error().contains(QStringLiteral("数据恢复")), qPrintable(added.error()));
        QVERIFY(s.session.damaged());
        QCOMPARE(bytesOf(p.dataPath()), before);
    }

    // A new file carries user_version 2. A higher number marks a file made by a newer program, and
    // it is refused at opening with a message that says so.
    void whatTheProgramCannotUseIsRefusedAtOpen() {
        ProgramDir p;
        p.exec("PRAGMA user_version = 7");
        const Status s = p.store().session.ConnectData();
        QVERIFY(!s);
        QVERIFY2(s.error().contains(QStringLiteral("更新版本")), qPrintable(s.error()));
    }

    // A file that could be written in a folder that cannot: every write needs a journal
    // file beside the data file, so the folder is what to name.
    void dataFileIsBesideTheProgramOrTheUsersOwn_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("build");
        QTest::addColumn<bool>("holdsData");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("perUser");
        QTest::newRow("portable, with its data file") << false << false << true << true << false;
        // Its first start makes the file beside it: a logon that could never succeed is
        // no start.
        QTest::newRow("portable, no data file yet") << false << false << false << true << false;
        QTest::newRow("read-only folder holding a data file")
            << false << false << true << false << false;
        QTest::newRow("read-only folder, no data file") << false << false << false << false << true;
        // A clean rebuild would take the books along: the user's own file.
        QTest::newRow("build folder, no data file") << false << true << false << true << true;
        QTest::newRow("build folder holding one") << false << true << true << true << false;
        // Root may write /usr/bin; an installed copy keeps his data where everyone's is.
        QTest::newRow("installed, run by a user") << true << false << false << false << true;
        QTest::newRow("installed, run by root") << true << false << false << true << true;
        QTest::newRow("installed, a data file beside it") << true << false << true << true << true;
    }
    void dataFileIsBesideTheProgramOrTheUsersOwn() {
        QFETCH(bool, installed);
        QFETCH(bool, build);
        QFETCH(bool, holdsData);
        QFETCH(bool, writable);
        QFETCH(bool, perUser);
        QTemporaryDir program, user;
        if (holdsData)
            QVERIFY(DataFile::create(DataFile::pathIn(program.path()), ProgramDir::key()));
        const DataFile::Location where =
            DataFile::locate(program.path(), installed, writable, user.path(), build);
        QCOMPARE(where.perUser, perUser);
        QCOMPARE(where.path, DataFile::pathIn(perUser ? user.path() : program.path()));
        QVERIFY(DataFile::makeIfMissing(where, ProgramDir::key()));
        // Every start ends with a data file to log on to, in one place only.
        QVERIFY(DataFile::check(where.path, ProgramDir::key()));
        QVERIFY(!QFileInfo::exists(DataFile::pathIn(user.path())) || perUser);
        QVERIFY(holdsData || !QFileInfo::exists(DataFile::pathIn(program.path())) || !perUser);
    }

    // Only the folders the program is installed to make an installed copy; the file named
    // on the command line is made when missing, in a folder made the user's alone, while a
    // folder the user has keeps its mode.
    void installFolderAndNamedDataFile() {
        QTemporaryDir elsewhere;
        QVERIFY(!DataFile::isInstallFolder(elsewhere.path()));
        QVERIFY(DataFile::isInstallFolder(QStringLiteral(QUILLORY_PACKAGE_BINDIR)) ==
                QFileInfo::exists(QStringLiteral(QUILLORY_PACKAGE_BINDIR)));
        QVERIFY(DataFile::isInstallFolder(QStringLiteral(QUILLORY_INSTALL_BINDIR)) ==
                QFileInfo::exists(QStringLiteral(QUILLORY_INSTALL_BINDIR)));

        QVERIFY(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadGroup |
                                                            QFile::ExeGroup));
        const QString mine = elsewhere.filePath("books/2026.hdb");
        const auto back = qScopeGuard([cwd = QDir::currentPath()] { QDir::setCurrent(cwd); });
        QVERIFY(QDir::setCurrent(elsewhere.path())); // a relative name is taken from here
        const DataFile::Location named = DataFile::named(QStringLiteral("books/2026.hdb"));
        QCOMPARE(named.path, QFileInfo(mine).absoluteFilePath());
        QVERIFY(named.perUser);
        QVERIFY(DataFile::makeIfMissing(named, ProgramDir::key()));
        QVERIFY(DataFile::check(mine, ProgramDir::key()));
        QCOMPARE(permissionsOf(elsewhere.filePath("books")), 0);
        QCOMPARE(permissionsOf(elsewhere.path()), int(QFile::ReadGroup | QFile::ExeGroup));
        QVERIFY(DataFile::makeIfMissing(named, ProgramDir::key())); // there: kept
    }

    // Here locate() gets nothing but the folder and finds out for itself whether it can be
    // written. The same folder is asked about twice, before and after it is locked.
    void foldersRealStateDecidesWhereTheDataFileIs() {
        QTemporaryDir program;
        QCOMPARE(DataFile::locate(program.path()).path, DataFile::pathIn(program.path()));
        const Immutable lock{program.path()};
        if (!lock.on)
            QSKIP("cannot make the folder immutable here");
        const DataFile::Location where = DataFile::locate(program.path());
        QVERIFY(where.perUser);
        // Where the user's own folder lies depends on the machine, so just the end of the path is
        // compared.
        QCOMPARE(QFileInfo(where.path).fileName(), QStringLiteral("data.hdb"));
        QVERIFY(where.path.endsWith(QStringLiteral("/tst_store/data.hdb")));
    }

    // A data file on a read-only disk, or in a folder that cannot be written, is still
    // read: the logon says that changes cannot be saved, and every write says so too and
    // leaves the file as it was. A backup to elsewhere still works. So is one on a network
    // or FUSE file system, where SQLite's locks do not hold: two PCs on it destroy it.
    void readOnlyFileIsViewedAndNeverWritten_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("why");
        QTest::newRow("folder") << "folder"
                                << "数据文件所在的文件夹 %1 不能写入";
        QTest::newRow("file") << "file"
                              << "数据文件 %1 是只读的";
        QTest::newRow("network file system")
            << "nfs4"
            << "数据文件 %1 在网络或 FUSE 文件系统（nfs4）上，那里的文件锁不可靠，两台电脑同时使用"
               "它会把它毁掉；请把它复制到本机的磁盘上再用";
    }
    void readOnlyFileIsViewedAndNeverWritten() {
        QFETCH(QString, where);
        QFETCH(QString, why);
        const bool folder = where == QLatin1String("folder");
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kBuy, QStringLiteral("1.00"));
        p.store().session.close();
        QTemporaryDir elsewhere;
        const QByteArray before = bytesOf(p.dataPath());
        const bool network = where == QLatin1String("nfs4");
        if (network)
            DataFile::setFileSystemProbe([](const QString&) { return QStringLiteral("nfs4"); });
        const auto probe = qScopeGuard([] { DataFile::setFileSystemProbe({}); });
        const Immutable lock{network ? QString() : folder ? p.dir() : p.dataPath()};
        if (!network && !lock.on)
            QSKIP("cannot make the file or folder immutable here");
        Stores s(p.dataPath(), ProgramDir::key());
        QVERIFY(s.logon.checkLogon(QString()).value());
        const QString notice =
            why.arg(folder ? p.dir() : p.dataPath()) + "，只能查看，修改无法保存。";
        QCOMPARE(s.logon.logonNotice(), notice);
        QCOMPARE(s.journal.journalTotalCents().value(), 100);
        const auto added = s.journal.addEntry(EntryKind::Sell, QStringLiteral("x"), 100, {});
        QVERIFY(!added);
        QCOMPARE(added.error(), QStringLiteral("添加记录失败：") + notice);
        QCOMPARE(s.changes.emptyBin().error(), QStringLiteral("清空回收站失败：") + notice);
        QCOMPARE(s.files.wipeAll().error(), QStringLiteral("初始化失败：") + notice);
        QVERIFY(s.files.backupTo(elsewhere.filePath("b.hdb")));
        QCOMPARE(bytesOf(p.dataPath()), before);
    }

    // A data file in a folder that a sync tool owns opens with a warning, and works; the
    // Dropbox client's own folder in the home folder is no synced folder.
    void fileInASyncedFolderIsWarnedOf_data() {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("tool");
        QTest::newRow("Syncthing") << "sub/.stfolder/"
                                   << "Syncthing";
        QTest::newRow("Dropbox") << ".dropbox"
                                 << "Dropbox";
        QTest::newRow("Nextcloud") << ".sync_1a2b3c.db"
                                   << "Nextcloud";
        QTest::newRow("Dropbox's own folder above") << ".dropbox/"
                                                    << "";
    }
    void fileInASyncedFolderIsWarnedOf() {
        QFETCH(QString, mark);
        QFETCH(QString, tool);
        QTemporaryDir home;
        const QString books = home.filePath("sub/books");
        QVERIFY(QDir().mkpath(books));
        if (mark.endsWith(u'/'))
            QVERIFY(QDir().mkpath(home.filePath(mark)));
        else
            QVERIFY(writeFile(home.filePath(mark), "mark"));
        const QString path = DataFile::pathIn(books);
        QVERIFY(DataFile::create(path, ProgramDir::key()));
        Stores s(path, ProgramDir::key());
        QVERIFY(s.logon.checkLogon(QString()).value());
        if (tool.isEmpty())
            QCOMPARE(s.logon.logonNotice(), QString());
        else
            QVERIFY2(s.logon.logonNotice().startsWith(
                         QStringLiteral("数据文件 %1 在 %2 同步的文件夹中").arg(path, tool)),
                     qPrintable(s.logon.logonNotice()));
        QVERIFY(s.journal.addEntry(EntryKind::Sell, QStringLiteral("x"), 100, {}));
    }

    // A writer killed before its journal was whole leaves a journal with nothing to undo;
    // the next start removes it instead of leaving it beside the data file.
    void journalOfAKilledWriterIsRemovedAtOpen() {
        // Leaves a file beside the closed data file that has the name of SQLite's rollback journal
        // but holds 4096 zeros. Without a valid header there is nothing to roll back and SQLite
        // itself lets it lie, so its removal has to be the store's doing; the total of 100 shows
        // that the data was not touched.
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kBuy, QStringLiteral("1.00"));
        p.store().session.close();
        const QString journal = p.dataPath() + QStringLiteral("-journal");
        {
            QFile f(journal);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, '\0'));
        }
        QVERIFY(p.store().session.ConnectData());
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(p.store().journal.journalTotalCents().value(), 100);
    }
};

// Makes a main() with a QCoreApplication, so the tests run without a display. The moc file has to
// be included after the class, because Q_OBJECT is used in a .cpp file here.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
