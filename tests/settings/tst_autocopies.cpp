// The program's own copies as the user meets them: made at the first start of a day and at
// the end of a run that changed something, on or off and in the folder the data page sets,
// shown there with the newest one, and listed with the safety copies when a restore asks
// where to start from.

#include "BackupCopies.h"
#include "BackupSchedule.h"
#include "BrowseFolder.h"
#include "Clock.h"
#include "CopyChooser.h"
#include "DataFile.h"
#include "Files.h"
#include "Fixture.h"
#include "FrmMain.h"
#include "FrmSet.h"
#include "Msg.h"
#include "Sqlite.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QDateTime kMorning(QDate(2026, 3, 2), QTime(8, 30));

QDateTime g_now;

struct Shop {
    ProgramDir p;
    std::unique_ptr<FrmMain> main;

    Shop() {
        p.addRaw(QStringLiteral("2026-03-01 10:00:00"), kBuy, QStringLiteral("12.50"));
        p.addRaw(QStringLiteral("2026-03-01 11:00:00"), kSell, QStringLiteral("0.75"));
        g_now = kMorning;
        Clock::setSource([] { return g_now; });
        main = std::make_unique<FrmMain>(p.store());
        main->show();
        Msg::startRecording();
    }
    ~Shop() {
        main.reset();
        Clock::setSource({});
        setBrowseFolderAnswer({});
        CopyChooser::setAnswer({});
    }
    BackupSchedule& backups() { return main->backups(); }
    QString folder() const { return DataFile::safetyCopyFolder(p.dataPath()); }
    QStringList copies() const {
        return QDir(folder()).entryList({QStringLiteral("auto-*")}, QDir::Files, QDir::Name);
    }
    // Lets the copy in progress end and its outcome reach the windows.
    bool settle() {
        return QTest::qWaitFor([&] { return !backups().busy(); }, 20000);
    }
    QString status() const { return main->findChild<QLabel*>("StaBar_1")->text(); }
};

QString kindsAndFigures(const QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = list->topLevelItem(i);
        rows << QStringList{it->text(1), it->text(2), it->text(3), it->text(4)}.join('|');
    }
    return rows.join('\n');
}

} // namespace

class TestAutoCopies : public QObject {
    Q_OBJECT
private slots:
    // One copy at the first start of a day, none at a second start that day; one at the
    // end of a run only after a change; none at all while the copies are off.
    void copiesFollowTheDayAndTheChanges() {
        Shop s;
        QSignalSpy done(&s.backups(), &BackupSchedule::finished);
        s.backups().startOfRun();
        QVERIFY(s.backups().busy());
        QVERIFY(s.settle());
        QCOMPARE(s.copies(), QStringList{"auto-20260302-083000.hdb"});
        QCOMPARE(done.size(), 1);
        QCOMPARE(done[0][0].toBool(), true);
        QCOMPARE(s.status(), QStringLiteral("已自动备份：2026-03-02 08:30（2 条记录）"));

        g_now = kMorning.addSecs(3600);
        s.backups().startOfRun();
        QVERIFY(!s.backups().busy());
        s.backups().endOfRun(); // nothing changed since the copy began
        QCOMPARE(s.copies().size(), 1);

        QVERIFY(s.p.store().journal.addEntry(EntryKind::Sell, QStringLiteral("梨"), 300, {}));
        g_now = kMorning.addSecs(7200);
        s.backups().endOfRun();
        QVERIFY2(s.backups().lastFailure().isEmpty(), qPrintable(s.backups().lastFailure()));
        // The newest of the day is the one kept.
        QCOMPARE(s.copies(), QStringList{"auto-20260302-103000.hdb"});
        const BackupCopies::Read copy = BackupCopies::read(
            QDir(s.folder()).filePath(s.copies().value(0)), {ProgramDir::key()}, ProgramDir::key());
        QCOMPARE(copy.summary->entries, 3);
        QCOMPARE(copy.summary->totalCents, 1250 + 75 + 300);

        QVERIFY(s.backups().setEnabled(false));
        QCOMPARE(s.p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'autobak'"),
                 QStringList{"0"});
        g_now = kMorning.addDays(1);
        s.backups().startOfRun();
        QVERIFY(!s.backups().busy());
        QVERIFY(s.p.store().journal.addEntry(EntryKind::Sell, QStringLiteral("梨"), 100, {}));
        s.backups().endOfRun();
        QCOMPARE(s.copies().size(), 1);
    }

