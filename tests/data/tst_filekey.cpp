// The logon password as the key of the data file: who can open a file, what a change of
// password, an initialisation or a restore does to the key, what a kill midway leaves,
// and that every file the program makes is its owner's alone.

#include "CoreDumps.h"
#include "DataFile.h"
#include "FileKey.h"
#include "Files.h"
#include "Fixture.h"
#include "KillAt.h"
#include "Password.h"
#include "Sqlite.h"
#include "Stores.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString kOld = QStringLiteral("alt-密码");
const QString kNew = QStringLiteral("neu passwort");

QByteArray keyOf(const QString& path, const QString& password) {
    return FileKey::forFile(path, password);
}

// Who opens the file: the setting's key, and the keys of the given passwords.
QList<bool> openers(const QString& path, const QStringList& passwords) {
    QList<bool> out{opensWithKey(path, ProgramDir::key())};
    for (const QString& password : passwords)
        out << opensWithKey(path, keyOf(path, password));
    return out;
}

qint64 entriesIn(const QString& path, const QByteArray& key) {
    auto db = Db::openExisting(path, key);
    Stmt q(*db, "SELECT count(*) FROM tb_jy");
    q.step();
    return q.int64(0);
}

void setPassword(Stores& store, const QString& from, const QString& to) {
    const auto r = store.logon.changePassword(from, to, to);
    QVERIFY2(r, qPrintable(r.error()));
    QCOMPARE(*r, LogonStore::PasswordOutcome::Changed);
}

// Entries large enough that copying the file takes a while.
void fill(ProgramDir& p, int n) {
    p.exec(QStringLiteral("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < %1) SELECT '2026-01-01 10:00:00', '买入', 'x', '1.00', "
                          "hex(randomblob(200)) FROM n")
               .arg(n)
               .toUtf8()
               .constData());
}

QProcess* startWorker(QObject* parent, const QStringList& args) {
    auto* worker = new QProcess(parent);
    worker->start(storeWorker(), args);
    return worker;
}
} // namespace

class TestFileKey : public QObject {
    Q_OBJECT
private slots:
    // A file put in WAL mode (by another program, or a restored backup) keeps recent
    // changes in data.hdb-wal. A password change copies the file: the entries made before
    // it must be in the copy.
    void passwordChangeOnAFileInWalModeKeepsEveryEntry() {
        ProgramDir p;
        {
            auto db = p.rawDb();
            db->exec("PRAGMA journal_mode = WAL");
        }
        Stores s(p.dataPath(), ProgramDir::key());
        QVERIFY(s.logon.checkLogon(QString()).value());
        for (int i = 0; i < 3; ++i)
            QVERIFY(s.journal.addEntry(EntryKind::Buy, QStringLiteral("x"), 100 + i, {}).ok());
        QVERIFY(!QFileInfo::exists(p.dataPath() + "-wal"));
        QCOMPARE(
            s.logon.changePassword(QString(), QStringLiteral("abc"), QStringLiteral("abc")).value(),
            LogonStore::PasswordOutcome::Changed);
        s.session.close();
        p.knowPassword(QStringLiteral("abc"));
        QCOMPARE(p.column("SELECT count(*) FROM tb_jy"), QStringList{"3"});
        QCOMPARE(p.column("PRAGMA journal_mode"), QStringList{"delete"});
        Stores again(p.dataPath(), ProgramDir::key());
        QVERIFY(again.logon.checkLogon(QStringLiteral("abc")).value());
        QCOMPARE(again.journal.journalTotalCents().value(), 303);
    }

