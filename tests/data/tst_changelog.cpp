#include "Files.h"
#include "Fixture.h"
#include "KillAt.h"
#include "Schema.h"
#include "Sqlite.h"
#include "Stores.h"
#include "TestClock.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Every row of the journal as the file holds it, Null told apart from an empty text.
QStringList rowsOf(const ProgramDir& p) {
    return p.column("SELECT id || '|' || quote(Ptime) || '|' || quote(Plx) || '|' || "
                    "quote(Pname) || '|' || quote(Pcon) || '|' || quote(Pbz) || '|' || "
                    "quote(Pqty) || '|' || quote(Punit) || '|' || quote(Pprice) FROM tb_jy "
                    "ORDER BY id");
}

// What the list shows and the exact total it carries.
QString journalOf(Stores& s) {
    const Result<Journal> j = s.journal.loadJournal();
    if (!j)
        return j.error();
    QStringList rows;
    for (qsizetype r = 0; r < j->size(); ++r) {
        const JournalEntry e = j->entry(r);
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                    .arg(e.id)
                    .arg(e.time, e.kind, e.item, e.amount, e.remark, e.quantity, e.unit, e.price);
    }
    return rows.join('\n') + QStringLiteral("\ntotal %1").arg(j->totalCents());
}

ChangeLog::Step::Outcome stepOutcome(const Result<ChangeLog::Step>& s) {
    return s ? s->outcome : ChangeLog::Step::Stopped;
}

// A quantity, unit and price, or none, by chance.
Measure::Line randomLine(QRandomGenerator& rng) {
    if (rng.bounded(2))
        return {};
    return {rng.bounded(1, 100000), rng.bounded(2) ? QStringLiteral("斤") : QString(),
            rng.bounded(3) ? std::optional<qint64>(rng.bounded(1, 1000000)) : std::nullopt};
}

// Random adds, edits and deletes over the journal; about half the adds with a quantity, and
// an edit keeps, changes or takes away the entry's.
void randomChanges(Stores& s, QRandomGenerator& rng, int count) {
    for (int i = 0; i < count; ++i) {
        const Journal j = s.journal.loadJournal().value();
        const int what = j.size() == 0 ? 0 : int(rng.bounded(3));
        const qint64 cents = rng.bounded(1, 100000);
        if (what == 0) {
            QVERIFY(s.journal.addEntry(rng.bounded(2) ? EntryKind::Buy : EntryKind::Sell,
                                       QStringLiteral("物品%1").arg(rng.bounded(5)), cents,
                                       QStringLiteral("备注%1").arg(i), std::nullopt,
                                       randomLine(rng)));
        } else {
            const qint64 id = j.id(qsizetype(rng.bounded(quint32(j.size()))));
            if (what == 1) {
                const std::optional<QDate> day =
                    rng.bounded(2) ? std::optional(QDate(2026, 1 + int(rng.bounded(12)), 3))
                                   : std::nullopt;
                const std::optional<Measure::Line> line =
                    rng.bounded(3) ? std::optional(randomLine(rng)) : std::nullopt;
                const JournalEntry before = j.entry(j.rowOf(id));
                const auto edited =
                    s.journal.updateEntry(id, QStringLiteral("改%1").arg(i), cents, {}, day, line);
                QVERIFY(edited);
                if (!line) {
                    QCOMPARE(edited->entry.quantity, before.quantity);
                    QCOMPARE(edited->entry.price, before.price);
                }
            } else {
                QVERIFY(s.journal.deleteEntry(id));
            }
        }
    }
}

} // namespace

