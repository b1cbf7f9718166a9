/*
 * Tests the way into the program: the logon window, the lock that allows one running copy per data
 * file, and the start that joins the two. The tests work on temporary folders, drive real windows
 * with keys and clicks, and read the outcome from signals, recorded messages and the files on
 * disk. Answers to questions are queued before the click that asks them. The key in the
 * environment, the answer of the file chooser and the delay of the busy box hold for the whole
 * process, so a test that sets one puts it back before it ends.
 */
#include "BusyWork.h"
#include "DataFile.h"
#include "Driver.h"
#include "FileKey.h"
#include "Files.h"
#include "Fixture.h"
#include "FrmLogon.h"
#include "FrmMain.h"
#include "Msg.h"
#include "SaveFile.h"
#include "SingleInstance.h"
#include "Startup.h"

#include "JournalView.h"
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <unistd.h>

// Each private slot is a test, run once for every row of the slot of the same name ending in
// _data, where there is one. A failed QVERIFY or QCOMPARE returns from the slot at once, so the
// lines after it do not run.
class TestLogon : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row. It empties the recorded messages and
    // the queued answers, so counts start at zero and no modal box holds up the run.
    void init() { Msg::startRecording(); }

    // The other tests find the controls by these object names, so a renamed control shows up here
    // first.
    void controlsCarryTheirNamesAndCaptions() {
        ProgramDir p;
        FrmLogon w(p.store());
        QCOMPARE(w.windowTitle(), QStringLiteral("登陆软件"));
        QCOMPARE(w.findChild<QPushButton*>("CmdOk")->text(), QStringLiteral("登陆(&O)"));
        QCOMPARE(w.findChild<QPushButton*>("CmdExit")->text(), QStringLiteral("取消(&C)"));
        QCOMPARE(w.findChild<QLineEdit*>("TxtPwd")->echoMode(), QLineEdit::Password);
        QVERIFY(w.findChild<QLabel*>("Label1")->text() == QStringLiteral("初始登陆密码为空！"));
        QVERIFY(w.findChild<QLabel*>("Label2"));
        QVERIFY(w.findChild<QLabel*>("Image1"));
    }

    void enterAndOkBothLogOnWithTheEmptyPassword_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter in the box") << true;
        QTest::newRow("click on OK") << false;
    }
    void enterAndOkBothLogOnWithTheEmptyPassword() {
        QFETCH(bool, byEnter);
        ProgramDir p;
        // On the heap, because the window deletes itself once closed; the QPointer turns null when
        // that has happened.
        auto* w = new FrmLogon(p.store());
        QPointer<FrmLogon> alive(w);
        w->show();
        QSignalSpy accepted(w, &FrmLogon::accepted);
        if (byEnter)
            QTest::keyClick(w->findChild<QLineEdit*>("TxtPwd"), Qt::Key_Return);
        else
            Driver::click(w, "CmdOk");
        // The signal comes during the key press or click itself, so it is counted without waiting,
        // while the deletion below needs the event loop.
        QCOMPARE(accepted.count(), 1);
        QVERIFY(Msg::recorded().isEmpty());
        QTRY_VERIFY(alive.isNull()); // closed and gone
    }

    // Both rows end with the password abc but differ in the file's key: in the first only the
    // stored setting changes and the file still opens with the old key, in the second changing the
    // password gives the file a new key.
    void wrongPasswordIsRefusedAndSelectedForRetyping_data() {
        QTest::addColumn<bool>("keyedByPassword");
        QTest::newRow("file of an older version, keyed with the setting") << false;
        QTest::newRow("file keyed with its password") << true;
    }
    void wrongPasswordIsRefusedAndSelectedForRetyping() {
        QFETCH(bool, keyedByPassword);
        ProgramDir p;
        if (keyedByPassword) {
            Stores other(p.dataPath(), ProgramDir::key());
            QCOMPARE(
                other.logon.changePassword(QString(), QStringLiteral("abc"), QStringLiteral("abc"))
                    .value(),
                LogonStore::PasswordOutcome::Changed);
            QVERIFY(!opensWithKey(p.dataPath(), ProgramDir::key()));
        } else {
            p.exec("UPDATE tb_pwd SET pwd = 'abc'");
        }
        FrmLogon w(p.store());
        w.show();
        // Focus is only reported in an active window, and the loop below checks hasFocus().
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy accepted(&w, &FrmLogon::accepted);
        auto* txt = w.findChild<QLineEdit*>("TxtPwd");
        auto* forgot = w.findChild<QPushButton*>("CmdForgot");
        QVERIFY(forgot && !forgot->isVisible());
        for (int attempt = 0; attempt < 5; ++attempt) { // no limit on attempts
            txt->selectAll();
            // Differs from the real password abc in case alone, so a comparison that ignored case
            // would let it in.
            QTest::keyClicks(txt, QStringLiteral("ABC"));
            QTest::keyClick(txt, Qt::Key_Return);
            // Exactly one message per attempt: one after the first, five after the fifth.
            QCOMPARE(Msg::recorded().size(), attempt + 1);
            QCOMPARE(Msg::recorded().last().text, QStringLiteral("密码不正确！"));
            QCOMPARE(Msg::recorded().last().title, QStringLiteral("Quillory"));
            QCOMPARE(Msg::recorded().last().icon, Msg::Icon::Warning);
            QVERIFY(txt->hasFocus());
            QCOMPARE(txt->selectedText(), QStringLiteral("ABC"));
            QCOMPARE(txt->selectionStart(), 0);
        }
        // A wrong password offers the one way on from a forgotten one; 否 changes nothing.
        QVERIFY(forgot->isVisible());
        // The hint that the first password is empty goes away once a password has been refused.
        QVERIFY(!w.findChild<QLabel*>("Label1")->isVisible());
        // Queued before the click, since the question takes its answer while the click is being
        // handled.
        Msg::answerNext(false);
        Driver::click(&w, "CmdForgot");
        QVERIFY2(Msg::recorded().last().text.startsWith(QStringLiteral("登陆密码无法找回")),
                 qPrintable(Msg::recorded().last().text));
        // The No button is the default here, so an Enter pressed in haste does not go ahead.
        QCOMPARE(Msg::recorded().last().byDefault, Msg::Default::No);
        // Drops the messages of the refusals, so the zero further down speaks for the successful
        // logon alone.
        Msg::startRecording();
        txt->setFocus();
        txt->selectAll();
        QTest::keyClicks(txt, QStringLiteral("abc")); // replaces the selected text
        QCOMPARE(txt->text(), QStringLiteral("abc"));
        QTest::keyClick(txt, Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(Msg::recorded().size(), 0);
        // Either way the file is keyed with the password now.
        QVERIFY(!opensWithKey(p.dataPath(), ProgramDir::key()));
        // In the first row the file still had the old key at the outset, so this shows that it was
        // given a new one on the way.
        QVERIFY(opensWithKey(p.dataPath(), FileKey::forFile(p.dataPath(), QStringLiteral("abc"))));
    }

    // The stores are made on a path with no file behind it. The logon has to fail with a message
    // naming that path, and leave the window open for another try.
    void missingDataFileIsNamedAndNothingIsCreated() {
        QTemporaryDir dir;
        const QString path = DataFile::pathIn(dir.path());
        Stores store(path, ProgramDir::key());
        FrmLogon w(store);
        w.show();
        QSignalSpy accepted(&w, &FrmLogon::accepted);
        Driver::click(&w, "CmdOk");
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(Msg::recorded().size(), 1);
        QVERIFY(Msg::recorded().first().text.contains(path));
        QVERIFY(w.isVisible());
        // Checked last, so it covers making the stores, showing the window and the attempt to log
        // on.
        QVERIFY(!QFile::exists(path));
    }

    // A damaged first page fails the password as a wrong one would; the right password is
    // told the file is damaged and offered a restore, and logs on to the restored file.
    void damagedFirstPageOffersARestore() {
        ProgramDir p;
        QTemporaryDir scratch;
        const QString backup = scratch.filePath("databak.hdb");
        // The single entry of 1.25 is what the restore is recognised by: it gives the 1 in the
        // question and the 125 cents at the end.
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        QVERIFY(p.store().files.backupTo(backup));
        // Closed before the damage, so that the logon has to read the page from disk again.
        p.store().session.close();
        QVERIFY(damagePage(p.dataPath(), 1));
        FrmLogon w(p.store());
        w.show();
        QSignalSpy accepted(&w, &FrmLogon::accepted);
        // Counts how often a file is asked for: not at all after a No, once after a Yes.
        int chosen = 0;
        setOpenFileAnswer([&] {
            ++chosen;
            return backup;
        });
        Msg::answerNext(false); // not now
        Driver::click(&w, "CmdOk");
        QCOMPARE(Msg::recorded().size(), 1);
        QVERIFY2(Msg::recorded().last().text.contains(QStringLiteral("已损坏")),
                 qPrintable(Msg::recorded().last().text));
        QVERIFY(Msg::recorded().last().text.contains(QStringLiteral("是否从备份恢复数据")));
        QCOMPARE(chosen, 0);
        // Two questions follow one another, and each takes one answer from the queue: first the
        // offer to restore, then the confirmation.
        Msg::answerNext(true);
        Msg::answerNext(true); // what the restore changes: the damaged file does not read
        // The busy box shows at once, as on a slow disk, and takes the focus while it is up.
        BusyWork::setBoxDelayMs(0);
        Driver::click(&w, "CmdOk");
        BusyWork::setBoxDelayMs(400);
        QCOMPARE(chosen, 1);
        // The last message reports success, so the confirmation is the one before it.
        QCOMPARE(
            Msg::recorded().value(Msg::recorded().size() - 2).text,
            QStringLiteral("当前数据无法读出，备份中有 1 条（最近一条 2026-01-01）；是否还原？"));
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("还原成功！")); // it has no password
        // The password box has the focus again after the busy box took it, so the user can type
        // straight away.
        QVERIFY(w.findChild<QLineEdit*>("TxtPwd")->hasFocus());
        // Restoring does not log on by itself; it takes another click on OK.
        QCOMPARE(accepted.count(), 0);
        Driver::click(&w, "CmdOk");
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(p.store().journal.journalTotalCents().value(), 125);
        // The answer set above refers to local variables of this test, so it must not outlive
        // them.
        setOpenFileAnswer({});
    }

    void cancelClosesTheWindow() {
        ProgramDir p;
        auto* w = new FrmLogon(p.store());
        QPointer<FrmLogon> alive(w);
        w->show();
        QSignalSpy accepted(w, &FrmLogon::accepted);
        Driver::click(w, "CmdExit");
        QTRY_VERIFY(alive.isNull());
        // The spy keeps its count after the window is gone.
        QCOMPARE(accepted.count(), 0);
    }

    void oneInstancePerDataFile() {
        // All locks here share one lock folder, so only the data file's path can tell them apart.
        QTemporaryDir folder, lockDir, otherFolder;
        const QString data = DataFile::pathIn(folder.path());
        SingleInstance first(data, lockDir.path());
        QVERIFY(first.tryLock());
        // The same file by another way of naming it.
        const QString link = otherFolder.filePath("link");
        QVERIFY(QFile::link(folder.path(), link));
        // Three spellings of one file: the plain path, one with a needless "/./", and one through
        // the linked folder.
        for (const QString& same :
             {data, folder.path() + QStringLiteral("/./data.hdb"), DataFile::pathIn(link)}) {
            SingleInstance second(same, lockDir.path());
            QVERIFY2(!second.tryLock(), qPrintable(same));
        }
        // Another user's file, or another file: a Quillory of its own.
        SingleInstance elsewhere(DataFile::pathIn(otherFolder.path()), lockDir.path());
        QVERIFY(elsewhere.tryLock());
        // The same folder but another file name: the lock belongs to the file, not to its folder.
        SingleInstance otherName(folder.filePath("other.hdb"), lockDir.path());
        QVERIFY(otherName.tryLock());
    }

    // A hard link is the same file under another name: two programs on it would each
    // write their own books into it, and a restore would then fork them.
    void hardLinkToTheDataFileIsTheSameFile() {
        QTemporaryDir folder, lockDir, otherFolder;
        const QString data = DataFile::pathIn(folder.path());
        // A hard link needs an existing file to point to.
        QVERIFY(writeFile(data, "data"));
        const QString linked = otherFolder.filePath("linked.hdb");
        // Neither name is a link to the other, so resolving paths cannot show that they are one
        // file; the lock has to go by the file itself.
        QCOMPARE(::link(QFile::encodeName(data).constData(), QFile::encodeName(linked).constData()),
                 0);
        {
            // Both objects go at the end of this block and the lock with them, so the reverse
            // order below starts fresh.
            SingleInstance first(data, lockDir.path());
            QVERIFY(first.tryLock());
            SingleInstance second(linked, lockDir.path());
            QVERIFY(!second.tryLock());
        }
        // Started the other way round, and once the first has ended.
        auto first = std::make_unique<SingleInstance>(linked, lockDir.path());
        QVERIFY(first->tryLock());
        SingleInstance second(data, lockDir.path());
        QVERIFY(!second.tryLock());
        // Ends the first holder while the second object lives on; a refused object can try again
        // and succeed.
        first.reset();
        QVERIFY(second.tryLock());
    }

    // Goes through a first start in a home folder with nothing in it, a refused second copy, and a
    // later start that finds the entry written in between.
    void installedStartMakesTheUsersOwnDataFile() {
        QTemporaryDir home, lockDir;
        const DataFile::Location where{DataFile::pathIn(home.filePath("share/Quillory")), true};
        qputenv("QUILLORY_DB_KEY", ProgramDir::key());
        {
            // The block ends this run and frees its lock; without that the next start would be
            // refused.
            Startup startup(where, lockDir.path());
            QVERIFY(startup.start());
            QVERIFY(QFileInfo::exists(where.path));
            // In Qt's permission flags 0x0077 covers group and others. A folder open to its owner
            // alone, 0x7700, gives 0; one that others may read, 0x7755, gives 0x0055 and fails.
            QCOMPARE(QFileInfo(home.filePath("share/Quillory")).permissions() & 0x0077, 0);
            QTest::keyClick(startup.logonWindow()->findChild<QLineEdit*>("TxtPwd"),
                            Qt::Key_Return); // the empty password of a new file
            QVERIFY(startup.mainWindow());
            QCOMPARE(journalRows(startup.mainWindow())->rowCount(), 0);
            // The same user starting again is refused: one lock per data file.
            Startup again(where, lockDir.path());
            QVERIFY(!again.start());
        }
        // The next start keeps what is there.
        {
            Stores store(where.path, ProgramDir::key());
            QVERIFY(store.journal.addEntry(EntryKind::Buy, QStringLiteral("x"), 100, QString()));
        }
        Startup next(where, lockDir.path());
        QVERIFY(next.start());
        QTest::keyClick(next.logonWindow()->findChild<QLineEdit*>("TxtPwd"), Qt::Key_Return);
        // One row shows that the second start opened the existing file and did not make a new one
        // over it.
        QCOMPARE(journalRows(next.mainWindow())->rowCount(), 1);
        qunsetenv("QUILLORY_DB_KEY");
    }

    // A second program folder whose data.hdb links to the first one's file is the same
    // books: one running copy, and a restore replaces the real file, not the link.
    void linkedDataFileIsTheFileItLinksTo() {
        ProgramDir p;
        QTemporaryDir second, lockDir, scratch;
        const QString link = DataFile::pathIn(second.path());
        QVERIFY(QFile::link(p.dataPath(), link));
        qputenv("QUILLORY_DB_KEY", ProgramDir::key());
        {
            Startup first(p.dir(), lockDir.path());
            QVERIFY(first.start());
            Startup other(second.path(), lockDir.path());
            QVERIFY(!other.start());
            // Reached through the link, the second folder comes to the same lock as the first.
            QCOMPARE(Msg::recorded().last().text, QStringLiteral("本程序已经在运行！"));
        }
        qunsetenv("QUILLORY_DB_KEY");
        const QString backup = scratch.filePath("b.hdb");
        p.addRaw(QStringLiteral("2026-01-03 10:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(p.store().files.backupTo(backup));
        // Added after the backup was made, so the restore has something to undo: two entries
        // before it, one after.
        p.addRaw(QStringLiteral("2026-01-04 10:00:00"), kBuy, QStringLiteral("2.00"));
        {
            // The link is resolved before the stores are made, so the restore works on the real
            // path and the link stays a link.
            Stores throughLink(DataFile::resolveLinks(link), ProgramDir::key());
            QVERIFY(throughLink.files.restoreFrom(backup).ok());
        }
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(p.dataPath()).canonicalFilePath());
        // Read through the first folder's own path: a count of 1 shows that the real file was
        // replaced.
        QCOMPARE(p.column("SELECT count(*) FROM tb_jy"), QStringList{"1"});
    }

    // A start on a plain folder succeeds without a data file, but does not make one there.
    void portableStartMakesNoDataFile() {
        QTemporaryDir programDir, lockDir;
        Startup startup(programDir.path(), lockDir.path());
        QVERIFY(startup.start());
        QVERIFY(!QFileInfo::exists(DataFile::pathIn(programDir.path())));
    }

    void lockOfAKilledRunDoesNotBlock() {
        QTemporaryDir programDir, lockDir;
        // This object never locks; it is made only to learn the path of the lock file.
        const QString lockPath = SingleInstance(programDir.path(), lockDir.path()).lockPath();
        // A lock file as a run leaves it when it is killed: its process is gone.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted());
        // Read while the process is still known as running, because QProcess gives 0 once it has
        // finished.
        const qint64 deadPid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Process number, program name and host name, one to a line. The host is this machine, so
        // the number can be checked here and found to be gone.
        f.write(QByteArray::number(deadPid) + "\nquillory\n" +
                QSysInfo::machineHostName().toUtf8() + "\n");
        f.close();
        SingleInstance next(programDir.path(), lockDir.path());
        QVERIFY(next.tryLock());
    }

    void lockFileNamingNoProcessDoesNotBlock_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x01\x02 not a lock\n");
    }
    // A lock file that names no process, whether empty or unreadable, must not keep the program
    // from starting, and the lock taken over it must then keep a third copy out.
    void lockFileNamingNoProcessDoesNotBlock() {
        QFETCH(QByteArray, content);
        QTemporaryDir programDir, lockDir;
        const QString lockPath = SingleInstance(programDir.path(), lockDir.path()).lockPath();
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        SingleInstance next(programDir.path(), lockDir.path());
        QVERIFY(next.tryLock());
        SingleInstance third(programDir.path(), lockDir.path()); // and it holds as a lock
        QVERIFY(!third.tryLock());
    }

    void longRunningInstanceStillBlocks() {
        QTemporaryDir programDir, lockDir;
        SingleInstance first(programDir.path(), lockDir.path());
        QVERIFY(first.tryLock());
        // Age alone never makes a lock stale.
        QFile lock(first.lockPath());
        // Opened for reading and writing so that the content stays; opening it for writing only
        // would empty the file, and the test would no longer be about age.
        QVERIFY(lock.open(QIODevice::ReadWrite));
        // Sets the file's time back by 3600 seconds, one hour, while its holder is still running.
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
        lock.close();
        SingleInstance second(programDir.path(), lockDir.path());
        QVERIFY(!second.tryLock());
    }

    // The whole way from a start to the main window, as main() takes it.
    void startShowsTheLogonThenTheMainWindowOnTheFolderFile() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-03-01 08:00:00"), kBuy, QStringLiteral("12.50"));
        QTemporaryDir lockDir;
        qputenv("QUILLORY_DB_KEY", ProgramDir::key());
        Startup startup(p.dir(), lockDir.path());
        QVERIFY(startup.start());
        QPointer<FrmLogon> logon(startup.logonWindow());
        QVERIFY(logon && logon->isVisible());
        // No main window exists before the password has been accepted.
        QVERIFY(!startup.mainWindow());
        QSignalSpy shown(&startup, &Startup::mainWindowShown);
        QTest::keyClick(logon->findChild<QLineEdit*>("TxtPwd"), Qt::Key_Return);
        QCOMPARE(shown.count(), 1);
        QVERIFY(startup.mainWindow() && startup.mainWindow()->isVisible());
        QCOMPARE(journalRows(startup.mainWindow())->rowCount(), 1);
        // The logon window is deleted a little later through the event loop, hence the wait.
        QTRY_VERIFY(logon.isNull());
        QVERIFY(Msg::recorded().isEmpty());

        // A second start on the same folder says so and shows nothing.
        Startup second(p.dir(), lockDir.path());
        QVERIFY(!second.start());
        QVERIFY(!second.logonWindow());
        // No message had been recorded up to here, so this one comes from the second start.
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().first().text, QStringLiteral("本程序已经在运行！"));
        QCOMPARE(Msg::recorded().first().title, QStringLiteral("提示"));
        qunsetenv("QUILLORY_DB_KEY");
    }
};

// Supplies main() with a QApplication, which the windows need, and runs the slots in the order
// they are declared.
QTEST_MAIN(TestLogon)
#include "tst_logon.moc"