    void keyIsTheFilesOwnAndOnlyThePasswordOpensIt() {
        ProgramDir p(ProgramDir::Salt::Fresh);
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        setPassword(p.store(), QString(), kOld);
        QCOMPARE(openers(p.dataPath(), {kOld, QStringLiteral("alt"), QString()}),
                 (QList<bool>{false, true, false, false}));

        // A new run: the empty and a wrong password are refused, the right one opens it.
        Stores again(p.dataPath(), ProgramDir::key());
        for (const QString& wrong : {QString(), QStringLiteral("alt"), kOld + QLatin1Char(' ')}) {
            const Result<bool> r = again.logon.checkLogon(wrong);
            QVERIFY2(r, qPrintable(r.error()));
            QVERIFY(!*r);
        }
        QVERIFY(again.logon.checkLogon(kOld).value());
        QCOMPARE(again.journal.journalTotalCents().value(), 125);
        again.session.close(); // as a backup does: the key found at the logon opens it again
        QVERIFY(again.journal.addEntry(EntryKind::Sell, QStringLiteral("x"), 100, QString()));

        // A second file with the same password has a key of its own.
        ProgramDir other(ProgramDir::Salt::Fresh);
        setPassword(other.store(), QString(), kOld);
        QVERIFY(keyOf(other.dataPath(), kOld) != keyOf(p.dataPath(), kOld));
        QVERIFY(!opensWithKey(p.dataPath(), keyOf(other.dataPath(), kOld)));

        // The empty password goes back to the setting's key.
        setPassword(again, kOld, QString());
        QCOMPARE(openers(p.dataPath(), {kOld}), (QList<bool>{true, false}));
        Stores third(p.dataPath(), ProgramDir::key());
        QVERIFY(third.logon.checkLogon(QString()).value());
        QCOMPARE(third.journal.journalTotalCents().value(), 225);
    }