class TestChangeLog : public QObject {
    Q_OBJECT
private slots:
    // Random adds, edits and deletes, each undone to the start: the journal is what it was,
    // rows, numbers, Null values and the exact total; redone, it is the end state again.
    // Undo and redo in the middle and new changes after them too.
    void undoAllGivesBackTheJournalAndRedoAllTheEndState() {
        for (quint32 seed = 1; seed <= 12; ++seed) {
            ProgramDir p;
            TestClock clock;
            // Entries the log never saw, one of them with Null values, as an older file has.
            p.addRaw("2026-01-01 08:00:00", "买入", "10.00");
            p.addRaw(QStringLiteral("2026-01-02 08:00:00"), QStringLiteral("卖出"), std::nullopt,
                     QStringLiteral("3.50"), std::nullopt);
            p.addRaw("2026-01-03 08:00:00", "卖出", "x");
            Stores& s = p.store();
            const QStringList start = rowsOf(p);
            const QString startList = journalOf(s);
            QRandomGenerator rng(seed);
            randomChanges(s, rng, 8);
            // A few undone and redone, then a change that ends the redo.
            for (int i = 0; i < 3; ++i)
                QCOMPARE(stepOutcome(s.changes.undo()), ChangeLog::Step::Done);
            QCOMPARE(stepOutcome(s.changes.redo()), ChangeLog::Step::Done);
            randomChanges(s, rng, 1 + int(rng.bounded(10)));
            QCOMPARE(stepOutcome(s.changes.redo()), ChangeLog::Step::Nothing);
            const QStringList end = rowsOf(p);
            int undone = 0;
            for (;; ++undone) {
                const auto u = s.changes.undo();
                QVERIFY2(u, qPrintable(u.error()));
                if (u->outcome == ChangeLog::Step::Nothing)
                    break;
                QCOMPARE(u->outcome, ChangeLog::Step::Done);
            }
            QVERIFY(undone >= 7);
            QCOMPARE(rowsOf(p), start);
            QCOMPARE(journalOf(s), startList);
            for (int i = 0; i < undone; ++i)
                QCOMPARE(stepOutcome(s.changes.redo()), ChangeLog::Step::Done);
            QCOMPARE(stepOutcome(s.changes.redo()), ChangeLog::Step::Nothing);
            QCOMPARE(rowsOf(p), end);
        }
    }

    // A quantity, unit and price go with their entry into the bin, its history and back.
    void aLineGoesWithItsEntry() {
        ProgramDir p;
        Stores& s = p.store();
        const Measure::Line line{2500, QStringLiteral("袋"), 640000};
        const JournalEntry added =
            s.journal.addEntry(EntryKind::Buy, "大米", 16000, {}, std::nullopt, line).value();
        QCOMPARE(added.quantity, QStringLiteral("2.5"));
        QCOMPARE(added.unit, QStringLiteral("袋"));
        QCOMPARE(added.price, QStringLiteral("64.00"));
        QCOMPARE(s.journal.loadJournal()->entry(0), added);
        QVERIFY(s.journal.deleteEntry(added.id));
        const std::vector<qint64> ids{added.id};
        QCOMPARE(s.changes.binEntries(ids)->entry(0), added);
        QCOMPARE(s.changes.putBack({added.id})->value(0), added);
        QCOMPARE(s.journal.loadJournal()->entry(0), added);
        const QList<ChangeLog::Version> versions = s.changes.history(added.id).value();
        QVERIFY(!versions.isEmpty());
        QCOMPARE(versions.back().entry, added);
        // Taken away by an edit, it is Null in the file again, and an undo gives it back.
        QVERIFY(s.journal.updateEntry(added.id, "大米", 16000, {}, std::nullopt, Measure::Line{}));
        QCOMPARE(p.column("SELECT quote(Pqty) || quote(Punit) || quote(Pprice) FROM tb_jy"),
                 QStringList{"NULLNULLNULL"});
        QCOMPARE(stepOutcome(s.changes.undo()), ChangeLog::Step::Done);
        QCOMPARE(s.journal.loadJournal()->entry(0), added);
    }

    // Undo and redo say what they did, hand back the entry as it now is, survive a restart
    // and are changes of their own in the entry's history.
    void stepsSayWhatTheyDidAndOutliveTheRun() {
        ProgramDir p;
        TestClock clock;
        Stores& s = p.store();
        const JournalEntry added =
            s.journal.addEntry(EntryKind::Buy, QStringLiteral("面粉"), 1250, QStringLiteral("a"))
                .value();
        clock.advance(60);
        QVERIFY(s.journal.updateEntry(added.id, QStringLiteral("面粉"), 1300, {}));
        clock.advance(60);
        QVERIFY(s.journal.deleteEntry(added.id));
        QCOMPARE(s.changes.pending(ChangeLog::Direction::Undo).value(),
                 QStringLiteral("删除 买入 面粉 13.00 元"));
        QCOMPARE(s.changes.pending(ChangeLog::Direction::Redo).value(), QString());
        s.session.close();

        Stores again(p.dataPath(), ProgramDir::key());
        clock.advance(60);
        const ChangeLog::Step u = again.changes.undo().value();
        QCOMPARE(u.message, QStringLiteral("已撤销：删除 买入 面粉 13.00 元"));
        QCOMPARE(u.entries.size(), std::size_t(1));
        QCOMPARE(u.entries[0].id, added.id);
        QVERIFY(!u.entries[0].wasThere);
        QCOMPARE(u.entries[0].entry->amount, QStringLiteral("13.00"));
        QCOMPARE(u.entries[0].entry->time, added.time);
        QCOMPARE(again.changes.undo().value().message,
                 QStringLiteral("已撤销：修改 买入 面粉 13.00 元"));
        QCOMPARE(again.changes.redo().value().message,
                 QStringLiteral("已重做：修改 买入 面粉 13.00 元"));
        QCOMPARE(again.changes.pending(ChangeLog::Direction::Redo).value(),
                 QStringLiteral("删除 买入 面粉 13.00 元"));

        const QList<ChangeLog::Version> h = again.changes.history(added.id).value();
        QStringList seen;
        for (const ChangeLog::Version& v : h)
            seen << v.at.mid(11) + ' ' + v.action + ' ' + (v.there ? v.entry.amount : "-");
        QCOMPARE(seen, (QStringList{"09:30:00 添加 12.50", "09:31:00 修改 13.00", "09:32:00 删除 -",
                                    "09:33:00 撤销删除 13.00", "09:33:00 撤销修改 12.50",
                                    "09:33:00 重做修改 13.00"}));
    }

