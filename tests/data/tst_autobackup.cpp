// The copies the program makes on its own: each verified before it counts, a failed one
// leaving nothing and pushing out nothing, and the newest of each of the last 7 days, 4
// weeks and 12 months kept, over 400 days of the program's clock.

#include "AutoBackup.h"
#include "BackupCopies.h"
#include "DataFile.h"
#include "Files.h"
#include "Fixture.h"
#include "FreshFile.h"
#include "KillAt.h"
#include "Phase.h"
#include "Sqlite.h"
#include "TestClock.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {
const QDateTime kFirstDay(QDate(2026, 1, 1), QTime(9, 0));

QList<QByteArray> digestsOf(const QString& path) {
    auto db = Db::openExisting(path, ProgramDir::key());
    return FreshFile::tableDigests(*db);
}

// Spoils the copy the moment it is written, before its check.
QString g_spoil;
void spoilCopy(const char* name) {
    if (qstrcmp(name, "copy written") != 0 || g_spoil.isEmpty())
        return;
    const QString part = QDir(g_spoil).entryList({"auto-*.part"}, QDir::Files).value(0);
    damagePage(QDir(g_spoil).filePath(part), 2);
}
} // namespace

class TestAutoBackup : public QObject {
    Q_OBJECT
private slots:
    void copyIsVerifiedAndTheUsersAlone() {
        ProgramDir p;
        for (int i = 0; i < 50; ++i)
            p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        p.store().session.close();
        AutoBackup auto_(p.dataPath(), ProgramDir::key());
        QCOMPARE(auto_.folder(), DataFile::safetyCopyFolder(p.dataPath()));
        QVERIFY(auto_.dueOn(kFirstDay));
        const Result<AutoBackup::Copy> c = auto_.makeCopy(kFirstDay);
        QVERIFY2(c, qPrintable(c.error()));
        QCOMPARE(QFileInfo(c->path).fileName(), QStringLiteral("auto-20260101-090000.hdb"));
        QCOMPARE(c->summary.entries, 50);
        QCOMPARE(c->summary.totals.buyCents(), 50 * 125);
        QCOMPARE(digestsOf(c->path), digestsOf(p.dataPath()));
        QCOMPARE(permissionsOf(c->path), 0);
        QCOMPARE(permissionsOf(auto_.folder()), 0);
        QVERIFY(!auto_.dueOn(kFirstDay.addSecs(3600)));
        QVERIFY(auto_.dueOn(kFirstDay.addDays(1)));
        QCOMPARE(auto_.newest()->summary.entries, 50);
        QCOMPARE(auto_.newest()->summary.newest, QStringLiteral("2026-01-01 10:00:00"));
        // The safety copies beside them are none of its business, nor the user's files.
        QVERIFY(writeFile(QDir(auto_.folder()).filePath("data-20250101-000000-restore.hdb"), "x"));
        QVERIFY(writeFile(QDir(auto_.folder()).filePath("auto-mine.hdb"), "y"));
        for (int d = 1; d < 40; ++d)
            QVERIFY(auto_.makeCopy(kFirstDay.addDays(d)));
        QVERIFY(
            QFileInfo::exists(QDir(auto_.folder()).filePath("data-20250101-000000-restore.hdb")));
        QVERIFY(QFileInfo::exists(QDir(auto_.folder()).filePath("auto-mine.hdb")));
    }

