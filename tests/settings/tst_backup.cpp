/*
 * Exercises backup, restore and initialisation of the data file and checks the messages shown, the
 * rows left and often the exact bytes on disk. One group of tests clicks through a real main
 * window and settings window held by a fixture; the other calls the stores directly, where a kill,
 * a write-ahead log or a cold start matters more than the window. Questions and the folder dialog
 * are answered by hooks that must be set before the click that needs them, because the click runs
 * the whole operation. Most failure cases compare the data file before and after, so a refused
 * operation has to leave it byte for byte as it was.
 */
#include "BrowseFolder.h"
#include "DataFile.h"
#include "Files.h"
#include "Fixture.h"
#include "FrmMain.h"
#include "FrmSet.h"
#include "JournalModel.h"
#include "KillAt.h"
#include "Msg.h"
#include "Sqlite.h"
#include "Startup.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QtTest>

namespace {

// The backups here have no password: no word of one follows.
const QString kRestored = QStringLiteral("还原成功！");

// A program folder with two entries and its windows. Members are destroyed in reverse order, so
// the main window goes before the ProgramDir whose store it works on; keep p declared first. The
// QPointer turns null by itself when the settings window is deleted.
struct DataTab {
    ProgramDir p;
    std::unique_ptr<FrmMain> main;
    QPointer<FrmSet> set;

    // One purchase of 12.50 and one sale of 0.50, so the total is 13, since both kinds are added
    // up. One name of each kind lets the initialisation test see both name lists emptied.
    DataTab() {
        p.exec("INSERT INTO tb_buy VALUES ('苹果'); INSERT INTO tb_sell VALUES ('香蕉')");
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("12.50"));
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kSell, QStringLiteral("0.50"));
        open();
    }
    // The folder answer is global, and the tests set lambdas that capture their own locals by
    // reference. Clearing it here keeps a dead capture from being called by the next test.
    ~DataTab() { setBrowseFolderAnswer({}); }
    void open() {
        delete set; // opened afresh, as the next click on the settings button does
        // The main window is made once and kept; later calls only replace the settings window, so
        // a test can check what that window reads back from the data file. On the first call set
        // is null and the delete does nothing.
        if (!main) {
            main = std::make_unique<FrmMain>(p.store());
            main->show();
        }
        main->cmdSet();
        set = main->findChild<FrmSet*>();
        // Index 2 is the third tab, the one with the backup and restore controls.
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(2);
    }
    // Finds a control by object name and type. findChild gives null when the name or the type does
    // not fit, and the callers use the result unchecked, so a renamed control crashes the test
    // instead of failing a check.
    template <class T> T* get(const char* name) const {
        return set->findChild<T*>(QString::fromLatin1(name));
    }
    // findChild also matches subclasses, so asking for QAbstractButton serves push buttons and
    // radio buttons alike.
    void click(const char* name) { QTest::mouseClick(get<QAbstractButton>(name), Qt::LeftButton); }
    // Chooses backup mode first, because TxtBak sits in a frame that is enabled only in that mode.
    // No answer is queued here: when the target already exists, the caller must call
    // Msg::answerNext(true) beforehand or the backup is declined.
    void backupTo(const QString& path) {
        click("OptBak");
        get<QLineEdit>("TxtBak")->setText(path);
        click("CmdDataAdd");
    }
    // Answers 是 to the question that names what the restore changes.
    void restoreFrom(const QString& path) {
        // Queued before the click, since the question is put and answered while CmdDataAdd is
        // still being handled.
        Msg::answerNext(true);
        click("OptRef");
        get<QLineEdit>("TxtRef")->setText(path);
        click("CmdDataAdd");
    }
    // The total as the main window's status bar shows it, which proves that the window was
    // reloaded and not just the file changed.
    QString total() const { return main->findChild<QLabel*>("StaBar_2")->text(); }
    // Empty when nothing was recorded, so a missing message fails the comparison instead of
    // reading the last element of an empty list.
    QString lastMessage() const {
        return Msg::recorded().isEmpty() ? QString() : Msg::recorded().last().text;
    }
};
} // namespace