    // The bin: a delete keeps the entry with its deletion time, newest first; putting it
    // back gives it its own number and place; undo sends it back to the bin; an entry
    // whose deletion is undone after the bin was emptied still comes back whole.
    // Page after page, a bin is listed whole, in its order, once each, also where entries
    // deleted in the same second (and one of another program's time text) meet an edge.
    void theBinReadsInPagesAsWhole() {
        ProgramDir p;
        Stores& s = p.store();
        QVERIFY(s.journal.deleteEntry(s.journal.addEntry(EntryKind::Buy, "0", 1, {})->id));
        p.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
               "INSERT OR REPLACE INTO tb_bin (id, Ptime, Plx, Pname, Pcon, Pbz, deleted) SELECT "
               "i, NULL, '卖出', '米', '1.00', '', "
               "CASE WHEN i = 20 THEN '2026-02-01 00:00:03.5' "
               "ELSE '2026-02-01 00:00:' || printf('%02d', i / 7) END FROM n");
        const ChangeLog::Bin whole = s.changes.bin().value();
        QCOMPARE(whole.size(), 50);
        QCOMPARE(s.changes.binCount().value(), 50);
        for (const qsizetype pageRows : {1, 6, 7, 49, 50, 64}) {
            std::vector<qint64> ids;
            ChangeLog::Bin page;
            do {
                page = s.changes.binPage(page, pageRows).value();
                ids.insert(ids.end(), page.ids.begin(), page.ids.end());
            } while (page.size() == pageRows);
            QCOMPARE(ids, whole.ids);
        }
    }

    void deletedEntriesGoToTheBinAndComeBack() {
        ProgramDir p;
        TestClock clock;
        Stores& s = p.store();
        QList<qint64> ids;
        for (int i = 1; i <= 4; ++i)
            ids << s.journal.addEntry(EntryKind::Sell, QStringLiteral("米"), i * 100, {})->id;
        for (const qint64 id : {ids[1], ids[3]}) {
            clock.advance(10);
            QVERIFY(s.journal.deleteEntry(id));
        }
        // A new entry never takes the number of one in the bin, even the last one's.
        const qint64 fresh = s.journal.addEntry(EntryKind::Buy, QStringLiteral("米"), 1, {})->id;
        QVERIFY(fresh > ids[3]);
        ChangeLog::Bin bin = s.changes.bin().value();
        QCOMPARE(bin.size(), 2);
        QCOMPARE(bin.id(0), ids[3]);
        QCOMPARE(bin.deletedAt(0), QStringLiteral("2026-12-13 09:30:20"));
        // The values come for the rows asked for; one no longer in the bin lists empty.
        const Journal values = s.changes.binEntries(std::vector<qint64>{bin.id(1), 999}).value();
        QCOMPARE(values.text(0, Journal::Amount), QStringLiteral("2.00"));
        QCOMPARE(values.text(0, Journal::Item), QStringLiteral("米"));
        QCOMPARE(values.id(1), 999);
        QCOMPARE(values.text(1, Journal::Amount), QString());

        const QList<JournalEntry> back = s.changes.putBack({ids[1]}).value();
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].id, ids[1]);
        const Journal j = s.journal.loadJournal().value();
        QCOMPARE(j.rowOf(ids[1]), 1); // where it was in the list
        QCOMPARE(j.totalCents(), 100 + 200 + 300 + 1);
        QCOMPARE(s.changes.bin()->size(), 1);
        // Putting back one that is not in the bin changes nothing.
        QVERIFY(!s.changes.putBack({ids[3], ids[0]}));
        QCOMPARE(s.changes.bin()->size(), 1);

        QCOMPARE(s.changes.undo()->message, QStringLiteral("已撤销：恢复 卖出 米 2.00 元"));
        QCOMPARE(s.changes.bin()->size(), 2);
        QVERIFY(s.changes.emptyBin());
        QCOMPARE(s.changes.bin()->size(), 0);
        // Undo goes on past the put-back: the new entry, then the deletes, from the log.
        QVERIFY(s.changes.undo()); // the put-back's undo was undone: now the add of `fresh`
        QCOMPARE(s.changes.undo()->entries.at(0).entry->id, ids[3]);
        QCOMPARE(s.journal.loadJournal()->rowOf(ids[3]), 2);
        QCOMPARE(s.changes.size()->binEntries, 0);
        // Deleted in the same second: the higher number first; then an older deletion.
        clock.advance(60);
        QVERIFY(s.journal.deleteEntry(ids[0]));
        QVERIFY(s.journal.deleteEntry(ids[3]));
        clock.advance(1);
        QVERIFY(s.journal.deleteEntry(ids[2]));
        bin = s.changes.bin().value();
        QCOMPARE(bin.size(), 3);
        QCOMPARE((QList<qint64>{bin.id(0), bin.id(1), bin.id(2)}),
                 (QList<qint64>{ids[2], ids[3], ids[0]}));
        QCOMPARE(bin.deletedAt(2), QStringLiteral("2026-12-13 09:31:20"));
        // A bin kept before its index of deletion times lists the same; the next change
        // makes the index.
        p.exec("DROP INDEX tb_bin_deleted");
        QCOMPARE(s.changes.bin()->ids, (std::vector<qint64>{ids[2], ids[3], ids[0]}));
        QVERIFY(s.journal.addEntry(EntryKind::Buy, QStringLiteral("米"), 1, {}));
        QCOMPARE(p.column("SELECT name FROM sqlite_master WHERE name = 'tb_bin_deleted'"),
                 QStringList{QStringLiteral("tb_bin_deleted")});
    }

    // Another program's change is never undone: undo stops at the entry it changed, says
    // so and writes nothing, as often as it is asked.
    void undoStopsAtAnotherProgramsChange() {
        ProgramDir p;
        TestClock clock;
        Stores& s = p.store();
        const qint64 a = s.journal.addEntry(EntryKind::Buy, QStringLiteral("油"), 500, {})->id;
        const qint64 b = s.journal.addEntry(EntryKind::Buy, QStringLiteral("盐"), 300, {})->id;
        QVERIFY(s.journal.updateEntry(a, QStringLiteral("油"), 700, {}));
        QVERIFY(s.journal.deleteEntry(b));
        QCOMPARE(stepOutcome(s.changes.undo()), ChangeLog::Step::Done); // b is back
        p.exec("UPDATE tb_jy SET Pcon = '9.99' WHERE id = 1");
        const QStringList rows = rowsOf(p);
        const QStringList log = p.column("SELECT count(*) || ' ' || sum(state) FROM tb_log");
        for (int i = 0; i < 2; ++i) {
            const ChangeLog::Step u = s.changes.undo().value();
            QCOMPARE(u.outcome, ChangeLog::Step::Stopped);
            QCOMPARE(
                u.message,
                QStringLiteral(
                    "无法撤销：2026-12-13 买入 油 7.00 元 已被别的程序改动过，撤销到此为止。"));
        }
        QCOMPARE(rowsOf(p), rows);
        QCOMPARE(p.column("SELECT count(*) || ' ' || sum(state) FROM tb_log"), log);
        // Redo checks the same way: b taken out by another program stops the redo of its
        // delete... after the undo that is still possible.
        p.exec("UPDATE tb_jy SET Pcon = '7.00' WHERE id = 1");
        QCOMPARE(stepOutcome(s.changes.undo()), ChangeLog::Step::Done); // the edit of a
        p.exec("DELETE FROM tb_jy WHERE id = 1");
        const ChangeLog::Step r = s.changes.redo().value();
        QCOMPARE(r.outcome, ChangeLog::Step::Stopped);
        // Not "changed": the entry the record names is not in the journal at all.
        QCOMPARE(r.message,
                 QStringLiteral("无法重做：修改记录中的 2026-12-13 买入 油 7.00 元 不在账目中"
                                "（修改记录与账目不符），重做到此为止。"));
    }

    // The log keeps everything until the user clears what is older than a day; its size
    // is known. An initialisation empties log and bin; a restore brings the source's.
    void clearingWipingAndRestoring() {
        ProgramDir p;
        TestClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        Stores& s = p.store();
        const qint64 a = s.journal.addEntry(EntryKind::Buy, QStringLiteral("油"), 500, {})->id;
        clock.advance(86400 * 2);
        QVERIFY(s.journal.deleteEntry(a));
        ChangeLog::Size size = s.changes.size().value();
        QCOMPARE(size.changes, 2);
        QCOMPARE(size.binEntries, 1);
        QCOMPARE(size.oldest, QStringLiteral("2026-03-01 10:00:00"));
        QVERIFY(size.bytes > 2 * 19);

        const QString backup = QDir(p.dir()).filePath("backup.hdb");
        QVERIFY(s.files.backupTo(backup));
        QCOMPARE(s.changes.clearBefore(QDate(2026, 3, 3)).value(), 1);
        QCOMPARE(s.changes.size()->changes, 1);
        QVERIFY(s.files.wipeAll());
        QCOMPARE(s.changes.size()->changes, 0);
        QCOMPARE(s.changes.size()->binEntries, 0);
        QCOMPARE(stepOutcome(s.changes.undo()), ChangeLog::Step::Nothing);

        QVERIFY(s.files.restoreFrom(backup));
        QCOMPARE(s.changes.size()->changes, 2);
        QCOMPARE(s.changes.bin()->id(0), a);
        QCOMPARE(s.changes.undo()->entries.at(0).entry->id, a);
        QCOMPARE(s.journal.journalTotalCents().value(), 500);
    }

    // A file of an earlier version gets its log, and the columns of quantities, with the
    // first change, not at the logon; before it, it reads as it is.
    void olderFileGetsItsLogWithTheFirstChange() {
        ProgramDir p;
        p.exec("DROP TABLE tb_log; DROP TABLE tb_bin; DROP INDEX tb_jy_measured; "
               "DROP INDEX tb_jy_credited; ALTER TABLE tb_jy DROP COLUMN Pparty; "
               "ALTER TABLE tb_jy DROP COLUMN Pcredit; ALTER TABLE tb_jy DROP COLUMN Ppaid; "
               "ALTER TABLE tb_jy DROP COLUMN Pqty; "
               "ALTER TABLE tb_jy DROP COLUMN Punit; ALTER TABLE tb_jy DROP COLUMN Pprice; "
               "PRAGMA user_version = 1");
        p.addRaw("2026-01-01 08:00:00", "买入", "10.00");
        Stores& s = p.store();
        QCOMPARE(s.journal.loadJournal()->size(), 1);
        QCOMPARE(stepOutcome(s.changes.undo()), ChangeLog::Step::Nothing);
        QCOMPARE(s.changes.bin()->size(), 0);
        QCOMPARE(p.column("PRAGMA user_version"), QStringList{"1"});
        QVERIFY(s.journal.deleteEntry(1));
        QCOMPARE(p.column("PRAGMA user_version"), QStringList{QString::number(Schema::kVersion)});
        QCOMPARE(s.changes.undo()->entries.at(0).entry->amount, QStringLiteral("10.00"));
        QCOMPARE(p.column("SELECT count(*) FROM pragma_table_info('tb_jy') WHERE name = 'Pqty'"),
                 QStringList{"1"});
    }

    // Killed just before or just after the commit of a change, an undo or a redo, early and
    // late, the next start finds every change with its record or neither: undoing all that
    // the log holds gives the first journal.
    void killedAnyMomentTheLogAndJournalAgree() {
        const char* const moments[] = {"committing#1",  "committed#1",  "committing#4",
                                       "committed#4",   "committing#9", "committed#9",
                                       "committing#25", "committed#25"};
        for (int round = 0; round < 8; ++round) {
            ProgramDir p;
            for (int i = 0; i < 20; ++i)
                p.addRaw(QStringLiteral("2026-01-01 08:00:%1").arg(i, 2, 10, QChar('0')),
                         QStringLiteral("买入"), QStringLiteral("物品"),
                         QStringLiteral("%1.00").arg(i), QString());
            const QStringList start = rowsOf(p);
            const QString failed =
                killAt(storeWorker(),
                       {QStringLiteral("changes"), p.dataPath(),
                        QString::fromLatin1(ProgramDir::key()), QString::number(round)},
                       QString::fromLatin1(moments[round]));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
            Stores s(p.dataPath(), ProgramDir::key());
            QVERIFY(s.journal.loadJournal());
            for (;;) {
                const auto u = s.changes.undo();
                QVERIFY2(u, qPrintable(u.error()));
                QVERIFY2(u->outcome != ChangeLog::Step::Stopped, qPrintable(u->message));
                if (u->outcome == ChangeLog::Step::Nothing)
                    break;
            }
            QCOMPARE(rowsOf(p), start);
        }
    }
};

QTEST_GUILESS_MAIN(TestChangeLog)
#include "tst_changelog.moc"
