/*
 * Drives the main window through child widgets found by object name, over a journal file held by a
 * new ProgramDir, and compares what the list, total, status bar and menu show. The constructor
 * does the first reading, so rows are written before the window is built; rows written later need
 * a reload or a recount. Commands started by keys and clicks are counted with a spy on
 * commandStarted, whose first argument names the command. Messages are recorded, so how many were
 * told is part of the checks. Where the window answers in a later turn of the event loop, QTRY
 * macros wait for it.
 */
#include "BusyWork.h"
#include "Clock.h"
#include "Driver.h"
#include "Fixture.h"
#include "FrmFind.h"
#include "FrmMain.h"
#include "JournalKeeper.h"
#include "JournalModel.h"
#include "Msg.h"
#include "TestClock.h"
#include "frmAbout.h"

#include "JournalView.h"
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QStatusBar>
#include <QtTest>

namespace {
// Reads the display text. A null value and an empty string both come back as an empty QString, so
// this cannot tell a Null column from an empty one.
QString cell(const FrmMain& w, int row, int col) {
    return journalRows(&w)->index(row, col).data().toString();
}
// Returns the caption, number and unit together, as in 合计金额：25 元. The bare caption means that no
// total is known, which differs from a total of 0.
QString totalText(const FrmMain& w) {
    return w.findChild<QLabel*>("StaBar_2")->text();
}
} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot ending in _data
// is no test itself: it supplies the rows for the slot of the same name.
class TestFrmMain : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The tests compare absolute message counts,
    // so what an earlier test recorded must be gone by then.
    void init() { Msg::startRecording(); }

    void newFileShowsAnEmptyListAndZeroTotal() {
        ProgramDir p;
        FrmMain w(p.store());
        QCOMPARE(w.windowTitle(), QStringLiteral("Quillory"));
        QCOMPARE(journalRows(&w)->rowCount(), 0);
        // An empty journal that was read has a total of 0; the caption alone is kept for a journal
        // that could not be read.
        QCOMPARE(totalText(w), QStringLiteral("合计金额：0 元"));
        QCOMPARE(w.findChild<QLabel*>("StaBar_2")->toolTip(), QStringLiteral("合计金额："));
        const QStringList headers = {"买卖编号", "买卖时间", "买入/卖出",
                                     "物品名称", "买卖金额", "备注信息"};
        // The order matters to the tests below, which address cells by column number: 0 is the
        // running number, 4 the amount.
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(journalRows(&w)->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                     headers[c]);
        // Looked up as buttons, so another kind of widget under the same name fails too. The next
        // loop asks just for a QObject, as its names belong to objects of different classes.
        for (const char* name : {"CmdBuy", "CmdSell", "CmdFind", "CmdSet"})
            QVERIFY2(w.findChild<QPushButton*>(name), name);
        for (const char* name :
             {"Frame1", "Picture1_0", "Picture1_3", "Line1_0", "Line1_5", "Shp", "ImgAbout", "Lv",
              "StaBar", "StaBar_1", "StaBar_3", "TmrSys", "Mnumain"})
            QVERIFY2(w.findChild<QObject*>(name), name);
        QVERIFY(Msg::recorded().isEmpty());
    }

    void listShowsEveryEntryNumberedWithNullsEmpty() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-03-01 08:00:00"), kBuy, QStringLiteral("苹果"),
                 QStringLiteral("0.50"), QStringLiteral("早市"));
        // Everything but the time is Null here. This row and the one with a text for an amount are
        // the two that the message below counts.
        p.addRaw(QStringLiteral("2026-03-01 09:00:00"), std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt);
        p.addRaw(QStringLiteral("2026-03-02 10:00:00"), kSell, QStringLiteral("梨"),
                 QStringLiteral("不是数字"), QString());
        p.addRaw(QStringLiteral("2026-03-03 11:00:00"), kSell, QStringLiteral("梨"),
                 QStringLiteral("0.50"), QString());
        p.addRaw(QStringLiteral("2026-03-04 12:00:00"), kSell, QStringLiteral("梨"),
                 QStringLiteral("0.50"), QString());
        FrmMain w(p.store());
        QCOMPARE(journalRows(&w)->rowCount(), 5);
        const QStringList first = {"1", "2026-03-01 08:00:00", "买入", "苹果", "0.50", "早市"};
        for (int c = 0; c < first.size(); ++c)
            QCOMPARE(cell(w, 0, c), first[c]);
        // The first column counts from 1, so index 1 shows 2 and index 4 shows 5.
        QCOMPARE(cell(w, 1, 0), QStringLiteral("2"));
        // Starts at column 2 because the number and the time are filled in even for this row.
        for (int c = 2; c < 6; ++c)
            QCOMPARE(cell(w, 1, c), QString());
        // Shown as stored, and marked: it counts as 0. The Null amount stays empty.
        QCOMPARE(cell(w, 2, 4), QStringLiteral("不是数字（非数字）"));
        QCOMPARE(cell(w, 4, 0), QStringLiteral("5"));
        // 0.50 three times is 1.5: the sum is exact, not rounded after every row.
        QCOMPARE(totalText(w), QStringLiteral("合计金额：1.5 元"));
        // The two that count as 0 are told once, at the reading, not at every change.
        QCOMPARE(Msg::recorded().size(), 1);
        // Compares just the opening of the message, so the wording that follows the count may
        // change freely.
        QVERIFY2(Msg::recorded().first().text.startsWith(
                     QStringLiteral("有 2 条记录的金额不是数字或是空的")),
                 qPrintable(Msg::recorded().first().text));
        // The same two bad amounts are read again, yet the count of messages stays at 1.
        QVERIFY(reloadJournal(w));
        QCOMPARE(Msg::recorded().size(), 1);
    }

    // Tells the two refreshes apart: recountTotal renews the sum and leaves the rows alone,
    // reloadJournal renews the rows as well.
    void reloadAndRecountFollowTheFile() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-03-01 08:00:00"), kBuy, QStringLiteral("12.50"));
        FrmMain w(p.store());
        // With the session closed, the row added next is known to the window only through what a
        // later call reads from the file.
        p.store().session.close();
        p.addRaw(QStringLiteral("2026-03-01 08:00:01"), kBuy, QStringLiteral("12.50"));
        QVERIFY(recountTotal(w));
        // 12.50 + 12.50 = 25, although the list still shows the one row it had read before.
        QCOMPARE(totalText(w), QStringLiteral("合计金额：25 元"));
        QCOMPARE(journalRows(&w)->rowCount(), 1);
        QVERIFY(reloadJournal(w));
        QCOMPARE(journalRows(&w)->rowCount(), 2);
    }

    void failedLoadEmptiesTheListAndTheNextAddReadsAgain() {
        ProgramDir p;
        p.exec("INSERT INTO tb_buy VALUES ('苹果')");
        p.addRaw(QStringLiteral("2026-03-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        FrmMain w(p.store());
        // Closed before the file is damaged, so that the next reading has to open it again and
        // meets the damage.
        p.store().session.close();
        QFile f(p.dataPath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Kept to restore the file below byte for byte.
        const QByteArray good = f.readAll();
        // readAll left the position at the end; without going back, the x bytes would be appended
        // and the start of the file would stay intact.
        f.seek(0);
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(!reloadJournal(w));
        // The window was built from a good file without a message, so this one comes from the
        // failed reload.
        QCOMPARE(Msg::recorded().size(), 1);
        QVERIFY(Msg::recorded().first().text.contains(p.dataPath()));
        // No rows of a file that is gone, and no total of them.
        QCOMPARE(journalRows(&w)->rowCount(), 0);
        QCOMPARE(totalText(w), QStringLiteral("合计金额："));

        // Once the file is readable again, the next add shows the whole journal.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Opening with WriteOnly has emptied the file, so the saved bytes restore it whole, with
        // nothing left of the damaged content.
        f.write(good);
        f.close();
        w.cmdBuy();
        QTRY_VERIFY(w.findChild<QDialog*>("FrmInOut"));
        auto* dialog = w.findChild<QDialog*>("FrmInOut");
        dialog->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("5"));
        Driver::click(dialog, "CmdAdd");
        // One old row and the new one. Had the add merely appended to the emptied list, there
        // would be 1 row here.
        QCOMPARE(journalRows(&w)->rowCount(), 2);
        // 1.00 from the restored file + 5 from the dialog = 6.
        QCOMPARE(totalText(w), QStringLiteral("合计金额：6 元"));
    }

    // Follows a journal read in parts: the first rows are there when the constructor returns, the
    // rest arrives while the event loop runs, and a query asked for in between is put off until
    // the end.
    void aLongJournalShowsAtOnceAndAQueryWaitsForIt() {
        ProgramDir p;
        // The SQL below writes 12000 rows as a literal, so the final comparison holds only while
        // kFirstRows is 4000. Whoever changes that constant must change the literal too.
        const int entries = int(JournalKeeper::kFirstRows) * 3;
        p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
               "SELECT '2025-01-01 08:00:00', '卖出', '苹果', '0.01', '' FROM n");
        FrmMain w(p.store());
        w.show();
        QCOMPARE(journalRows(&w)->rowCount(), int(JournalKeeper::kFirstRows));
        // A sum of the first part would look like a final figure, so a text stands in its place
        // until the reading ends.
        QCOMPARE(totalText(w), QStringLiteral("合计金额：正在统计…"));
        // Keys are answered meanwhile; the query waits for the whole journal, and says so.
        journalList(&w)->setFocus();
        QTest::keyClick(journalList(&w), Qt::Key_Down);
        QVERIFY(journalList(&w)->currentIndex().isValid());
        // Work that holds the data file on a worker thread is left alone by the reading.
        bool working = true;
        // Counts batches of rows that arrive while the flag is up. The slot stays connected
        // afterwards, but adds 0 once the flag is down.
        int readWhileWorking = 0;
        connect(journalRows(&w), &QAbstractItemModel::rowsInserted, &w,
                [&] { readWhileWorking += working ? 1 : 0; });
        // The flag is lowered on the next line, so the check relies on this call coming back after
        // the 300 ms of work, not at once.
        BusyWork::runInWorker(&w, QStringLiteral("备份"), [] { QThread::msleep(300); });
        working = false;
        QCOMPARE(readWhileWorking, 0);
        w.cmdFind(); // as the key F does, before the next turn of the reading
        // The command was accepted but its window must not open yet, since a query now would see
        // part of the journal.
        QVERIFY(!w.findChild<FrmFind*>());
        // The number of rows and the percentage depend on how far the reading got, so the fixed
        // start and end of the text are checked separately.
        QVERIFY2(w.findChild<QLabel*>("StaBar_1")
                     ->text()
                     .startsWith(QStringLiteral("正在读取账目（已读 ")),
                 qPrintable(w.findChild<QLabel*>("StaBar_1")->text()));
        QVERIFY(w.findChild<QLabel*>("StaBar_1")
                    ->text()
                    .endsWith(QStringLiteral("%），读完后打开查询窗口。")));
        // Longer than the usual QTRY limit of 5 seconds, as two thirds of the rows are still to be
        // read in turns of the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<FrmFind*>(), 10000);
        QCOMPARE(journalRows(&w)->rowCount(), entries);
        // 12000 × 0.01 = 120. These are all sales, and the total adds them as positive amounts,
        // just as it adds purchases.
        QCOMPARE(totalText(w), QStringLiteral("合计金额：120 元"));
        QCOMPARE(w.findChild<QLabel*>("StaBar_1")->text(), QString());
        QVERIFY(Msg::recorded().isEmpty());
    }

    // One amount is 99,999,999,999,999,900 cents, about 1.0e17, and a signed 64-bit number ends
    // near 9.22e18. So 92 rows still fit and the 93rd goes over; 100 rows leave no doubt.
    void overflowingTotalStillListsEveryRow() {
        ProgramDir p;
        // A hundred of the largest amounts a file may hold add up beyond 64-bit cents.
        p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
               "SELECT '2026-03-01 08:00:00', '买入', '', '999999999999999.00', '' FROM n");
        FrmMain w(p.store());
        // The overflow concerns the sum alone: the rows are still listed, and the total says that
        // it is out of range instead of showing a wrapped number.
        QCOMPARE(journalRows(&w)->rowCount(), 100);
        QCOMPARE(totalText(w), QStringLiteral("合计金额：超出范围"));
        QCOMPARE(Msg::recorded().size(), 1);
        QVERIFY(Msg::recorded().first().text.contains(QStringLiteral("合计金额超出范围")));
    }

    // Crosses 4 keys with 4 sets of modifiers, 16 rows in all.
    void shortcutKeysWhateverTheModifiers_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("command");
        const int mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                            Qt::AltModifier | Qt::ShiftModifier};
        const std::pair<int, const char*> keys[] = {{Qt::Key_A, "CmdBuy"},
                                                    {Qt::Key_E, "CmdSell"},
                                                    {Qt::Key_F, "CmdFind"},
                                                    {Qt::Key_S, "CmdSet"}};
        // The modifiers go into the row name in hexadecimal, so the plain key A is reported as
        // CmdBuy/0.
        for (auto [key, command] : keys)
            for (int m : mods)
                QTest::addRow("%s/%x", command, m) << key << m << QString::fromLatin1(command);
    }
    void shortcutKeysWhateverTheModifiers() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, command);
        ProgramDir p;
        FrmMain w(p.store());
        w.show();
        // Watches the signal rather than the dialogs, so the test does not depend on what each
        // command opens.
        QSignalSpy started(&w, &FrmMain::commandStarted);
        // Wherever the focus is, the window sees the key first, and sees it once.
        for (const char* target : {"Lv", "CmdSet"}) {
            auto* focus = w.findChild<QWidget*>(target);
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // Lets the command finish opening its dialog, which is then closed: a modal one left
            // open would keep the second target from getting its key.
            QCoreApplication::processEvents();
            for (QDialog* d : w.findChildren<QDialog*>())
                d->close();
        }
        // One start for each of the two targets. A key handled both by the focused widget and by
        // the window would give more.
        QCOMPARE(started.count(), 2);
        QCOMPARE(started.at(0).at(0).toString(), command);
        QCOMPARE(started.at(1).at(0).toString(), command);
    }

    // Down and Return are keys a list handles itself; on this empty journal they have no entry to
    // act on.
    void otherKeysStartNothing() {
        ProgramDir p;
        FrmMain w(p.store());
        w.show();
        QSignalSpy started(&w, &FrmMain::commandStarted);
        for (Qt::Key k : {Qt::Key_B, Qt::Key_Z, Qt::Key_Down, Qt::Key_Return, Qt::Key_1})
            QTest::keyClick(journalList(&w), k);
        // Gives a command that was put off to a later turn the chance to show up before the count
        // is taken.
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 0);
    }

    void rightClickAnywhereOnTheListPopsUpTheMenu() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-03-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        FrmMain w(p.store());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* menu = w.findChild<QMenu*>("Mnumain");
        // What the menu shows: the command of what is owed only when credit is recorded.
        QList<QAction*> items = menu->actions();
        // Hidden actions stay in the menu's list, so they are dropped before the positions are
        // compared.
        items.removeIf([](const QAction* a) { return !a->isVisible(); });
        // 7 commands and 4 separators.
        QCOMPARE(items.size(), 11);
        // The list's own keys beside the commands they give, where a menu shows a key.
        QCOMPARE(items[0]->text(), QStringLiteral("修改数据(&A)\tEnter"));
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[2]->text(), QStringLiteral("删除数据(&D)\tDelete"));
        QVERIFY(items[3]->isSeparator());
        QCOMPARE(items[4]->text(), QStringLiteral("撤销(&U)"));
        QCOMPARE(items[5]->text(), QStringLiteral("重做(&R)"));
        QVERIFY(items[6]->isSeparator());
        QCOMPARE(items[7]->text(), QStringLiteral("查看修改历史(&H)"));
        // A real shortcut of the action. The keys after a tab in the other texts are merely
        // displayed in the shortcut column.
        QCOMPARE(items[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
        QCOMPARE(items[8]->text(), QStringLiteral("回收站(&B)"));
        QVERIFY(items[9]->isSeparator());
        QCOMPARE(items[10]->text(), QStringLiteral("使用说明(&G)\tG"));
        // An item view receives its mouse events on the viewport, and visualRect gives viewport
        // coordinates as well.
        QWidget* viewport = journalList(&w)->viewport();
        // Below the last row, where no entry lies.
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(20, viewport->height() - 5));
        QTRY_VERIFY(menu->isVisible());
        // An open popup grabs the mouse, so it must go before the double click below.
        menu->hide();
        QSignalSpy started(&w, &FrmMain::commandStarted);
        QTest::mouseDClick(viewport, Qt::LeftButton, {},
                           journalList(&w)->visualRect(journalRows(&w)->index(0, 1)).center());
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("MnuXg"));
    }

    void layoutFollowsTheWindowDownToATinySize() {
        ProgramDir p;
        FrmMain w(p.store());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* frame = w.findChild<QWidget*>("Frame1");
        auto* staBar = w.findChild<QStatusBar*>("StaBar");
        auto* img = w.findChild<QWidget*>("ImgAbout");
        w.resize(1000, 700);
        // The list keeps 3 pixels free on each side: 1000 - 6 = 994.
        QTRY_COMPARE(journalList(&w)->width(), 1000 - 2 * 3);
        QCOMPARE(frame->width(), journalList(&w)->width());
        QVERIFY(journalList(&w)->geometry().bottom() < staBar->geometry().top());
        QVERIFY(journalList(&w)->geometry().top() > frame->geometry().bottom());
        // QRect::bottom() is y + height - 1, hence the - 1 for a bar that ends at the window's
        // last pixel row.
        QCOMPARE(staBar->geometry().bottom(), w.height() - 1);
        QCOMPARE(img->x(), frame->width() - img->width() - 40);
        const int lastHeight = journalList(&w)->height();
        w.resize(120, 60); // the list's height would be negative: it keeps its last one
        QTRY_COMPARE(w.width(), 120);
        // The height stays as it was while the width goes on following the window.
        QCOMPARE(journalList(&w)->height(), lastHeight);
        QCOMPARE(journalList(&w)->width(), 120 - 6);
        QCOMPARE(staBar->geometry().bottom(), w.height() - 1);
        // Growing again shows that the kept height was temporary: the list must once more end
        // above the status bar.
        w.resize(900, 600);
        QTRY_COMPARE(journalList(&w)->width(), 900 - 6);
        QVERIFY(journalList(&w)->geometry().bottom() < staBar->geometry().top());
    }

    // The status bar's panels sit side by side within the bar and clear of its size grip,
    // at every width and with a long text in the first panel.
    void statusBarPanelsNeverOverlap() {
        ProgramDir p;
        FrmMain w(p.store());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* bar = w.findChild<QStatusBar*>("StaBar");
        QWidget* grip = bar->findChild<QSizeGrip*>();
        QVERIFY(grip);
        // The third label shares its panel with an icon, so the panel to measure is the label's
        // parent.
        const QWidget* panels[] = {w.findChild<QLabel*>("StaBar_1"),
                                   w.findChild<QLabel*>("StaBar_2"),
                                   w.findChild<QLabel*>("StaBar_3")->parentWidget()};
        for (const int width : {1400, 920, 700, 500}) {
            for (const bool said : {false, true}) {
                auto* first = w.findChild<QLabel*>("StaBar_1");
                first->setText(
                    said ? QStringLiteral("已撤销：删除 买入 一种名字很长的物品 12345.67 元")
                         : QString());
                w.resize(width, 600);
                QCoreApplication::processEvents();
                QTRY_COMPARE(bar->width(), width);
                // Names the failing combination, for example width 500, text 1 for the long text.
                const QString where = QStringLiteral("width %1, text %2").arg(width).arg(said);
                for (int i = 0; i < 3; ++i) {
                    QVERIFY2(panels[i]->isVisible() && panels[i]->width() > 0, qPrintable(where));
                    // right() is the last pixel inside a panel, so one ending at 199 and the next
                    // starting at 200 pass: they touch without sharing a pixel.
                    if (i > 0)
                        QVERIFY2(panels[i - 1]->geometry().right() < panels[i]->x(),
                                 qPrintable(where));
                }
                QVERIFY2(panels[2]->geometry().right() < grip->x(), qPrintable(where));
            }
        }
    }

    void hoverFrameOfTheAboutIcon() {
        ProgramDir p;
        FrmMain w(p.store());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* img = w.findChild<QWidget*>("ImgAbout");
        auto* shp = w.findChild<QWidget*>("Shp");
        auto* frame = w.findChild<QWidget*>("Frame1");
        QVERIFY(!shp->isVisible());
        // The event is sent straight to the icon, so the result does not depend on where the real
        // pointer is.
        QMouseEvent overIcon(QEvent::MouseMove, QPointF(5, 5), img->mapToGlobal(QPointF(5, 5)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(img, &overIcon);
        QVERIFY(shp->isVisible());
        // Shifted by 1 and larger by 1: an icon at (100, 10) of 32 × 32 would get a frame at (101,
        // 11) of 33 × 33.
        QCOMPARE(shp->geometry(),
                 QRect(img->x() + 1, img->y() + 1, img->width() + 1, img->height() + 1));
        // The frame goes away when the bar beneath the icon gets a move, not through a leave event
        // of the icon.
        QMouseEvent overBar(QEvent::MouseMove, QPointF(900, 5), frame->mapToGlobal(QPointF(900, 5)),
                            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &overBar);
        QVERIFY(!shp->isVisible());
        QSignalSpy started(&w, &FrmMain::commandStarted);
        QTest::mouseClick(img, Qt::LeftButton);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("ImgAbout"));
        QVERIFY(w.findChild<frmAbout*>());
        // The click has already returned, so the dialog is modal without holding up its caller in
        // a loop of its own.
        QVERIFY(w.findChild<frmAbout*>()->isModal());
    }

    void clockTicksEverySecond() {
        ProgramDir p;
        // Set before the window is built, so that its first tick already reads this time. One
        // second before the new year, a single step changes every part of the date.
        TestClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
        FrmMain w(p.store());
        auto* shown = w.findChild<QLabel*>("StaBar_3");
        QCOMPARE(shown->text(), QString()); // only the icon until the first tick
        // 2500 ms leaves room for two ticks of one second, so a late first tick does not fail the
        // test.
        QTRY_COMPARE_WITH_TIMEOUT(shown->text(), QStringLiteral("2026-12-31 23:59:59"), 2500);
        clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(shown->text(), QStringLiteral("2027-01-01 00:00:00"), 2500);
    }
};

// The class with Q_OBJECT lives in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