    // The key is in the program's memory for the whole run: no core dump may hold it,
    // and no other process of the user may read it.
    void keysStayOutOfCoreDumps() {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            rlimit core{};
            const bool done = CoreDumps::keepKeysOut() && ::getrlimit(RLIMIT_CORE, &core) == 0 &&
                              core.rlim_cur == 0 && core.rlim_max == 0 &&
                              ::prctl(PR_GET_DUMPABLE) == 0;
            ::_exit(done ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void initialisationGoesBackToTheSettingsKey() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        setPassword(p.store(), QString(), kOld);
        QVERIFY(p.store().files.wipeAll());
        QCOMPARE(openers(p.dataPath(), {kOld}), (QList<bool>{true, false}));
        QCOMPARE(p.column("SELECT pwd FROM tb_pwd"), QStringList{"*initmark*"});
        QCOMPARE(p.column("SELECT count(*) FROM tb_jy"), QStringList{"0"});
        // The safety copy keeps the password the file had.
        const QDir copies(p.store().files.safetyCopyFolder());
        const QString copy =
            copies.filePath(copies.entryList({"*-init.hdb"}, QDir::Files).value(0));
        QCOMPARE(openers(copy, {kOld}), (QList<bool>{false, true}));
        QCOMPARE(entriesIn(copy, keyOf(copy, kOld)), 1);
    }

    // The whole file is written anew under the new key; what it was stays in backups/,
    // under the password it had, one copy per change.
    void passwordChangeKeepsTheFileAsItWas() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        setPassword(p.store(), QString(), kOld);
        p.knowPassword(kOld);
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("2.00"));
        setPassword(p.store(), kOld, kNew);
        const QDir copies(p.store().files.safetyCopyFolder());
        const QStringList made = copies.entryList({"data-*-password*.hdb"}, QDir::Files);
        QCOMPARE(made.size(), 2);
        QList<QList<bool>> keys;
        QList<qint64> entries;
        for (const QString& name : made) {
            const QString copy = copies.filePath(name);
            QCOMPARE(permissionsOf(copy), 0);
            keys << openers(copy, {kOld, kNew});
            entries << entriesIn(copy, opensWithKey(copy, ProgramDir::key()) ? ProgramDir::key()
                                                                             : keyOf(copy, kOld));
        }
        // The first under the setting's key, the second under the old password; whichever
        // name sorts first.
        std::sort(keys.begin(), keys.end());
        QCOMPARE(keys, (QList<QList<bool>>{{false, true, false}, {true, false, false}}));
        std::sort(entries.begin(), entries.end());
        QCOMPARE(entries, (QList<qint64>{1, 2}));
        QCOMPARE(openers(p.dataPath(), {kOld, kNew}), (QList<bool>{false, false, true}));
    }

    void restoreAsksForThePasswordOfAnOlderBackup() {
        ProgramDir p;
        QTemporaryDir scratch;
        const QString older = scratch.filePath("older.hdb"), plain = scratch.filePath("plain.hdb");
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        QVERIFY(p.store().files.backupTo(plain));
        setPassword(p.store(), QString(), kOld);
        QVERIFY(p.store().files.backupTo(older));
        p.knowPassword(kOld);
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("2.00"));
        setPassword(p.store(), kOld, kNew);

        int asked = 0;
        const auto answer = [&](std::optional<QString> a) {
            return [&asked, a] {
                ++asked;
                return a;
            };
        };
        Status s = p.store().files.restoreFrom(older, answer(std::nullopt));
        QCOMPARE(s.error(), QStringLiteral("数据恢复失败：没有输入备份文件的密码"));
        s = p.store().files.restoreFrom(older, answer(kNew));
        QCOMPARE(s.error(),
                 QStringLiteral("数据恢复失败：备份文件的密码不正确，或者它不是本软件做的备份"));
        QCOMPARE(asked, 2);
        QCOMPARE(openers(p.dataPath(), {kOld, kNew}), (QList<bool>{false, false, true}));
        QCOMPARE(p.store().journal.journalTotalCents().value(), 325); // still the file as it was

        s = p.store().files.restoreFrom(older, answer(kOld));
        QVERIFY2(s, qPrintable(s.error()));
        QCOMPARE(asked, 3);
        QVERIFY(p.store().files.restoredHasPassword()); // the user is told to type it
        QCOMPARE(p.store().journal.journalTotalCents().value(),
                 125); // this run goes on with its key
        Stores next(p.dataPath(), ProgramDir::key());
        QVERIFY(!next.logon.checkLogon(kNew).value());
        QVERIFY(next.logon.checkLogon(kOld).value());

        // A backup with the current password or with none is never asked about.
        QVERIFY(p.store().files.restoreFrom(older, answer(QStringLiteral("unused"))));
        QVERIFY(p.store().files.restoreFrom(plain, answer(QStringLiteral("unused"))));
        QCOMPARE(asked, 3);
        QVERIFY(!p.store().files.restoredHasPassword());
        // A password whose key the file has not taken yet (that waits for a logon).
        const QByteArray hashed =
            "UPDATE tb_pwd SET pwd = '" + Password::hash(kOld).toLatin1() + "'";
        Db::openExisting(plain, ProgramDir::key())->exec(hashed.constData());
        s = p.store().files.restoreFrom(plain);
        QVERIFY2(s, qPrintable(s.error()));
        QVERIFY(p.store().files.restoredHasPassword());
        QCOMPARE(openers(p.dataPath(), {kOld}), (QList<bool>{true, false}));
        QVERIFY(p.store().journal.addEntry(EntryKind::Buy, QStringLiteral("x"), 100, QString()));
    }

    // The logon that finds the first page damaged offers the restore: it runs with no
    // connection to the damaged file, keeps that file as it was, and the restored file
    // logs on with its own password.
    void damagedFirstPageIsRestoredFromABackup() {
        ProgramDir p;
        QTemporaryDir scratch;
        const QString backup = scratch.filePath("databak.hdb");
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        setPassword(p.store(), QString(), kOld);
        p.knowPassword(kOld);
        QVERIFY(p.store().files.backupTo(backup));
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("2.00"));
        p.store().session.close();
        QVERIFY(damagePage(p.dataPath(), 1));
        const QByteArray damaged = bytesOf(p.dataPath());

        Stores s(p.dataPath(), ProgramDir::key());
        QVERIFY(!s.logon.checkLogon(kOld));
        QVERIFY(s.logon.firstPageDamaged());
        const Status restored = s.files.restoreFrom(backup, [] { return std::optional(kOld); });
        QVERIFY2(restored, qPrintable(restored.error()));
        QVERIFY(s.logon.checkLogon(kOld).value());
        QVERIFY(!s.logon.firstPageDamaged());
        QCOMPARE(s.journal.journalTotalCents().value(), 125);
        const QDir copies(DataFile::safetyCopyFolder(p.dataPath()));
        const QStringList kept = copies.entryList({"data-*-restore.hdb"});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(bytesOf(copies.filePath(kept[0])), damaged);
    }

    void filesTheProgramMakesAreTheOwnersOnly() {
        const mode_t was = ::umask(0);
        ProgramDir p; // made by the data file maker's code
        QTemporaryDir scratch;
        const QString backup = scratch.filePath("b.hdb");
        QCOMPARE(permissionsOf(p.dataPath()), 0);
        QVERIFY(p.store().files.backupTo(backup));
        QCOMPARE(permissionsOf(backup), 0);
        QFile::setPermissions(p.dataPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadOther);
        setPassword(p.store(), QString(), kOld); // the keyed copy takes the file's place
        QCOMPARE(permissionsOf(p.dataPath()), 0);
        QVERIFY(p.store().files.restoreFrom(backup));
        QCOMPARE(permissionsOf(p.dataPath()), 0);
        const QDir copies(p.store().files.safetyCopyFolder());
        QCOMPARE(permissionsOf(copies.filePath(copies.entryList(QDir::Files).value(0))), 0);
        ::umask(was);
    }

    void logonAfterACrashMidWriteRollsBackWithThePasswordsKey() {
        ProgramDir p;
        fill(p, 200);
        setPassword(p.store(), QString(), kOld);
        p.store().session.close();
        const QByteArray key = keyOf(p.dataPath(), kOld);
        QTemporaryDir crashed;
        const QString copy = DataFile::pathIn(crashed.path());
        const QByteArray before = bytesOf(p.dataPath());
        {
            // A writer whose changes have reached the file, caught before its commit: the
            // file and its journal as a crash at that moment leaves them.
            auto db = Db::openExisting(p.dataPath(), key);
            db->exec("PRAGMA cache_size = 1; BEGIN; DELETE FROM tb_jy;");
            db->exec("UPDATE tb_pwd SET pwd = 'x'");
            QVERIFY(QFileInfo::exists(p.dataPath() + QStringLiteral("-journal")));
            QVERIFY(QFile::copy(p.dataPath(), copy));
            QVERIFY(QFile::copy(p.dataPath() + QStringLiteral("-journal"),
                                copy + QStringLiteral("-journal")));
            QVERIFY(bytesOf(copy) != before); // changed pages are in the file
        }
        Stores store(copy, ProgramDir::key());
        const Result<bool> wrong = store.logon.checkLogon(kNew);
        QVERIFY2(wrong, qPrintable(wrong.error()));
        QVERIFY(!*wrong);
        const Result<bool> right = store.logon.checkLogon(kOld);
        QVERIFY2(right, qPrintable(right.error()));
        QVERIFY(*right);
        QCOMPARE(entriesIn(copy, key), 200); // rolled back
    }

    // Killed anywhere in a change of password, the file opens with one of the two and holds
    // every entry, also the one another program left only in the log of a file it put in
    // WAL mode just before.
    void killedPasswordChangeLeavesOneOfTheTwo_data() {
        QTest::addColumn<bool>("walEachRound");
        QTest::newRow("rollback journal") << false;
        QTest::newRow("an entry left in data.hdb-wal each round") << true;
    }
    void killedPasswordChangeLeavesOneOfTheTwo() {
        QFETCH(bool, walEachRound);
        ProgramDir p;
        fill(p, 3000);
        setPassword(p.store(), QString(), kOld);
        p.store().session.close();
        // A change of key keeps the file's salt, so the two keys stay what they are.
        const QByteArray oldKey = keyOf(p.dataPath(), kOld), newKey = keyOf(p.dataPath(), kNew);
        int entries = 3000;
        bool withOld = true;
        // Killed at each moment of a change of password, twice over: the file keeps the
        // password it had until the copy under the new one is in its place.
        const char* const moments[] = {"copy rekeyed", "replacing", "replaced"};
        for (int round = 0; round < 6; ++round) {
            const char* phase = moments[round % 3];
            const bool changes = qstrcmp(phase, "replaced") == 0;
            if (walEachRound) {
                std::unique_ptr<QProcess> wal(startWorker(
                    nullptr, {QStringLiteral("wal"), p.dataPath(),
                              QString::fromLatin1(ProgramDir::key()), withOld ? kOld : kNew}));
                QVERIFY(wal->waitForFinished(20000));
                QCOMPARE(wal->readAllStandardOutput(), QByteArray("done\n"));
                QVERIFY(QFileInfo(p.dataPath() + "-wal").size() > 0);
                ++entries;
            }
            const QString failed = killAt(storeWorker(),
                                          {QStringLiteral("password"), p.dataPath(),
                                           QString::fromLatin1(ProgramDir::key()), kOld, kNew},
                                          QString::fromLatin1(phase));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
            // The logon brought the file back to the rollback journal, the log folded in.
            QVERIFY(!QFileInfo::exists(p.dataPath() + "-wal"));
            QVERIFY2(opensWithKey(p.dataPath(), oldKey) != opensWithKey(p.dataPath(), newKey),
                     "the file opens with neither password, or with both");
            QCOMPARE(opensWithKey(p.dataPath(), oldKey), withOld != changes);
            withOld = withOld != changes;
            QVERIFY(!opensWithKey(p.dataPath(), ProgramDir::key()));
            QCOMPARE(entriesIn(p.dataPath(), withOld ? oldKey : newKey), entries);
            DataFile::removeLeftovers(p.dataPath());
            QCOMPARE(QDir(p.dir()).entryList({"data.hdb.*"}, QDir::Files), QStringList());
        }
        Stores next(p.dataPath(), ProgramDir::key());
        QVERIFY(next.logon.checkLogon(withOld ? kOld : kNew).value());
    }

    void killedInitialisationLeavesTheOldFileOrTheEmptyOne() {
        // Killed at each moment of the initialisation: the old file until the empty one is
        // in its place.
        for (const char* phase :
             {"safety copy kept", "new file written", "replacing", "replaced"}) {
            ProgramDir p;
            fill(p, 3000);
            setPassword(p.store(), QString(), kOld);
            p.store().session.close();
            const QByteArray oldKey = keyOf(p.dataPath(), kOld);
            const QString failed = killAt(storeWorker(),
                                          {QStringLiteral("init"), p.dataPath(),
                                           QString::fromLatin1(ProgramDir::key()), kOld},
                                          QString::fromLatin1(phase));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
            const bool wiped = qstrcmp(phase, "replaced") == 0;
            QCOMPARE(opensWithKey(p.dataPath(), oldKey), !wiped);
            if (!wiped) {
                QCOMPARE(entriesIn(p.dataPath(), oldKey), 3000);
            } else {
                QVERIFY2(opensWithKey(p.dataPath(), ProgramDir::key()),
                         "the file opens with neither key");
                QCOMPARE(entriesIn(p.dataPath(), ProgramDir::key()), 0);
                QCOMPARE(p.column("SELECT pwd FROM tb_pwd"), QStringList{"*initmark*"});
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFileKey)
#include "tst_filekey.moc"