    // A copy that cannot be made says so in the status bar, aloud, and on the data page,
    // and is tried again at the next start. A chosen folder that is missing (the stick was
    // pulled) is never made again on the PC's disk.
    void failedCopyIsSaidAndTriedAgain() {
        Shop s;
        QTemporaryDir scratch;
        const QString notAFolder = scratch.filePath("a-file");
        QVERIFY(writeFile(notAFolder, "x"));
        QVERIFY(s.backups().setFolder(notAFolder));
        s.backups().startOfRun();
        QVERIFY(s.settle());
        QVERIFY2(s.status().startsWith(QStringLiteral("自动备份失败：")), qPrintable(s.status()));
        QCOMPARE(s.backups().lastFailure(), s.status());
        s.main->cmdSet();
        auto* set = s.main->findChild<FrmSet*>();
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(2);
        QVERIFY(set->findChild<QLabel*>("LblAutoLast")->text().contains(s.status()));
        delete set;
        const QString stick = scratch.filePath("copies");
        QVERIFY(s.backups().setFolder(stick));
        s.backups().startOfRun();
        QVERIFY(s.settle());
        QCOMPARE(s.status(), QStringLiteral("自动备份失败：备份目录 %1 不存在：U 盘没有插上？")
                                 .arg(QDir::toNativeSeparators(stick)));
        QVERIFY(!QFileInfo::exists(stick));
        QVERIFY(QDir().mkdir(stick)); // plugged in again
        s.backups().startOfRun();
        QVERIFY(s.settle());
        QVERIFY(s.backups().lastFailure().isEmpty());
        QCOMPARE(QDir(scratch.filePath("copies")).entryList(QDir::Files),
                 QStringList{"auto-20260302-083000.hdb"});
    }

    // The data page: the newest copy, a copy made now, the option and the folder kept in
    // the data file; that the copies lie on the data file's disk (all of the test's do).
    void dataPageShowsAndMakesCopies() {
        const QString kSameDisk =
            QStringLiteral("\n备份和数据文件在同一个磁盘上，磁盘坏了会一起丢失。");
        Shop s;
        QTemporaryDir stick;
        s.main->cmdSet();
        QPointer<FrmSet> set = s.main->findChild<FrmSet*>();
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(2);
        auto* last = set->findChild<QLabel*>("LblAutoLast");
        auto* now = set->findChild<QPushButton*>("CmdAutoNow");
        QCOMPARE(last->text(), QStringLiteral("最近一次可用备份：无"));
        QCOMPARE(set->findChild<QLineEdit*>("TxtAutoDir")->text(),
                 QDir::toNativeSeparators(s.folder()));
        QVERIFY(set->findChild<QCheckBox*>("ChkAuto")->isChecked());
        QTest::mouseClick(now, Qt::LeftButton);
        QCOMPARE(last->text(), QStringLiteral("正在备份……"));
        QVERIFY(!now->isEnabled());
        QVERIFY(s.settle());
        QCOMPARE(last->text(),
                 QStringLiteral("最近一次可用备份：2026-03-02 08:30（2 条记录）") + kSameDisk);
        QVERIFY(now->isEnabled());

        setBrowseFolderAnswer([&] { return stick.path(); });
        QTest::mouseClick(set->findChild<QPushButton*>("CmdAutoDir"), Qt::LeftButton);
        QCOMPARE(set->findChild<QLineEdit*>("TxtAutoDir")->text(),
                 QDir::toNativeSeparators(stick.path()));
        QCOMPARE(last->text(), QStringLiteral("最近一次可用备份：无") + kSameDisk);
        g_now = kMorning.addSecs(60);
        QTest::mouseClick(now, Qt::LeftButton);
        QVERIFY(s.settle());
        QCOMPARE(QDir(stick.path()).entryList(QDir::Files),
                 QStringList{"auto-20260302-083100.hdb"});
        QTest::mouseClick(set->findChild<QCheckBox*>("ChkAuto"), Qt::LeftButton);
        delete set;
        s.main->cmdSet();
        set = s.main->findChild<FrmSet*>();
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(2);
        QVERIFY(!set->findChild<QCheckBox*>("ChkAuto")->isChecked());
        QCOMPARE(set->findChild<QLineEdit*>("TxtAutoDir")->text(),
                 QDir::toNativeSeparators(stick.path()));
    }

