// Undo, redo, the recycle bin and an entry's history, as the main window offers them: by
// key and by the list's menu, with the list and its exact total following.

#include "DatePicker.h"
#include "Driver.h"
#include "EntryKind.h"
#include "Fixture.h"
#include "FrmBin.h"
#include "FrmHistory.h"
#include "FrmMain.h"
#include "FrmSet.h"
#include "JournalView.h"
#include "Msg.h"
#include "Stores.h"
#include "TestClock.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {
QString total(FrmMain& w) {
    return w.findChild<QLabel*>("StaBar_2")->text();
}
QString said(FrmMain& w) {
    return w.findChild<QLabel*>("StaBar_1")->text();
}
QList<qint64> listedIds(FrmMain& w) {
    QList<qint64> ids;
    const auto* lv = journalList(&w);
    // The tests name each item after its entry's id.
    for (int r = 0; r < lv->model()->rowCount(); ++r)
        ids << lv->model()->index(r, 3).data().toString().toLongLong();
    return ids;
}
int selectedRow(FrmMain& w) {
    const QModelIndexList rows = journalList(&w)->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}
void activate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}
void key(QWidget* to, int k, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(to, Qt::Key(k), mods);
    QTest::qWait(10); // a command runs once its key is delivered
}
// The main window's journal read again, its first row selected and its history opened by
// its key: the history's list.
QTreeWidget* historyOfFirstRow(MainWindowFixture& m) {
    FrmMain& w = m.main();
    if (!reloadJournal(w))
        return nullptr;
    journalList(&w)->selectRow(0);
    key(journalList(&w), Qt::Key_H, Qt::ControlModifier);
    auto* h = m.dialog<FrmHistory>();
    return h ? h->findChild<QTreeWidget*>("LvHistory") : nullptr;
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void init() { Msg::startRecording(); }
    void cleanup() { Msg::stopRecording(); }

    // Ctrl+Z takes back a delete, an edit and an add in turn, Ctrl+Y and Ctrl+Shift+Z make
    // them again: each says what it did in the status bar, the total follows exactly and
    // the entry's row is selected, in its own place.
    void undoAndRedoByKey() {
        TestClock clock;
        MainWindowFixture m;
        Stores& s = m.p.store();
        // Item names as ids, to read back the order from the list.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(s.journal.addEntry(EntryKind::Buy, QString::number(i), i * 110, {}));
        FrmMain& w = m.main();
        QVERIFY(reloadJournal(w));
        JournalView* lv = journalList(&w);
        lv->setFocus();
        lv->selectRow(1);
        Msg::answerNext(true);
        key(lv, Qt::Key_Delete);
        QCOMPARE(listedIds(w), (QList<qint64>{1, 3}));
        QCOMPARE(total(w), QStringLiteral("合计金额：4.4 元"));

        key(lv, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(said(w), QStringLiteral("已撤销：删除 买入 2 2.20 元"));
        QCOMPARE(listedIds(w), (QList<qint64>{1, 2, 3}));
        QCOMPARE(selectedRow(w), 1);
        QCOMPARE(total(w), QStringLiteral("合计金额：6.6 元"));
        key(lv, Qt::Key_Z, Qt::ControlModifier); // the add of 3
        QCOMPARE(listedIds(w), (QList<qint64>{1, 2}));
        QCOMPARE(total(w), QStringLiteral("合计金额：3.3 元"));
        key(lv, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(said(w), QStringLiteral("已重做：添加 买入 3 3.30 元"));
        QCOMPARE(selectedRow(w), 2);
        key(lv, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(listedIds(w), (QList<qint64>{1, 3}));
        QCOMPARE(total(w), QStringLiteral("合计金额：4.4 元"));
        key(lv, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(said(w), QStringLiteral("没有可重做的操作"));
        // Nothing went by a message box.
        QCOMPARE(Msg::recorded().size(), 1); // the delete's question
        // The list is the file's.
        QCOMPARE(s.journal.journalTotalCents().value(), 440);
        // Said of the last step only: a change made since takes it away.
        key(lv, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(said(w).startsWith(QStringLiteral("已撤销：")));
        Msg::answerNext(true);
        key(lv, Qt::Key_Delete);
        QCOMPARE(said(w), QString());
    }

    // The menu's undo and redo are disabled when there is nothing to do, and say what
    // they would do; another program's change stops undo with a message.
    void menuItemsAndAnotherProgramsChange() {
        MainWindowFixture m;
        FrmMain& w = m.main();
        auto* menu = w.findChild<QMenu*>("Mnumain");
        QAction* undo = w.findChild<QAction*>("MnuUndo");
        QAction* redo = w.findChild<QAction*>("MnuRedo");
        emit menu->aboutToShow();
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        emit menu->aboutToHide();
        QVERIFY(m.p.store().journal.addEntry(EntryKind::Sell, QStringLiteral("米"), 500, {}));
        QVERIFY(reloadJournal(w));
        emit menu->aboutToShow();
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->toolTip(), QStringLiteral("添加 卖出 米 5.00 元"));
        QVERIFY(!redo->isEnabled());
        emit menu->aboutToHide();

        m.p.exec("UPDATE tb_jy SET Pcon = '6.00'");
        undo->trigger();
        QCOMPARE(Msg::recorded().size(), 1);
        // Named by what the list shows of it, not by a number the list does not show.
        QCOMPARE(Msg::recorded().first().text,
                 QStringLiteral("无法撤销：%1 卖出 米 5.00 元 已被别的程序改动过，撤销到此为止。")
                     .arg(m.p.column("SELECT substr(Ptime, 1, 10) FROM tb_jy").value(0)));
        QCOMPARE(m.p.column("SELECT Pcon FROM tb_jy"), QStringList{"6.00"});
    }

    // One entry put back from the middle of a bin leaves the others listed as the bin holds
    // them, their values read anew in their new rows, and the next one selected.
    void putBackFromTheMiddleOfTheBin() {
        TestClock clock;
        MainWindowFixture m;
        Stores& s = m.p.store();
        for (int i = 1; i <= 300; ++i)
            QVERIFY(s.journal.addEntry(EntryKind::Sell, QString::number(i), 100 + i, {}));
        for (qint64 id = 1; id <= 300; ++id) {
            clock.advance(1);
            QVERIFY(s.journal.deleteEntry(id));
        }
        m.main().cmdBin();
        auto* bin = m.dialog<FrmBin>();
        auto* lv = bin->findChild<JournalView*>("LvBin");
        QAbstractItemModel* model = lv->model();
        QCOMPARE(model->index(200, 4).data().toString(), QStringLiteral("100")); // read now
        lv->selectRow(150);
        Driver::click(bin, "CmdRestore");
        QCOMPARE(bin->findChild<QLabel*>("LblCount")->text(), QStringLiteral("共 299 条"));
        const ChangeLog::Bin held = s.changes.bin().value();
        QCOMPARE(model->rowCount(), int(held.size()));
        for (int r : {0, 149, 150, 199, 200, 298}) {
            QCOMPARE(model->index(r, 1).data().toString(), QString::number(held.id(r)));
            QCOMPARE(model->index(r, 4).data().toString(), QString::number(held.id(r)));
            QCOMPARE(model->index(r, 0).data().toString(), held.deletedAt(r));
        }
        QCOMPARE(lv->currentIndex().row(), 150);
    }

    // The bin by keyboard: Ctrl+B opens it on the newest deletion, Shift+Down selects two,
    // Alt+R puts them back where they were; Alt+E empties it after a question.
    void binByKeyboard() {
        TestClock clock;
        MainWindowFixture m;
        Stores& s = m.p.store();
        for (int i = 1; i <= 4; ++i)
            QVERIFY(s.journal.addEntry(EntryKind::Buy, QString::number(i), 100, {}));
        for (const qint64 id : {1, 3, 4}) {
            clock.advance(5);
            QVERIFY(s.journal.deleteEntry(id));
        }
        FrmMain& w = m.main();
        QVERIFY(reloadJournal(w));
        journalList(&w)->setFocus();
        key(journalList(&w), Qt::Key_B, Qt::ControlModifier);
        auto* bin = m.dialog<FrmBin>();
        QVERIFY(bin);
        QCOMPARE(bin->windowTitle(), QStringLiteral("回收站"));
        auto* lv = bin->findChild<JournalView*>("LvBin");
        QCOMPARE(bin->findChild<QLabel*>("LblCount")->text(), QStringLiteral("共 3 条"));
        QCOMPARE(lv->model()->index(0, 0).data().toString(), QStringLiteral("2026-12-13 09:30:15"));
        QCOMPARE(lv->model()->index(0, 1).data().toString(), QStringLiteral("4"));
        QCOMPARE(lv->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("删除时间"));
        activate(bin); // shortcuts answer in the active window
        lv->setFocus();
        key(lv, Qt::Key_Down, Qt::ShiftModifier); // 4 and 3
        key(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
        // A button's key clicks it as the mouse does, a moment later.
        QTRY_COMPARE(listedIds(w), (QList<qint64>{2, 3, 4}));
        QCOMPARE(total(w), QStringLiteral("合计金额：3 元"));
        QCOMPARE(bin->findChild<QLabel*>("LblCount")->text(), QStringLiteral("共 1 条"));
        // The list follows without reading the bin again: what is left, with its values.
        QCOMPARE(lv->model()->rowCount(), 1);
        QCOMPARE(lv->model()->index(0, 1).data().toString(), QStringLiteral("1"));
        QCOMPARE(lv->model()->index(0, 4).data().toString(), QStringLiteral("1"));
        Msg::answerNext(false);
        key(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().last().text,
                 QStringLiteral("是否清空回收站？清空后其中的 1 条记录不能再从回收站恢复。"));
        QCOMPARE(Msg::recorded().last().byDefault, Msg::Default::No);
        QCOMPARE(bin->findChild<QLabel*>("LblCount")->text(), QStringLiteral("共 1 条"));
        Msg::answerNext(true);
        key(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(bin->findChild<QLabel*>("LblCount")->text(), QStringLiteral("共 0 条"));
        QVERIFY(!bin->findChild<QPushButton*>("CmdRestore")->isEnabled());
        key(bin, Qt::Key_Escape);
        QTRY_VERIFY(!m.dialog<FrmBin>());
        activate(&w);
        // The put-backs are changes: undo sends the last one (3) back to the bin.
        key(journalList(&w), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listedIds(w), (QList<qint64>{2, 4}));
        QCOMPARE(s.changes.bin()->size(), 1);
    }

    // The bin reads the numbers and times of its rows a page at a time and their values a
    // block at a time, as they are shown, from anywhere in the list: every row, at the
    // start, the end and either side of a block's or a page's edge (where entries deleted
    // in the same second meet), shows its own, whichever way the list is gone through.
    void largeBinShowsEachRowsOwnValues() {
        ProgramDir p;
        Stores& s = p.store();
        QVERIFY(s.journal.deleteEntry(s.journal.addEntry(EntryKind::Buy, "0", 1, {})->id));
        // 2100 entries, number n deleted in second n / 2, so the newest deletion is 2100.
        p.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
               "INSERT OR REPLACE INTO tb_bin (id, Ptime, Plx, Pname, Pcon, Pbz, deleted) SELECT "
               "i, '2026-01-01 00:00:00', '卖出', "
               "'物品' || i, i || '.00', '', '2026-02-01 ' || printf('%02d:%02d:%02d', "
               "i / 2 / 3600, i / 2 / 60 % 60, i / 2 % 60) FROM n");
        FrmBin bin(s.session);
        bin.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(bin.reload());
        bin.show();
        auto* lv = bin.findChild<JournalView*>("LvBin");
        QCOMPARE(lv->model()->rowCount(), 2100);
        QCOMPARE(bin.findChild<QLabel*>("LblCount")->text(), QStringLiteral("共 2100 条"));
        const QList<int> rows = {2099, 0, 127, 128, 1023, 1024, 1025, 2047, 2048, 1, 1500};
        for (int pass = 0; pass < 2; ++pass) {
            for (const int row : pass == 0 ? rows : QList<int>(rows.rbegin(), rows.rend())) {
                const int id = 2100 - row;
                const auto cell = [&](int c) {
                    return lv->model()->index(row, c).data().toString();
                };
                QCOMPARE(cell(1), QString::number(id));
                QCOMPARE(cell(4), QStringLiteral("物品%1").arg(id));
                QCOMPARE(cell(5), QStringLiteral("%1.00").arg(id));
            }
            QVERIFY(bin.reload());
        }
        // Down the whole list in order, as a screen reader's review reads it.
        for (int row = 0; row < 2100; ++row)
            QCOMPARE(lv->model()->index(row, 1).data().toString(), QString::number(2100 - row));
        // One put back meanwhile by another program lists with empty values, the rest
        // unharmed.
        QVERIFY(bin.reload());
        QCOMPARE(lv->model()->index(1950, 1).data().toString(), QStringLiteral("150"));
        p.exec("DELETE FROM tb_bin WHERE id = 150");
        QCOMPARE(lv->model()->index(1950, 1).data().toString(), QStringLiteral("150"));
        QCOMPARE(lv->model()->index(1950, 5).data().toString(), QString());
        QCOMPARE(lv->model()->index(1949, 5).data().toString(), QStringLiteral("151.00"));
        QVERIFY(Msg::recorded().isEmpty());
    }

    // The history of the selected entry, from its add to its last edit, opened by Ctrl+H;
    // without a selection the key says so.
    void historyOfTheSelectedEntry() {
        TestClock clock;
        MainWindowFixture m;
        Stores& s = m.p.store();
        const qint64 id = s.journal.addEntry(EntryKind::Buy, QStringLiteral("油"), 500, {})->id;
        clock.advance(60);
        QVERIFY(s.journal.updateEntry(id, QStringLiteral("油"), 650, QStringLiteral("涨价")));
        FrmMain& w = m.main();
        QVERIFY(reloadJournal(w));
        JournalView* list = journalList(&w);
        list->setFocus();
        key(list, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().first().text, QStringLiteral("请选择一条记录！"));
        list->selectRow(0);
        key(list, Qt::Key_H, Qt::ControlModifier);
        auto* h = m.dialog<FrmHistory>();
        QVERIFY(h);
        auto* lv = h->findChild<QTreeWidget*>("LvHistory");
        QCOMPARE(lv->topLevelItemCount(), 2);
        QCOMPARE(lv->columnCount(), 7); // no quantity ever: the columns of before
        QStringList rows;
        for (int i = 0; i < 2; ++i) {
            const QTreeWidgetItem* it = lv->topLevelItem(i);
            rows << QStringList{it->text(0), it->text(1), it->text(5), it->text(6)}.join('|');
        }
        QCOMPARE(rows, (QStringList{"2026-12-13 09:30:00|添加|5.00|",
                                    "2026-12-13 09:31:00|修改|6.50|涨价"}));
        QCOMPARE(lv->currentItem(), lv->topLevelItem(1));
        QCOMPARE(lv->accessibleName(), QStringLiteral("2026-12-13 买入 油 6.50 元 的修改历史"));
        QCOMPARE(
            h->findChild<QLabel*>("Label1")->text(),
            QStringLiteral("2026-12-13 买入 油 6.50 元 的修改历史(&L)（这条记录自己的编号：1）："));
        key(h, Qt::Key_Escape);
        QTRY_VERIFY(!m.dialog<FrmHistory>());
    }

    // An entry that had a quantity shows each version's quantity, unit and price.
    void historyShowsQuantities() {
        TestClock clock;
        MainWindowFixture m;
        Stores& s = m.p.store();
        const qint64 id = s.journal
                              .addEntry(EntryKind::Buy, QStringLiteral("米"), 16000, {},
                                        std::nullopt, {2500, QStringLiteral("袋"), 640000})
                              ->id;
        clock.advance(60);
        QVERIFY(s.journal.updateEntry(id, QStringLiteral("米"), 19200, {}, std::nullopt,
                                      Measure::Line{3000, QStringLiteral("袋"), 640000}));
        QTreeWidget* lv = historyOfFirstRow(m);
        QVERIFY(lv);
        QCOMPARE(lv->columnCount(), 10);
        QCOMPARE(lv->headerItem()->text(7), QStringLiteral("数量"));
        QStringList rows;
        for (int i = 0; i < 2; ++i) {
            const QTreeWidgetItem* it = lv->topLevelItem(i);
            rows << QStringList{it->text(5), it->text(7), it->text(8), it->text(9)}.join('|');
        }
        QCOMPARE(rows, (QStringList{"160.00|2.5|袋|64.00", "192.00|3|袋|64.00"}));
    }

    // An entry on credit shows its counterparty, the credit and what was paid in each
    // version: a payment is a version of its own.
    void historyShowsCreditAndPayments() {
        TestClock clock;
        MainWindowFixture m;
        Stores& s = m.p.store();
        const qint64 id = s.journal
                              .addEntry(EntryKind::Sell, QStringLiteral("米"), 5000, {},
                                        std::nullopt, {}, {QStringLiteral("王记"), true})
                              ->id;
        clock.advance(60);
        QVERIFY(s.journal.pay(id, 2000));
        QTreeWidget* lv = historyOfFirstRow(m);
        QVERIFY(lv);
        QCOMPARE(lv->columnCount(), 10);
        QCOMPARE(lv->headerItem()->text(7), QStringLiteral("往来单位"));
        QStringList rows;
        for (int i = 0; i < lv->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = lv->topLevelItem(i);
            rows << QStringList{it->text(1), it->text(7), it->text(8), it->text(9)}.join('|');
        }
        QCOMPARE(rows, (QStringList{"添加|王记|是|", "付款|王记|是|20.00"}));
    }

    // The settings window's data page shows the log's size and clears what is older than
    // the chosen day after a question; No keeps everything.
    void settingsShowAndClearTheLog() {
        TestClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        MainWindowFixture m;
        Stores& s = m.p.store();
        const qint64 id = s.journal.addEntry(EntryKind::Buy, QStringLiteral("油"), 500, {})->id;
        clock.advance(86400 * 30);
        QVERIFY(s.journal.deleteEntry(id));
        m.main().cmdSet();
        auto* set = m.dialog<FrmSet>();
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(2);
        auto* size = set->findChild<QLabel*>("LblLog");
        QVERIFY(size->isVisible());
        QVERIFY2(size->text().startsWith(QStringLiteral("修改记录 2 条，")),
                 qPrintable(size->text()));
        QVERIFY(size->text().endsWith(QStringLiteral("，最早 2026-03-01；\n回收站中 1 条")));
        set->findChild<DatePicker*>("DtLog")->setDate(QDate(2026, 3, 31));
        auto* clear = set->findChild<QPushButton*>("CmdClearLog");
        Msg::answerNext(false);
        clear->click();
        QCOMPARE(s.changes.size()->changes, 2);
        Msg::answerNext(true);
        clear->click();
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("已清除 1 条修改记录。"));
        QCOMPARE(s.changes.size()->changes, 1);
        QVERIFY(size->text().startsWith(QStringLiteral("修改记录 1 条，")));
        QVERIFY(size->text().contains(QStringLiteral("，最早 2026-03-31；")));
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