    // A copy whose check fails is removed, says why and pushes out none of the good ones;
    // the next one is made as usual.
    void failedCopyLeavesNothingAndPushesOutNothing() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        p.store().session.close();
        AutoBackup auto_(p.dataPath(), ProgramDir::key());
        for (int d = 0; d < 30; ++d)
            QVERIFY(auto_.makeCopy(kFirstDay.addDays(d)));
        const QStringList before = QDir(auto_.folder()).entryList(QDir::Files);
        g_spoil = auto_.folder();
        Phase::listen(spoilCopy);
        const Result<AutoBackup::Copy> failed = auto_.makeCopy(kFirstDay.addDays(400));
        Phase::listen(nullptr);
        g_spoil.clear();
        QVERIFY(!failed);
        QVERIFY2(failed.error().startsWith(QStringLiteral("自动备份失败：副本未通过检查")),
                 qPrintable(failed.error()));
        QCOMPARE(QDir(auto_.folder()).entryList(QDir::Files), before);
        QVERIFY(auto_.dueOn(kFirstDay.addDays(400)));
        QVERIFY(auto_.makeCopy(kFirstDay.addDays(400).addSecs(1)));
    }

    // A copy that the program's own restore would refuse is a failed copy, said with the
    // value refused and what to mend, as a manual backup says it (an older file converted
    // with one odd time stamp is enough).
    void copyThatARestoreWouldRefuseFails() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        p.addRaw(QStringLiteral("2026/1/2 10:00"), kBuy, QStringLiteral("2.00"));
        const Status manual = p.store().files.backupTo(p.dir() + "/databak.hdb");
        p.store().session.close();
        AutoBackup auto_(p.dataPath(), ProgramDir::key());
        const Result<AutoBackup::Copy> c = auto_.makeCopy(kFirstDay);
        QVERIFY(!c && !manual);
        QCOMPARE(c.error(),
                 QString(manual.error())
                     .replace(QStringLiteral("数据备份失败："), QStringLiteral("自动备份失败：")));
        QVERIFY2(c.error().contains(QStringLiteral("请在主窗口中修改这条记录")),
                 qPrintable(c.error()));
        QCOMPARE(QDir(auto_.folder()).entryList(QDir::Files), QStringList());
        QVERIFY(auto_.dueOn(kFirstDay));
    }

    // The chooser's reading of a copy: one that a key opens but whose pages do not all
    // read is damaged, not one that needs a password.
    void aDamagedCopyReadsAsDamaged() {
        ProgramDir p;
        for (int i = 0; i < 2000; ++i)
            p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        p.store().session.close();
        AutoBackup auto_(p.dataPath(), ProgramDir::key());
        const Result<AutoBackup::Copy> c = auto_.makeCopy(kFirstDay);
        QVERIFY(c);
        const QList<QByteArray> keys{ProgramDir::key()};
        QVERIFY(BackupCopies::read(c->path, keys, ProgramDir::key()).summary);
        QVERIFY(!BackupCopies::read(c->path, {"another key"}, ProgramDir::key()).damaged);
        QVERIFY(damagePage(c->path, 8));
        const BackupCopies::Read read = BackupCopies::read(c->path, keys, ProgramDir::key());
        QVERIFY(!read.summary);
        QVERIFY(read.damaged);
    }

    // What a killed copy left in a chosen folder (a USB stick) goes at the next start, but
    // only once no copy can still be writing it: another book's program may be.
    void leftoversInAChosenFolderGo() {
        ProgramDir p;
        QTemporaryDir stick;
        const QDateTime now = QDateTime::currentDateTime();
        const auto part = [&](const QString& name, int minutesOld) {
            const QString path = stick.filePath(name);
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("x") == 1 && f.flush() &&
                   f.setFileTime(now.addSecs(-60 * minutesOld), QFileDevice::FileModificationTime);
        };
        QVERIFY(part("auto-20260101-090000.hdb.part", 60));
        QVERIFY(part("before-password-20260101-090000.hdb.part", 11));
        QVERIFY(part("auto-20260102-090000.hdb.part", 1)); // being written now
        QVERIFY(part("notes.hdb.part", 60));               // the user's
        AutoBackup(p.dataPath(), ProgramDir::key(), stick.path()).removeLeftovers(now);
        QCOMPARE(QDir(stick.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"auto-20260102-090000.hdb.part", "notes.hdb.part"}));
    }

    // Killed at any moment of a copy, the data file is as it was, the next start takes away
    // what the copy left, and the newest copy in the folder restores to the same rows.
    void killedCopyLeavesTheFileAndTheNewestCopyWhole() {
        ProgramDir p;
        for (int i = 0; i < 200; ++i)
            p.addRaw(QStringLiteral("2026-01-01 10:00:00"), i % 2 ? kBuy : kSell,
                     QStringLiteral("%1.%2").arg(i).arg(i % 100, 2, 10, QLatin1Char('0')));
        p.store().session.close();
        const QList<QByteArray> rows = digestsOf(p.dataPath());
        const QString folder = DataFile::safetyCopyFolder(p.dataPath());
        // The moments of the first copy, then of the second, beside the first.
        for (const char* phase : {"copy written", "copy verified", "copy named", "copy written#2",
                                  "copy verified#2", "copy named#2"}) {
            QDir(folder).removeRecursively();
            const QString failed = killAt(storeWorker(),
                                          {QStringLiteral("autobackup"), p.dataPath(),
                                           QString::fromLatin1(ProgramDir::key())},
                                          QString::fromLatin1(phase));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
            QCOMPARE(digestsOf(p.dataPath()), rows);
            DataFile::removeLeftovers(p.dataPath()); // the next start
            const QStringList left = QDir(folder).entryList(QDir::Files);
            QVERIFY2(std::all_of(left.begin(), left.end(),
                                 [](const QString& f) { return f.endsWith(".hdb"); }),
                     qPrintable(left.join(' ')));
            const std::optional<AutoBackup::Copy> newest =
                AutoBackup(p.dataPath(), ProgramDir::key()).newest();
            const bool first =
                QByteArray(phase).endsWith("written") || QByteArray(phase).endsWith("verified");
            QCOMPARE(bool(newest), !first);
            if (newest)
                QCOMPARE(digestsOf(newest->path), rows);
        }
    }

    // 400 days of the program's clock, one to three copies a day at random times, some
    // days none: after each day the folder holds exactly the newest copy of each of the
    // last 7 days, 4 ISO weeks and 12 months that have one, worked out here from every
    // copy ever made.
    void retentionOver400Days() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        p.store().session.close();
        AutoBackup auto_(p.dataPath(), ProgramDir::key());
        QRandomGenerator rng(7);
        QList<QDateTime> made;
        const auto newestIn = [&](auto periodOf, int count) {
            std::map<qint64, QDateTime, std::greater<>> newest;
            for (const QDateTime& t : made)
                if (const qint64 k = periodOf(t); !newest.count(k) || newest[k] < t)
                    newest[k] = t;
            QSet<QDateTime> out;
            for (const auto& [k, t] : newest)
                if (int(out.size()) < count)
                    out.insert(t);
            return out;
        };
        for (int d = 0; d < 400; ++d) {
            const int copies = rng.bounded(5) == 0 ? 0 : 1 + int(rng.bounded(3));
            QList<int> seconds;
            for (int i = 0; i < copies; ++i)
                seconds << int(rng.bounded(86400));
            std::sort(seconds.begin(), seconds.end());
            seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
            for (int s : seconds) {
                const QDateTime t(kFirstDay.date().addDays(d), QTime(0, 0).addSecs(s));
                QVERIFY(auto_.makeCopy(t));
                made << t;
            }
            QSet<QDateTime> want =
                newestIn([](const QDateTime& t) { return t.date().toJulianDay(); }, 7);
            want.unite(newestIn(
                [](const QDateTime& t) {
                    int y = 0;
                    const int w = t.date().weekNumber(&y);
                    return qint64(y) * 100 + w;
                },
                4));
            want.unite(newestIn(
                [](const QDateTime& t) { return qint64(t.date().year()) * 100 + t.date().month(); },
                12));
            const QList<QDateTime> have =
                auto_.copies(QDateTime(kFirstDay.date().addDays(d), QTime(23, 59, 59)));
            QCOMPARE(QSet<QDateTime>(have.begin(), have.end()), want);
            QVERIFY(have.size() <= 23);
            if (!made.isEmpty())
                QCOMPARE(have.first(), made.last());
        }
        // Days, weeks and months, some in common.
        QVERIFY(auto_.copies(made.last()).size() >= 17);
    }

    // Two books copying into one folder (one USB stick for two PCs) for two weeks of moved
    // clocks: each keeps its own copies by its own retention, is due by its own copies and
    // sees only its own as the newest. A copy dated after now, one of a book without a
    // key of its own, and a damaged copy hide nothing, and none of them is removed.
    void copiesBelongToTheirBook() {
        ProgramDir a, b(ProgramDir::Salt::Fresh);
        a.addRaw(QStringLiteral("2026-01-01 10:00:00"), kBuy, QStringLiteral("1.25"));
        for (int i = 0; i < 3; ++i)
            b.addRaw(QStringLiteral("2026-01-01 10:00:00"), kSell, QStringLiteral("2.00"));
        const QString idA = a.store().options.bookId().value();
        const QString idB = b.store().options.bookId().value();
        QVERIFY(!idA.isEmpty() && idA != idB);
        QCOMPARE(a.store().options.bookId().value(), idA); // made once, then read
        a.store().session.close();
        b.store().session.close();
        QTemporaryDir stick;
        AutoBackup copiesA(a.dataPath(), ProgramDir::key(), stick.path(), idA);
        AutoBackup copiesB(b.dataPath(), ProgramDir::key(), stick.path(), idB);
        // Made once with the clock at 2030: never the newest, never counted, never removed.
        const QDateTime future(QDate(2030, 1, 1), QTime(9, 0));
        QVERIFY(copiesB.makeCopy(future));
        TestClock clock;
        QList<QDateTime> madeA, madeB;
        for (int d = 0; d < 14; ++d) {
            const QDateTime morningA = kFirstDay.addDays(d), morningB = morningA.addSecs(600);
            clock.now = morningA;
            QVERIFY(copiesA.dueOn(morningA));
            QVERIFY(copiesA.makeCopy(morningA));
            madeA << morningA;
            QVERIFY(!copiesA.dueOn(morningA.addSecs(60)));
            // The other book's copy of the day does not make this one's.
            clock.now = morningB;
            QVERIFY(copiesB.dueOn(morningB));
            QVERIFY(copiesB.makeCopy(morningB));
            madeB << morningB;
            QCOMPARE(copiesA.newest()->made, morningA);
            QCOMPARE(copiesA.newest()->summary.entries, 1);
            QCOMPARE(copiesB.newest()->made, morningB);
            QCOMPARE(copiesB.newest()->summary.entries, 3);
        }
        const QDateTime last = kFirstDay.addDays(13).addSecs(600);
        // Each book's retention as if it were alone in the folder: 7 days and the week before.
        QCOMPARE(copiesA.copies(last), AutoBackup::kept(madeA));
        QCOMPARE(copiesB.copies(last), AutoBackup::kept(madeB));
        QCOMPARE(copiesA.copies(last).size(), 8);
        QVERIFY(QFileInfo::exists(QDir(stick.path()).filePath("auto-20300101-090000.hdb")));
        QCOMPARE(QDir(stick.path()).entryList(QDir::Files).size(), 8 + 8 + 1);

        // A damaged copy made later hides neither the good one nor pushes it out.
        const QDateTime spoiled = last.addSecs(3600);
        clock.now = spoiled;
        QVERIFY(copiesA.makeCopy(spoiled));
        const QString damaged =
            QDir(stick.path())
                .filePath(QStringLiteral("auto-%1.hdb")
                              .arg(spoiled.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QVERIFY(damagePage(damaged, 1));
        // The day's earlier copy went when the later one was made: the newest good copy is
        // the day before's.
        QCOMPARE(copiesA.newest()->made, kFirstDay.addDays(12));
        QVERIFY(copiesA.newest()->opens);
        clock.now = spoiled.addSecs(60);
        QVERIFY(copiesA.makeCopy(spoiled.addSecs(60)));
        QVERIFY(QFileInfo::exists(damaged));
        QCOMPARE(copiesA.newest()->made, spoiled.addSecs(60));
    }
};

QTEST_GUILESS_MAIN(TestAutoBackup)
#include "tst_autobackup.moc"