    // The restore's chooser lists the program's copies and the safety copies, newest
    // first, with what each holds; a copy no key of the program's opens asks for its
    // password. The one chosen is restored after the question.
    void restoreChooserListsEveryCopy() {
        Shop s;
        s.backups().startOfRun();
        QVERIFY(s.settle());
        QVERIFY(s.p.store().journal.addEntry(EntryKind::Buy, QStringLiteral("米"), 1000, {}));
        QVERIFY(s.p.store().files.keepSafetyCopy(QStringLiteral("init")));
        // A copy of another program's, or made under a password since changed.
        auto other = Db::create(QDir(s.folder()).filePath("auto-20260301-120000.hdb"), "other");
        other->exec("CREATE TABLE t (x)");
        other.reset();
        s.main->cmdSet();
        auto* set = s.main->findChild<FrmSet*>();
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(2);
        QTest::mouseClick(set->findChild<QAbstractButton*>("OptRef"), Qt::LeftButton);
        QString listed;
        CopyChooser::setAnswer([&](CopyChooser& c) {
            listed = kindsAndFigures(c.list());
            return c.list()->topLevelItem(1)->data(0, Qt::UserRole).toString();
        });
        QTest::mouseClick(set->findChild<QAbstractButton*>("CmdRef"), Qt::LeftButton);
        QCOMPARE(listed, QStringLiteral("初始化前的副本|3|23.25 元|无\n"
                                        "自动备份|2|13.25 元|无\n"
                                        "自动备份|—|—|需要输入密码"));
        const QString chosen = QDir::toNativeSeparators(
            QDir(s.folder()).filePath(QStringLiteral("auto-20260302-083000.hdb")));
        QCOMPARE(set->findChild<QLineEdit*>("TxtRef")->text(), chosen);
        CopyChooser::setAnswer([](CopyChooser&) { return QString(); }); // cancelled
        QTest::mouseClick(set->findChild<QAbstractButton*>("CmdRef"), Qt::LeftButton);
        QCOMPARE(set->findChild<QLineEdit*>("TxtRef")->text(), chosen);
        Msg::answerNext(true);
        QTest::mouseClick(set->findChild<QAbstractButton*>("CmdDataAdd"), Qt::LeftButton);
        QCOMPARE(
            Msg::recorded().value(0).text,
            QStringLiteral("当前数据有 3 条记录（最近一条 2026-03-02），备份中有 2 条（最近一条 "
                           "2026-03-01）；当前数据中有 1 条记录不在备份中。是否还原？"));
        QCOMPARE(Msg::recorded().value(0).byDefault, Msg::Default::No);
        QCOMPARE(Msg::recorded().value(1).text, QStringLiteral("还原成功！"));
        QCOMPARE(s.p.store().journal.journalTotalCents().value(), 1325);
    }
};

QTEST_MAIN(TestAutoCopies)
#include "tst_autocopies.moc"
