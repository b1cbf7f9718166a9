#include "Fixture.h"
#include "JournalKeeper.h"
#include "JournalModel.h"
#include "Money.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QtTest>

namespace {
constexpr int kLong = 8500; // two first turns and some
static_assert(kLong > 2 * JournalKeeper::kFirstRows);

// A journal of kLong entries with amounts of 1 to kLong cents.
void fillLong(const ProgramDir& p) {
    p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8500) "
           "SELECT printf('2025-01-01 08:%02d:%02d', i / 60 % 60, i % 60), '买入', '苹果', "
           "printf('%d.%02d', i / 100, i % 100), '' FROM n");
}
} // namespace

// The main window's journal without the window: what it shows after each change, when it
// reads the file again, and what a query window may hold.
class TestJournalKeeper : public QObject {
    Q_OBJECT

    struct Kept {
        ProgramDir p;
        JournalKeeper keeper{p.store().session};
        // Fails the test on any change the model does not announce as it should. It checks
        // that column 0 of the row after a removed one keeps its text, which a column of
        // row numbers cannot do; removals in the middle are checked by removalRenumbers.
        std::optional<QAbstractItemModelTester> tester{
            std::in_place, keeper.model(), QAbstractItemModelTester::FailureReportingMode::QtTest};

        JournalEntry add(EntryKind kind, qint64 cents) {
            const Result<JournalEntry> e =
                p.store().journal.addEntry(kind, QStringLiteral("苹果"), cents, QString());
            if (!e)
                qFatal("%s", qPrintable(e.error()));
            if (!keeper.appendEntry(*e))
                qFatal("append failed");
            return *e;
        }
        // The list against the file's journal, entry by entry, and its total.
        bool listIsTheFiles() {
            const Result<Journal> j = p.store().journal.loadJournal();
            if (!j || j->size() != keeper.model()->rowCount())
                return false;
            for (qsizetype r = 0; r < j->size(); ++r)
                if (j->entry(r) != keeper.model()->entry(int(r)))
                    return false;
            return keeper.totalText() ==
                   QStringLiteral("合计金额：%1 元").arg(Money::formatTotal(j->totalCents()));
        }
        QString number(int row) const {
            return keeper.model()->index(row, JournalModel::ColNumber).data().toString();
        }
    };

private slots:
    void changesFollowInPlaceWithTheirTotal() {
        Kept k;
        QVERIFY(k.keeper.load().ok());
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：0 元"));
        const JournalEntry a = k.add(EntryKind::Buy, 1050);
        k.add(EntryKind::Sell, 25);
        const JournalEntry c = k.add(EntryKind::Buy, 300);
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：13.75 元"));

        JournalEntry changed = c;
        changed.amount = QStringLiteral("1.00");
        QVERIFY(k.keeper.changeEntry(changed, 0).ok()); // a wrong hint is only a hint
        QCOMPARE(k.keeper.model()->entry(2).amount, QStringLiteral("1.00"));
        QVERIFY(k.keeper.deleteEntry(c.id, 0).ok());
        QCOMPARE(k.keeper.model()->rowCount(), 2);
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：10.75 元"));
        k.tester.reset();
        QVERIFY(k.keeper.deleteEntry(a.id, 0).ok());
        QCOMPARE(k.keeper.model()->rowCount(), 1);
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：0.25 元"));
        QCOMPARE(k.p.column("SELECT count(*) FROM tb_jy"), QStringList{"1"});
        QVERIFY(k.keeper.isTheFilesJournal());
    }

    void removalRenumbers() {
        Kept k;
        k.tester.reset();
        QVERIFY(k.keeper.load().ok());
        for (int i = 0; i < 5; ++i)
            k.add(EntryKind::Buy, 100);
        const qint64 second = k.keeper.model()->journal().id(1);
        QSignalSpy changed(k.keeper.model(), &QAbstractItemModel::dataChanged);
        QVERIFY(k.keeper.deleteEntry(second).ok());
        // Views and screen readers learn that the rows after it carry new numbers.
        QCOMPARE(changed.size(), 1);
        const auto from = changed[0][0].value<QModelIndex>(),
                   to = changed[0][1].value<QModelIndex>();
        QCOMPARE(from.row(), 1);
        QCOMPARE(to.row(), 3);
        QCOMPARE(from.column(), int(JournalModel::ColNumber));
        QCOMPARE(to.column(), int(JournalModel::ColNumber));
        QCOMPARE(k.number(3), QStringLiteral("4"));
    }