// Each test builds its own ProgramDir, so no data file is shared and the tests can run alone or in
// another order. The slots ending in _data supply the rows for the slot of the same name.
class TestBackup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The exact message counts
    // checked below rely on the recording starting afresh here.
    void init() { Msg::startRecording(); }

    // Choosing a mode enables its own frame, disables the other one and moves the focus to the
    // path field.
    void modesEnableTheirFrame() {
        DataTab d;
        d.click("OptRef");
        QVERIFY(d.get<QFrame>("Frame2")->isEnabled());
        QVERIFY(!d.get<QFrame>("Frame1")->isEnabled());
        // Asked of the settings window and not of the application: a window remembers its focus
        // child even while it is not the active one, so the check does not depend on the window
        // manager.
        QCOMPARE(d.set->focusWidget(), d.get<QLineEdit>("TxtRef"));
        d.click("OptBak");
        QVERIFY(d.get<QFrame>("Frame1")->isEnabled());
        QVERIFY(!d.get<QFrame>("Frame2")->isEnabled());
        QCOMPARE(d.set->focusWidget(), d.get<QLineEdit>("TxtBak"));
    }

    // A folder picked with CmdBak becomes a full file path, goes into the field and is stored
    // under datapath at once, without a backup being made.
    void choosingAFolderFillsAndRemembersThePath() {
        DataTab d;
        QTemporaryDir target;
        setBrowseFolderAnswer([&] { return target.path(); });
        d.click("CmdBak");
        const QString expected = target.path() + QStringLiteral("/databak.hdb");
        QCOMPARE(d.get<QLineEdit>("TxtBak")->text(), expected);
        QCOMPARE(d.p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'datapath'"),
                 QStringList{expected});
        setBrowseFolderAnswer([] { return QString(); }); // cancelled: nothing changes
        d.click("CmdBak");
        QCOMPARE(d.get<QLineEdit>("TxtBak")->text(), expected);
        // A new settings window has only the data file to read the path from, so this shows that
        // the cancelled choice did not overwrite the stored one either.
        d.open();
        QCOMPARE(d.get<QLineEdit>("TxtBak")->text(), expected);
        // The root already ends in a separator; simply joining folder, slash and name would give
        // //databak.hdb.
        setBrowseFolderAnswer([] { return QStringLiteral("/"); });
        d.click("CmdBak");
        QCOMPARE(d.get<QLineEdit>("TxtBak")->text(),
                 QStringLiteral("/databak.hdb")); // one separator
        // The data file's own folder is said to be no place for a backup; 否 keeps the path.
        setBrowseFolderAnswer([&] { return d.p.dir(); });
        // No answer is queued, so the question falls to its default, No, and the path from the
        // previous step stays.
        d.click("CmdBak");
        QVERIFY2(d.lastMessage().contains(QStringLiteral("就是数据文件所在的文件夹")),
                 qPrintable(d.lastMessage()));
        QCOMPARE(Msg::recorded().last().byDefault, Msg::Default::No);
        QCOMPARE(d.get<QLineEdit>("TxtBak")->text(), QStringLiteral("/databak.hdb"));
        Msg::answerNext(true);
        d.click("CmdBak");
        QCOMPARE(d.get<QLineEdit>("TxtBak")->text(), DataFile::backupFileIn(d.p.dir()));
    }

    // Covers both answers to the replace question, then opens the result as a data file of its own
    // to show that it is complete and readable with the program's key.
    void backupOpensWithTheKeyAndListsTheSameEntries() {
        DataTab d;
        QTemporaryDir target;
        const QString path = DataFile::backupFileIn(target.path());
        writeFile(path, "an older backup");
        d.backupTo(path); // asks first, and No keeps the older backup
        QCOMPARE(d.lastMessage(), QStringLiteral("备份文件 %1 已经存在，是否替换它？").arg(path));
        QCOMPARE(bytesOf(path), QByteArray("an older backup"));
        Msg::answerNext(true);
        d.backupTo(path);
        QCOMPARE(d.lastMessage(), QStringLiteral("数据备份成功！"));
        QCOMPARE(Msg::recorded().last().title, QStringLiteral("提示信息"));
        // A second set of stores on the backup's path, independent of the running program's
        // session, so the entries really come from the copy.
        Stores backup(path, ProgramDir::key());
        const Result<Journal> j = backup.journal.loadJournal();
        QVERIFY2(j, qPrintable(j.error()));
        QCOMPARE(j->size(), 2);
        QCOMPARE(j->text(0, Journal::Amount), QStringLiteral("12.50"));
        QCOMPARE(QDir(target.path()).entryList(QDir::Files),
                 QStringList{"databak.hdb"}); // no temporary left
        // The program goes on working on its own file after the copy.
        QVERIFY(d.p.store().journal.journalTotalCents());
    }

    // A backup through a link asks first; No writes nothing anywhere.
    void backupThroughALinkAsksFirst() {
        DataTab d;
        QTemporaryDir target;
        const QString elsewhere = target.filePath("elsewhere.hdb");
        const QString link = DataFile::backupFileIn(target.path());
        writeFile(elsewhere, "somebody's file");
        QVERIFY(QFile::link(elsewhere, link));
        d.backupTo(link);
        QVERIFY2(d.lastMessage().contains(QStringLiteral("是一个链接")),
                 qPrintable(d.lastMessage()));
        // Writing through the link would have changed this file.
        QCOMPARE(bytesOf(elsewhere), QByteArray("somebody's file"));
        // Putting a finished copy in place by renaming would have turned the link into an ordinary
        // file.
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A damaged data file is never copied over a sound backup, and the backup says why.
    void backupOfADamagedFileReplacesNothing() {
        DataTab d;
        QTemporaryDir target;
        const QString path = DataFile::backupFileIn(target.path());
        Msg::answerNext(true);
        d.backupTo(path);
        QCOMPARE(d.lastMessage(), QStringLiteral("数据备份成功！"));
        const QByteArray good = bytesOf(path);
        // Adds 2000 entries with a 100-character note each, since hex doubles the 50 random bytes.
        // That is some 200 KB of rows, so the middle of the file lies among them and not in the
        // schema.
        d.p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "SELECT '2026-01-01 00:00:00', '买入', 'x', '1.00', hex(randomblob(50)) FROM n");
        // Closed before the file is rewritten underneath it, so the next backup has to read the
        // damaged bytes from disk and not pages an open connection still holds.
        d.p.store().session.close();
        QByteArray bad = bytesOf(d.p.dataPath());
        // 64 bytes are replaced by 64 others, so the file keeps its length and only the content of
        // a page is wrong. A check of the size alone would not notice.
        bad.replace(bad.size() / 2 + 100, 64, QByteArray(64, '\xff'));
        writeFile(d.p.dataPath(), bad);
        // Says yes to replacing the sound backup; what then keeps it must be the discovery of the
        // damage, not a declined question.
        Msg::answerNext(true);
        d.backupTo(path);
        QVERIFY2(d.lastMessage().startsWith(QStringLiteral("数据备份失败：")) &&
                     d.lastMessage().contains(QStringLiteral("损坏")),
                 qPrintable(d.lastMessage()));
        QCOMPARE(bytesOf(path), good);
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{"databak.hdb"});
    }

    // The trailing space is part of the file name here and must survive. The restore field behaves
    // differently: spaces around its path are dropped, as restoreReplacesTheFileAndReloadsTheList
    // shows.
    void typedPathIsUsedUntrimmed() {
        DataTab d;
        QTemporaryDir target;
        const QString path = target.path() + QStringLiteral("/databak.hdb ");
        d.backupTo(path);
        QCOMPARE(d.lastMessage(), QStringLiteral("数据备份成功！"));
        QVERIFY(QFile::exists(path));
        // A typed path is used for this backup but not stored under datapath, unlike a folder
        // picked with CmdBak.
        QCOMPARE(d.p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'datapath'"),
                 QStringList{""});
    }

    void failedBackupsSayWhy_data() {
        // %1: a scratch folder, %2: the data file, %3: the data file's folder
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "%1/no/such/folder/databak.hdb";
        QTest::newRow("among the safety copies") << "%3/backups/databak.hdb";
        QTest::newRow("a name of the program's copies") << "%3/backups/auto-20260101-090000.hdb";
        // SQLite takes a file of this name for the data file's rollback journal, so a backup
        // written there could be played back into the data file at the next opening.
        QTest::newRow("beside the data file, as its journal") << "%2-journal";
        QTest::newRow("a folder") << "%1";
        QTest::newRow("empty") << "";
        // Source and target would be the same file.
        QTest::newRow("the data file itself") << "%2";
    }
    // Each row must end in one warning and leave nothing behind: no file, no newly made folder and
    // no change to the data file.
    void failedBackupsSayWhy() {
        QFETCH(QString, target);
        DataTab d;
        QTemporaryDir scratch;
        const QByteArray before = bytesOf(d.p.dataPath());
        // The markers are filled by replace and not by arg, because arg puts its value into the
        // lowest-numbered marker present: in "%2-journal" the scratch folder would land where the
        // data file's path belongs.
        d.backupTo(QString(target)
                       .replace(QLatin1String("%1"), scratch.path())
                       .replace(QLatin1String("%2"), d.p.dataPath())
                       .replace(QLatin1String("%3"), d.p.dir()));
        // Only the failure is recorded. The target is refused before any question about replacing
        // it, even where something already exists at that path.
        QCOMPARE(Msg::recorded().size(), 1);
        QVERIFY2(d.lastMessage().startsWith(QStringLiteral("数据备份失败：")),
                 qPrintable(d.lastMessage()));
        QCOMPARE(Msg::recorded().last().icon, Msg::Icon::Warning);
        // For the missing folder this also shows that no part of no/such/folder was created.
        QVERIFY(QDir(scratch.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QCOMPARE(bytesOf(d.p.dataPath()), before);
        QVERIFY(!QFileInfo::exists(d.p.dir() + "/backups/databak.hdb"));
        QVERIFY(!QFileInfo::exists(d.p.dataPath() + "-journal"));
    }

    void restoreReplacesTheFileAndReloadsTheList() {
        DataTab d;
        QTemporaryDir target;
        const QString backup = DataFile::backupFileIn(target.path());
        d.backupTo(backup);
        d.p.store().session.close();
        d.p.addRaw(QStringLiteral("2026-01-03 10:00:00"), kBuy, QStringLiteral("100.00"));
        // The window has to show the third entry first; otherwise finding two rows after the
        // restore would not prove that the list was reloaded.
        QVERIFY(reloadJournal(*d.main));
        QCOMPARE(journalRows(d.main.get())->rowCount(), 3);
        // A file of the old temporary name is somebody's file now: it is left alone.
        writeFile(QDir(d.p.dir()).filePath("dataTemp.hdb"), "stale");
        // Blanks around the typed source path are accepted and dropped.
        d.restoreFrom(QStringLiteral("  ") + backup + QStringLiteral(" "));
        QCOMPARE(d.lastMessage(), kRestored);
        QCOMPARE(journalRows(d.main.get())->rowCount(), 2);
        // 12.50 + 0.50 again; the 100.00 entered after the backup is gone.
        QCOMPARE(d.total(), QStringLiteral("合计金额：13 元"));
        QCOMPARE(bytesOf(QDir(d.p.dir()).filePath("dataTemp.hdb")), QByteArray("stale"));
        // Temporary files of a restore lie beside the data file under names such as
        // data.hdb.restore-Ab12Cd, which this pattern would catch.
        QCOMPARE(QDir(d.p.dir()).entryList({"data.hdb.*"}, QDir::Files), QStringList());
    }

    // The rows in the loop leave the reason empty, and every text contains an empty one, so for
    // them only the general failure prefix is checked. The rows below also name the words the user
    // must see.
    void badRestoreSourcesLeaveTheDataFileAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why"); // in the message
        for (const char* k : {"zero bytes", "truncated", "corrupted", "one damaged page",
                              "text file", "foreign database", "folder", "missing"})
            QTest::newRow(k) << QString::fromLatin1(k) << QString();
        // Neither key opens it: its password is asked for, and nothing is given.
        QTest::newRow("other key") << "other key"
                                   << "没有输入备份文件的密码";
        QTest::newRow("journal without Plx") << "journal without Plx"
                                             << "tb_jy 缺少 Plx 列";
        QTest::newRow("names without their column") << "names without their column"
                                                    << "tb_sell 缺少 sell 列";
        QTest::newRow("no password row") << "no password row"
                                         << "没有登陆密码记录";
        QTest::newRow("later version") << "later version"
                                       << "更新版本";
    }
    // Starts from a good backup, spoils it in the way the row names, and tries to restore it. The
    // data file, its folder and the list in the window must all stay as they were.
    void badRestoreSourcesLeaveTheDataFileAlone() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        DataTab d;
        QTemporaryDir scratch;
        QString source = DataFile::backupFileIn(scratch.path());
        d.backupTo(source);
        d.p.store().session.close();
        d.p.addRaw(QStringLiteral("2026-01-03 10:00:00"), kBuy,
                   QStringLiteral("100.00")); // differs from the backup
        // Read while the backup is still sound; the truncated and corrupted cases are made from
        // these bytes.
        const QByteArray good = bytesOf(source);
        if (kind == QLatin1String("zero bytes")) {
            writeFile(source, QByteArray());
        } else if (kind == QLatin1String("truncated")) {
            // Keeps the start of the file, so the first half still looks like a proper data file.
            writeFile(source, good.left(good.size() / 2));
        } else if (kind == QLatin1String("corrupted")) {
            QByteArray bad = good;
            // Flips bits in every seventh byte from offset 4096 on. XOR with a value other than
            // zero changes each byte it touches, and the untouched start still lets the file be
            // recognised.
            for (qsizetype i = 4096; i < bad.size(); i += 7) // past the first page
                bad[i] = char(bad[i] ^ 0x5a);
            writeFile(source, bad);
        } else if (kind == QLatin1String("one damaged page")) {
            // Sound but for one page of entries deep inside: only a check of every page
            // finds it before the file is put in place.
            Db::openExisting(source, ProgramDir::key())
                ->exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) WITH RECURSIVE n(i) AS "
                       "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) SELECT "
                       "'2026-01-01 00:00:00', '买入', 'x', '1.00', hex(randomblob(50)) FROM n");
            QByteArray bad = bytesOf(source);
            // Guards the test itself: in a small file the middle could fall on a page other than
            // one of entries.
            QVERIFY(bad.size() > 100 * 1024);
            bad.replace(bad.size() / 2 + 100, 64, QByteArray(64, '\xff'));
            writeFile(source, bad);
        } else if (kind == QLatin1String("text file")) {
            writeFile(source, "账本\n1,2,3\n");
        } else if (kind == QLatin1String("other key")) {
            QFile::remove(source);
            // A proper data file in every respect but the key, so only opening it can fail.
            QVERIFY(DataFile::create(source, "another key"));
        } else if (kind == QLatin1String("foreign database")) {
            // Opens with the right key but has none of the program's tables.
            QFile::remove(source);
            auto db = Db::create(source, ProgramDir::key());
            db->exec("CREATE TABLE notes (text)");
        } else if (kind == QLatin1String("journal without Plx")) {
            Db::openExisting(source, ProgramDir::key())
                ->exec(
                    "ALTER TABLE tb_jy RENAME TO old; CREATE TABLE tb_jy (id INTEGER PRIMARY "
                    "KEY, Ptime TEXT NOT NULL, Pname TEXT, Pcon TEXT, Pbz TEXT); DROP TABLE old");
        } else if (kind == QLatin1String("names without their column")) {
            Db::openExisting(source, ProgramDir::key())
                ->exec("DROP TABLE tb_sell; CREATE TABLE tb_sell (name TEXT)");
        } else if (kind == QLatin1String("no password row")) {
            Db::openExisting(source, ProgramDir::key())->exec("DELETE FROM tb_pwd");
        } else if (kind == QLatin1String("later version")) {
            // SQLite stores this number in the file header and gives it no meaning of its own. 99
            // stands above the program's own version, so the file counts as made by a later one.
            Db::openExisting(source, ProgramDir::key())->exec("PRAGMA user_version = 99");
        } else if (kind == QLatin1String("folder")) {
            source = scratch.path();
        } else {
            source = scratch.path() + QStringLiteral("/nothing-here.hdb");
        }
        // A link at the old fixed temporary name must not lead the copy into the data file.
        const QString link = QDir(d.p.dir()).filePath("dataTemp.hdb");
        QVERIFY(QFile::link(d.p.dataPath(), link));
        const QByteArray before = bytesOf(d.p.dataPath());
        d.restoreFrom(source);
        // Two messages are the success of the backup above and the failure of the restore. The
        // question whether to restore is not among them, so the source is rejected before it is
        // put, and the queued yes goes unused. For the other key, the request for the password
        // makes three.
        QCOMPARE(Msg::recorded().size(), kind == QLatin1String("other key") ? 3 : 2);
        QVERIFY2(d.lastMessage().startsWith(QStringLiteral("数据恢复失败：")),
                 qPrintable(d.lastMessage()));
        QVERIFY2(d.lastMessage().contains(why), qPrintable(d.lastMessage()));
        QCOMPARE(bytesOf(d.p.dataPath()), before);
        QCOMPARE(QDir(d.p.dir()).entryList({"data.hdb.*"}, QDir::Files), QStringList());
        QVERIFY(
            !QFileInfo::exists(d.p.store().files.safetyCopyFolder())); // nothing to keep a copy of
        // The third entry was written without telling the window. The list still showing two rows
        // means that the failed restore did not trigger a reload.
        QCOMPARE(journalRows(d.main.get())->rowCount(), 2);            // not reloaded from anything
        // 1250 + 50 + 10000 cents: the entry that the backup lacks is still there.
        QCOMPARE(d.p.store().journal.journalTotalCents().value(), 11300);
    }

    // Runs the restore in a separate process and kills it at five named moments. The data file
    // must then be wholly the old one or wholly the new one, with the change happening between
    // "replacing" and "replaced".
    void killedRestoreLeavesOneWholeFile() {
        ProgramDir p;
        QTemporaryDir scratch;
        const QString a = scratch.filePath("a.hdb"), b = scratch.filePath("b.hdb");
        // This single entry of 1.00 is all that a holds, hence 100 cents.
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(p.store().files.backupTo(a));
        for (int i = 0; i < 200; ++i) // a larger file makes the copy take a while
            p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QString(500, QLatin1Char('x')),
                     QStringLiteral("2.00"), QString());
        // b holds the first entry and 200 more at 2.00 each, 100 + 200 * 200 = 40100 cents, so the
        // total alone tells which file is in place.
        QVERIFY(p.store().files.backupTo(b));
        const qint64 totalA = 100, totalB = 100 + 200 * 200; // the data file holds b's now
        // Killed at each moment of a restore of a: b's entries until a's file is in place.
        const std::pair<const char*, qint64> moments[] = {{"source copied", totalB},
                                                          {"new file written", totalB},
                                                          {"safety copy kept", totalB},
                                                          {"replacing", totalB},
                                                          {"replaced", totalA}};
        for (const auto& [phase, total] : moments) {
            p.store().session.close();
            // Puts b back for each moment, as the last round may have left a there. Neither copy
            // nor rename in QFile overwrites an existing file, so the old one is removed first.
            QVERIFY(QFile::copy(b, p.dataPath() + ".b") && QFile::remove(p.dataPath()) &&
                    QFile::rename(p.dataPath() + ".b", p.dataPath()));
            // killAt gives back an empty text when the worker was stopped at the wanted phase,
            // otherwise what went wrong.
            const QString failed = killAt(storeWorker(),
                                          {QStringLiteral("restore"), p.dataPath(),
                                           QString::fromLatin1(ProgramDir::key()), a, b},
                                          QString::fromLatin1(phase));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
            // The total must come from a new connection to whatever file now lies at the path, as
            // after a restart.
            p.store().session.close();
            const Result<qint64> now = p.store().journal.journalTotalCents();
            QVERIFY2(now, qPrintable(now.error()));
            // The phase is the failure text, so the log names the moment that broke.
            QVERIFY2(*now == total, phase);
        }
    }

    // A wipe clears the entries, the names, the password and the switches, but keeps both backup
    // paths and the book's identity. Declining comes first and must change nothing.
    void initialisationWipesAllButThePathsAndTheBook() {
        DataTab d;
        // Read before the wipe, for comparison with the bookid row afterwards.
        const QString id = d.p.store().options.bookId().value();
        d.p.exec("UPDATE tb_pwd SET pwd = 'geheim';"
                 "UPDATE tb_sysinf SET sysvalue = '1' WHERE syskey IN ('booladd', 'boolbuy');"
                 "UPDATE tb_sysinf SET sysvalue = '/backups/databak.hdb' WHERE syskey = 'datapath';"
                 "INSERT INTO tb_sysinf VALUES ('autobak', '0'), ('autobakdir', '/media/usb')");
        // The settings were changed directly in the file; a new window picks them up, so the path
        // checked in TxtBak at the end is the changed one.
        d.open();
        Msg::answerNext(false);
        d.click("CmdStart");
        QCOMPARE(d.lastMessage(), QStringLiteral("是否初始化本软件，初始化之后所有数据都将消失。"));
        // Enter pressed in haste keeps the data: 否 is the default.
        QCOMPARE(Msg::recorded().last().byDefault, Msg::Default::No);
        QCOMPARE(d.p.column("SELECT count(*) FROM tb_jy"), QStringList{"2"});
        QCOMPARE(d.p.column("SELECT pwd FROM tb_pwd"), QStringList{"geheim"});

        Msg::answerNext(true);
        d.click("CmdStart");
        // Just the two questions, one per click: a wipe that succeeds shows no message of its own.
        QCOMPARE(Msg::recorded().size(), 2);
        for (const char* sql : {"SELECT count(*) FROM tb_jy", "SELECT count(*) FROM tb_buy",
                                "SELECT count(*) FROM tb_sell"})
            QCOMPARE(d.p.column(sql), QStringList{"0"});
        QCOMPARE(d.p.column("SELECT pwd FROM tb_pwd"), QStringList{"*initmark*"});
        // The book stays itself: its identity goes on with the emptied file.
        QCOMPARE(d.p.column("SELECT syskey || '=' || sysvalue FROM tb_sysinf ORDER BY rowid"),
                 (QStringList{"booladd=0", "boolbuy=0", "datapath=/backups/databak.hdb",
                              "autobakdir=/media/usb", "bookid=" + id}));
        QCOMPARE(journalRows(d.main.get())->rowCount(), 0);
        QCOMPARE(d.total(), QStringLiteral("合计金额：0 元"));
        QCOMPARE(d.get<QListWidget>("Lt")->count(), 0);
        QCOMPARE(d.get<QLineEdit>("TxtBak")->text(), QStringLiteral("/backups/databak.hdb"));
        // Lt shows one kind of name at a time; switching to the sales names checks the second list
        // too.
        d.click("OptSell");
        QCOMPARE(d.get<QListWidget>("Lt")->count(), 0);
        QVERIFY(d.p.store().logon.checkLogon(QString()).value());
    }

    void initialisationRefusesAFileAnotherProgramAddedATriggerTo() {
        DataTab d;
        // The session must be connected before the trigger exists, otherwise this would only test
        // the check made at the first opening.
        QVERIFY(d.p.store().session.ConnectData());
        // Added while the program has the file open: found when it connects anew.
        d.p.exec("CREATE TRIGGER no_settings BEFORE UPDATE ON tb_sysinf "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // Taken after the trigger was added, so any difference later comes from the refused wipe.
        const QByteArray before = bytesOf(d.p.dataPath());
        Msg::answerNext(true);
        d.click("CmdStart");
        QVERIFY2(d.lastMessage().startsWith(QStringLiteral("初始化失败：数据文件中有触发器 "
                                                           "no_settings")),
                 qPrintable(d.lastMessage()));
        QVERIFY(d.lastMessage().contains(QStringLiteral("数据恢复")));
        QCOMPARE(bytesOf(d.p.dataPath()), before);
        QCOMPARE(journalRows(d.main.get())->rowCount(), 2);
    }

    // A relative path means the data file's folder, for the backup as for the restore. The file
    // carries a name with nothing special about it any more, so the restore may neither overwrite
    // nor delete it.
    void restoreTakesAnyNameAndRelativePathsFromTheDataFolder() {
        DataTab d;
        // A backup that happens to carry the name the old program used for its copy.
        const QString source = QDir(d.p.dir()).filePath("dataTemp.hdb");
        QVERIFY(
            d.p.store().files.backupTo(QStringLiteral("dataTemp.hdb"))); // relative: beside data
        const QByteArray backup = bytesOf(source);
        QVERIFY(!backup.isEmpty());
        d.p.addRaw(QStringLiteral("2026-01-03 10:00:00"), kBuy, QStringLiteral("100.00"));
        d.restoreFrom(QStringLiteral("dataTemp.hdb"));
        QCOMPARE(d.lastMessage(), kRestored);
        QCOMPARE(bytesOf(source), backup); // only ever read
        QCOMPARE(journalRows(d.main.get())->rowCount(), 2);
    }

    // The index on the entry time is put back in both ways a file without it can arrive: through a
    // restore and through opening.
    void restoredFileAndOpenedFileGetTheTimeIndex() {
        DataTab d;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("old.hdb");
        QVERIFY(d.p.store().files.backupTo(source));
        Db::openExisting(source, ProgramDir::key())->exec("DROP INDEX tb_jy_Ptime");
        d.restoreFrom(source);
        QCOMPARE(d.lastMessage(), kRestored);
        const char* index = "SELECT count(*) FROM sqlite_master WHERE name = 'tb_jy_Ptime'";
        QCOMPARE(d.p.column(index), QStringList{"1"});
        const Result<Journal> shortRange =
            d.p.store().journal.findRange(QDate(2026, 1, 1), QDate(2026, 1, 2), EntryKind::Buy);
        QVERIFY2(shortRange, qPrintable(shortRange.error()));

        // A data file without it gets it when it is opened.
        d.p.store().session.close();
        d.p.exec("DROP INDEX tb_jy_Ptime");
        QVERIFY(d.p.store().session.ConnectData());
        QCOMPARE(d.p.column(index), QStringList{"1"});
    }

    // Follows the safety copies through a restore and then a wipe: where they are kept, what they
    // hold, who may read them and which ones are removed.
    void safetyCopyBeforeRestoreAndWipeKeepsTheNewestTen() {
        DataTab d;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        QVERIFY(d.p.store().files.backupTo(source));
        d.p.addRaw(QStringLiteral("2026-01-03 10:00:00"), kBuy, QStringLiteral("100.00"));
        // The safety copy is compared with these bytes, so it has to be an exact copy of the file
        // being replaced.
        const QByteArray beforeRestore = bytesOf(d.p.dataPath());
        const QDir copies(d.p.store().files.safetyCopyFolder());
        QCOMPARE(copies.path(), QDir(d.p.dir()).filePath("backups"));
        d.restoreFrom(source);
        QCOMPARE(d.lastMessage(), kRestored);
        QStringList kept = copies.entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept[0].endsWith(QStringLiteral("-restore.hdb")), qPrintable(kept[0]));
        QCOMPARE(bytesOf(copies.filePath(kept[0])), beforeRestore);
        // In Qt's permission flags the last two hex digits are the group's and everybody else's
        // rights; none of those bits may be set.
        QCOMPARE(QFileInfo(copies.filePath(kept[0])).permissions() & 0x0077, 0); // owner only
        QCOMPARE(permissionsOf(copies.path()), 0);                               // the folder too

        // Older copies beyond ten go; the newest stay. The user's own files do not count
        // and stay, whatever their names.
        const QStringList mine = {"data-2000-taxes.hdb", "data-19990101-000000-init.hdb.bak"};
        for (const QString& name : mine)
            writeFile(copies.filePath(name), "the user's own file");
        // Names run from data-20010000 to data-20010011, padded to four digits so that sorting by
        // name is sorting by age. With the restore's copy and the wipe's own that makes 14, so the
        // four oldest, 0000 to 0003, have to go.
        for (int i = 0; i < 12; ++i)
            writeFile(copies.filePath(
                          QStringLiteral("data-2001%1-000000-init.hdb").arg(i, 4, 10, QChar('0'))),
                      "old");
        const QByteArray beforeWipe = bytesOf(d.p.dataPath());
        Msg::answerNext(true);
        d.click("CmdStart");
        kept = copies.entryList(QDir::Files, QDir::Name);
        // removeAll returns how many it took out: 1 shows that the user's file is still there, and
        // taking it off the list leaves only the program's copies to be counted.
        for (const QString& name : mine)
            QVERIFY2(kept.removeAll(name) == 1, qPrintable(name));
        QCOMPARE(kept.size(), FileOperations::kSafetyCopiesKept);
        // The copies written above are dated 2001, so today's date singles out the one this wipe
        // made.
        const QStringList today =
            kept.filter(QStringLiteral("-init.hdb"))
                .filter(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        QCOMPARE(today.size(), 1);
        QCOMPARE(bytesOf(copies.filePath(today[0])), beforeWipe);
        QVERIFY(!kept.filter(QStringLiteral("-restore.hdb")).isEmpty());
        // 0011 is the newest of the old ones and stays; 0002 is among the four oldest and goes.
        QVERIFY(kept.contains(QStringLiteral("data-20010011-000000-init.hdb")));
        QVERIFY(!kept.contains(QStringLiteral("data-20010002-000000-init.hdb")));
    }

    // Without a safety copy neither operation may go ahead, even though the user has said yes to
    // both.
    void noSafetyCopyNoRestoreOrWipe() {
        DataTab d;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        QVERIFY(d.p.store().files.backupTo(source));
        // An ordinary file at that path keeps the folder from being created, so no copy can be
        // written.
        writeFile(d.p.store().files.safetyCopyFolder(), "a file where the folder should be");
        const QByteArray before = bytesOf(d.p.dataPath());
        d.restoreFrom(source);
        QVERIFY2(d.lastMessage().contains(QStringLiteral("安全副本")), qPrintable(d.lastMessage()));
        Msg::answerNext(true);
        d.click("CmdStart");
        QVERIFY2(d.lastMessage().startsWith(QStringLiteral("初始化失败：")) &&
                     d.lastMessage().contains(QStringLiteral("安全副本")),
                 qPrintable(d.lastMessage()));
        QCOMPARE(bytesOf(d.p.dataPath()), before);
        QCOMPARE(journalRows(d.main.get())->rowCount(), 2);
    }

    // A backup that another program left in WAL mode is restored and then kept in the
    // program's own journal mode, so that the next backup or password change copies it whole.
    void restoredFileInWalModeIsBroughtBackToTheRollbackJournal() {
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        p.addRaw(QStringLiteral("2026-01-03 10:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(p.store().files.backupTo(source));
        // WAL mode is recorded in the database file itself, so the backup is still in it after
        // this connection closes, and the restore brings it in.
        Db::openExisting(source, ProgramDir::key())->exec("PRAGMA journal_mode = WAL");
        QVERIFY(p.store().files.restoreFrom(source).ok());
        QCOMPARE(p.store().journal.journalTotalCents().value(), 100);
        QVERIFY(p.store().journal.addEntry(EntryKind::Sell, QStringLiteral("x"), 50, {}).ok());
        QVERIFY(!QFileInfo::exists(p.dataPath() + "-wal"));
        p.store().session.close();
        // "delete" is SQLite's name for its ordinary rollback journal. It is asked for after the
        // session has closed, so the answer comes from the file and not from a setting of the old
        // connection.
        QCOMPARE(p.column("PRAGMA journal_mode"), QStringList{"delete"});
        QCOMPARE(p.column("SELECT count(*) FROM tb_jy"), QStringList{"2"});
    }

    // Another program put the file in WAL mode while Quillory ran, added an entry and died:
    // the entry is only in data.hdb-wal. A backup and the safety copy before a wipe still
    // hold it.
    void copiesHoldWhatAnotherProgramLeftInTheLog() {
        ProgramDir p;
        QTemporaryDir scratch;
        p.addRaw(QStringLiteral("2026-01-03 10:00:00"), kBuy, QStringLiteral("2.00"));
        QVERIFY(p.store().logon.checkLogon(QString()).value());
        // The worker adds an entry and ends with the log still unmerged. QVERIFY and QCOMPARE only
        // return from the function they stand in, here the lambda, so after a failure the test is
        // marked failed but runs on.
        const auto leaveInLog = [&] {
            QProcess wal;
            wal.start(storeWorker(), {QStringLiteral("wal"), p.dataPath(),
                                      QString::fromLatin1(ProgramDir::key()), QString()});
            QVERIFY(wal.waitForFinished(20000));
            QCOMPARE(wal.readAllStandardOutput(), QByteArray("done\n"));
            QVERIFY(QFileInfo(p.dataPath() + "-wal").size() > 0);
        };
        // Sums the amounts of a copy through a connection of its own. Amounts are stored as text,
        // hence the cast; the factor 100 turns them into cents.
        const auto centsIn = [](const QString& path) {
            auto db = Db::openExisting(path, ProgramDir::key());
            Stmt q(*db, "SELECT sum(CAST(Pcon AS REAL)) * 100 FROM tb_jy");
            q.step();
            return q.int64(0);
        };
        leaveInLog();
        const QString backup = scratch.filePath("b.hdb");
        QVERIFY(p.store().files.backupTo(backup));
        // 200 from the entry above and 100 from the log. Copying the bytes of data.hdb alone would
        // give 200.
        QCOMPARE(centsIn(backup), 300);
        leaveInLog();
        QVERIFY(p.store().files.wipeAll());
        const QDir copies(p.store().files.safetyCopyFolder());
        const QStringList kept = copies.entryList({"data-*-init.hdb"});
        QCOMPARE(kept.size(), 1);
        // The second run of the worker added another 100, and the safety copy was taken before the
        // wipe emptied the file.
        QCOMPARE(centsIn(copies.filePath(kept[0])), 400);
    }

    // A start clears away unfinished files whose names match the program's patterns exactly, both
    // beside the data file and among the safety copies, and touches nothing else.
    void leftoversOfAKilledRestoreGoAtTheNextStart() {
        ProgramDir p;
        const QDir folder(p.dir());
        writeFile(folder.filePath("data.hdb.restore-Ab12Cd"), QByteArray(4096, 'x'));
        QVERIFY(folder.mkdir("backups"));
        writeFile(folder.filePath("backups/data-20260101-000000-init.hdb.xY12zz"), "part");
        writeFile(folder.filePath("backups/data-20260101-000000-init.hdb"), "whole");
        writeFile(folder.filePath("data.hdb.new-0123456789abcdef0123456789abcdef"), "");
        // Files of the user's own whose names only look like the program's: they stay.
        const QStringList mine = {"dataTemp.hdb", "data.hdb.restore-old-one", "data.hdb.rekey-Ab",
                                  "data.hdb.restore-Ab12Cd.mine",
                                  "data.hdb.new-0123456789abcdef0123456789abcdef.txt"};
        // The same for the copies: data-mine.hdb.Ab12Cd has a fitting tail but no date and time in
        // front, and the last one has an ending after the tail.
        const QStringList copiesOfMine = {"data-20260101-000000-init.hdb.bak",
                                          "data-mine.hdb.Ab12Cd", "taxes.hdb.2025",
                                          "data-20260101-000000-init.hdb.xY12zz.mine"};
        for (const QString& name : mine)
            writeFile(folder.filePath(name), "the user's own file");
        for (const QString& name : copiesOfMine)
            writeFile(folder.filePath("backups/" + name), "the user's own file");
        QTemporaryDir lockDir;
        // Given a separate folder for its lock, so no lock file turns up in the listing compared
        // below.
        Startup startup(p.dir(), lockDir.path());
        QVERIFY(startup.start());
        QStringList expected = mine + QStringList{"data.hdb"};
        expected.sort();
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
        // The finished copy stays; only its partial twin ending in .xY12zz is removed.
        expected = copiesOfMine + QStringList{"data-20260101-000000-init.hdb"};
        expected.sort();
        QCOMPARE(QDir(folder.filePath("backups")).entryList(QDir::Files, QDir::Name), expected);
    }
};

// Creates the QApplication that the windows need and runs the slots. The moc file is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