    void anotherProgramsWriteIsReadFromTheFile() {
        Kept k;
        QVERIFY(k.keeper.load().ok());
        k.add(EntryKind::Buy, 100);
        k.p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kBuy, QStringLiteral("5.00"));
        QVERIFY(!k.keeper.isTheFilesJournal());
        k.add(EntryKind::Buy, 200);
        QCOMPARE(k.keeper.model()->rowCount(), 3);
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：8 元"));
    }

    void aFailedLoadShowsNoRowsAndSaysWhy() {
        Kept k;
        k.p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kBuy, QStringLiteral("5.00"));
        QVERIFY(k.keeper.load().ok());
        k.p.store().session.close();
        QVERIFY(QFile::rename(k.p.dataPath(), k.p.dataPath() + ".away"));
        const Status s = k.keeper.load();
        QVERIFY(!s.ok());
        QVERIFY2(s.error().contains(QStringLiteral("找不到数据文件")), qPrintable(s.error()));
        QCOMPARE(k.keeper.model()->rowCount(), 0);
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额："));
        QVERIFY(!k.keeper.snapshot().journal());
    }

    void aHeldSnapshotIsNeverChangedUnderItsHolder() {
        Kept k;
        QVERIFY(k.keeper.load().ok());
        const JournalEntry a = k.add(EntryKind::Buy, 100);
        k.add(EntryKind::Sell, 200);
        const JournalSnapshot held = k.keeper.snapshot();
        QVERIFY(held.journal() && held.current());
        QVERIFY(k.keeper.deleteEntry(a.id).ok());
        // The holder still has both rows, and knows they are no longer what is shown.
        QCOMPARE(held.journal()->size(), 2);
        QCOMPARE(held.journal()->totalCents(), 300);
        QVERIFY(!held.current());
        QCOMPARE(k.keeper.model()->rowCount(), 1);
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：2 元"));
        QVERIFY(k.keeper.snapshot().current());
    }

    // A journal longer than the first turn: the list shows the first rows at once and the
    // total as being counted, takes the rest in turns of the event loop, and ends as the
    // file's journal whatever this program changed meanwhile, read or not yet read.
    void aLongJournalShowsAtOnceAndIsReadInTurns() {
        Kept k;
        fillLong(k.p);
        QSignalSpy loaded(&k.keeper, &JournalKeeper::loaded);
        QVERIFY(k.keeper.load().ok());
        QVERIFY(k.keeper.loading());
        QCOMPARE(k.keeper.model()->rowCount(), int(JournalKeeper::kFirstRows));
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：正在统计…"));
        QVERIFY(!k.keeper.snapshot().journal()); // a query waits for the whole journal
        QVERIFY(loaded.wait(5000));
        QCOMPARE(loaded.first().first().toString(), QString());
        QVERIFY(!k.keeper.loading());
        QCOMPARE(k.keeper.model()->rowCount(), kLong);
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：361292.5 元"));
        QVERIFY(k.keeper.isTheFilesJournal());
    }

    void changesWhileReadingEndAsTheFilesJournal() {
        Kept k;
        k.tester.reset(); // rows renumbered after a removal, as removalRenumbers checks
        fillLong(k.p);
        QVERIFY(k.keeper.load().ok());
        // None of it makes the list start again.
        QSignalSpy resets(k.keeper.model(), &QAbstractItemModel::modelReset);
        auto& store = k.p.store().journal;
        // An entry read already is changed in the list; one not read yet is read as it is
        // now; a new entry comes at the end of the reading.
        const JournalEntry read = k.keeper.model()->entry(10);
        const auto edited = store.updateEntry(read.id, QStringLiteral("梨"), 99900, QString());
        QVERIFY(edited && edited->outcome == JournalStore::EditOutcome::Saved);
        QVERIFY(k.keeper.changeEntry(edited->entry, 10).ok());
        QCOMPARE(k.keeper.model()->entry(10).item, QStringLiteral("梨"));
        QVERIFY(k.keeper.deleteEntry(k.keeper.model()->entry(0).id, 0).ok());
        const qint64 unread = kLong - 10;
        const auto later = store.updateEntry(unread, QStringLiteral("葡萄"), 100, QString());
        QVERIFY(later && later->outcome == JournalStore::EditOutcome::Saved);
        QVERIFY(k.keeper.changeEntry(later->entry).ok());
        QVERIFY(k.keeper.deleteEntry(kLong - 5).ok());
        const JournalEntry added = k.add(EntryKind::Sell, 1234);
        // Undo of that delete puts an unread entry back in the file, for the reading.
        const Result<JournalKeeper::Stepped> undone = k.keeper.step(ChangeLog::Direction::Undo);
        QVERIFY(undone && undone->list.ok());               // the add
        QVERIFY(k.keeper.step(ChangeLog::Direction::Undo)); // the delete
        QVERIFY(k.keeper.loading());
        QVERIFY(k.keeper.finishLoading().ok());
        QCOMPARE(resets.count(), 0);
        QVERIFY(k.listIsTheFiles());
        QVERIFY(k.keeper.model()->journal().rowOf(added.id) < 0); // undone
        QCOMPARE(k.keeper.model()->entry(int(k.keeper.model()->journal().rowOf(unread))).item,
                 QStringLiteral("葡萄"));
        QVERIFY(k.keeper.isTheFilesJournal());
    }

    void anotherProgramsWriteWhileReadingReadsAgain() {
        Kept k;
        fillLong(k.p);
        QVERIFY(k.keeper.load().ok());
        QSignalSpy resets(k.keeper.model(), &QAbstractItemModel::modelReset);
        k.p.exec("UPDATE tb_jy SET Pcon = '0.00' WHERE id = 1");
        QVERIFY(k.keeper.finishLoading().ok());
        QCOMPARE(resets.count(), 1);
        QVERIFY(k.listIsTheFiles());
        QCOMPARE(k.keeper.model()->entry(0).amount, QStringLiteral("0.00"));
    }

    void aWipeWhileReadingEndsTheReading() {
        Kept k;
        fillLong(k.p);
        QVERIFY(k.keeper.load().ok());
        QVERIFY(k.p.store().files.wipeAll());
        QVERIFY(k.keeper.clearAfterWipe().ok());
        QVERIFY(!k.keeper.loading());
        QTest::qWait(100); // no turn comes after it
        QCOMPARE(k.keeper.model()->rowCount(), 0);
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：0 元"));
    }

    void aReadingThatFailsEmptiesTheListAndSaysWhy() {
        Kept k;
        fillLong(k.p);
        QSignalSpy loaded(&k.keeper, &JournalKeeper::loaded);
        QVERIFY(k.keeper.load().ok());
        k.p.store().session.close();
        QVERIFY(QFile::rename(k.p.dataPath(), k.p.dataPath() + ".away"));
        QVERIFY(loaded.wait(5000));
        const QString error = loaded.first().first().toString();
        QVERIFY2(error.contains(QStringLiteral("找不到数据文件")), qPrintable(error));
        QCOMPARE(k.keeper.model()->rowCount(), 0);
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额："));
    }

    void totalOutOfRangeIsWarnedOnceAndReadAgainLater() {
        Kept k;
        // A hundred of the largest amounts a file may hold add up beyond 64-bit cents.
        k.p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                 "SELECT '2026-03-01 08:00:00', '买入', '', '999999999999999.00', '' FROM n");
        QVERIFY(k.keeper.load().ok());
        QCOMPARE(k.keeper.totalText(), QStringLiteral("合计金额：超出范围"));
        QVERIFY(k.keeper.takeOverflowWarning());
        QVERIFY(!k.keeper.takeOverflowWarning());
        QVERIFY(!k.keeper.snapshot().journal()); // an unknown total is not handed on
    }
};

QTEST_GUILESS_MAIN(TestJournalKeeper)
#include "tst_journalkeeper.moc"
