#include "Clock.h"
#include "DatePicker.h"
#include "Driver.h"
#include "Files.h"
#include "Fixture.h"
#include "FrmEdit.h"
#include "FrmInOut.h"
#include "FrmMain.h"
#include "FrmSet.h"
#include "JournalModel.h"
#include "Msg.h"
#include "TestClock.h"

#include "JournalView.h"
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Adds shortcuts for the window under test. The inherited constructors take SQL that fills the
// file, mostly the item names that the dialogs offer.
struct MainFixture : MainWindowFixture {
    using MainWindowFixture::MainWindowFixture;
    // Clicks the real button of the main window and returns the dialog found afterwards, which may
    // be null. With no item names of that kind the click also raises a question, so such a test
    // sets the answer first.
    FrmInOut* openNew(bool buy) {
        QTest::mouseClick(main().findChild<QPushButton*>(buy ? "CmdBuy" : "CmdSell"),
                          Qt::LeftButton);
        return dialog<FrmInOut>();
    }
    // Makes the row the current one, which is what edit and delete work on.
    void select(int row) {
        journalList(&main())->setCurrentIndex(journalRows(&main())->index(row, 0));
    }
    // The text as shown. Columns are 0 the running number, 1 time, 2 kind, 3 item, 4 amount, 5
    // remark.
    QString cell(int row, int col) {
        return journalRows(&main())->index(row, col).data().toString();
    }
    QString total() { return main().findChild<QLabel*>("StaBar_2")->text(); }
};

// Fills in amount and remark and clicks add; item and date stay as the dialog has them. setText()
// goes past the key filter of the amount box, so a test can hand in amounts that could not be
// typed. After a plain add the dialog closes, so d may not be used any further.
void addVia(FrmInOut* d, const QString& amount, const QString& remark = QString()) {
    d->findChild<QLineEdit*>("TxtM")->setText(amount);
    d->findChild<QTextEdit*>("Txtbz")->setPlainText(remark);
    Driver::click(d, "CmdAdd");
}

// A key as the real program gets it: the suggestion list, while it is open, takes the keys.
void press(FrmInOut* d, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
           const QString& text = QString()) {
    // Looks up the receiver before the press and sends the release to the same widget, even if the
    // press closed the list. The events are delivered at once, so their effect can be checked on
    // the next line.
    QWidget* to =
        QApplication::activePopupWidget() ? QApplication::activePopupWidget() : d->focusWidget();
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &up);
}
// Works out the key code from the character, '7' to Key_0 + 7 and 'm' to Key_A + 12, and sends the
// character itself as text, so capitals stay capitals. Meant for digits, the point and plain Latin
// letters; anything else would give a wrong code. Each letter looks for its receiver anew, as the
// first one may open the list.
void type(FrmInOut* d, const QString& text) {
    for (QChar c : text)
        press(d,
              c.isDigit() ? Qt::Key_0 + c.digitValue()
              : c == u'.' ? Qt::Key_Period
                          : Qt::Key_A + (c.toLower().unicode() - 'a'),
              Qt::NoModifier, QString(c));
}
// The names offered at the moment, top to bottom, or an empty list when no popup is open.
QStringList suggested() {
    auto* list = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
    QStringList names;
    if (!list)
        return names;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        names << list->model()->index(r, 0).data().toString();
    return names;
}

} // namespace

class TestEntries : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row. The counts of recorded messages in
    // the tests start from here.
    void init() { Msg::startRecording(); }

    // With the data file gone, the dialogs warn while they start. A screen reader can still
    // press their buttons behind the modal box; nothing may happen then.
    void noActionWhileTheStartUpWarningIsOpen_data() {
        // The command opens either the new-entry or the edit dialog. Both read the file while they
        // start, so both warn when it is gone.
        QTest::addColumn<QString>("command");
        QTest::newRow("new entry") << "CmdBuy";
        QTest::newRow("edit") << "MnuXg";
    }
    // Opens the dialog with the file moved away and, while its warning is up, presses its buttons
    // from a chain of timers. At the end the file has to hold the one entry it began with.
    void noActionWhileTheStartUpWarningIsOpen() {
        QFETCH(QString, command);
        MainFixture f;
        // The entry is loaded and selected while the file is still there, as an edit needs a
        // current row. The session is closed after that, so the dialog has to open the file again
        // and fails.
        f.p.addRaw(QStringLiteral("2026-01-01 00:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(reloadJournal(f.main()));
        f.select(0);
        f.p.store().session.close();
        QVERIFY(QFile::rename(f.p.dataPath(), f.p.dataPath() + ".away"));
        // This test needs real boxes: each runs an event loop of its own, in which the timers
        // below fire while the dialog is still starting.
        Msg::stopRecording();
        // At the first box: 添加, a moment later 取消 (a press is an animated click that
        // lands 0.1 s later), then the box is closed. Later boxes are closed at once.
        int boxes = 0;
        bool starting = true;
        QObject timers; // no timer outlives the test
        // Presses the named button in each dialog of the window through the accessibility
        // interface. A modal box blocks the mouse and the keyboard for the windows behind it, but
        // not this way in.
        const auto press = [&](const char* name) {
            for (QDialog* d : f.main().findChildren<QDialog*>())
                if (auto* b = d->findChild<QPushButton*>(QString::fromLatin1(name)))
                    QAccessible::queryAccessibleInterface(b)->actionInterface()->doAction(
                        QAccessibleActionInterface::pressAction());
        };
        // A std::function and not auto, because the body has to name itself to be scheduled again.
        std::function<void()> pressBehindTheBox = [&] {
            if (!starting)
                return;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No box yet: look again in 10 ms. The chain ends once starting is false.
            if (!box) {
                QTimer::singleShot(10, &timers, pressBehindTheBox);
                return;
            }
            // Counts the boxes. The first gets the whole sequence below; a later one is just
            // accepted, so that the dialog can finish starting and the command returns.
            if (++boxes > 1) {
                box->accept();
                QTimer::singleShot(10, &timers, pressBehindTheBox);
                return;
            }
            press(command == QLatin1String("CmdBuy") ? "CmdAdd" : "CmdSave");
            // 300 ms is well beyond the 0.1 s of the animated click, so each press has landed
            // before the next step. The box is captured by value: the pointer is a local of the
            // function, which has returned by the time the timer fires.
            QTimer::singleShot(300, &timers, [&, box] {
                press("CmdExit");
                QTimer::singleShot(300, &timers, [&, box] {
                    box->accept();
                    QTimer::singleShot(10, &timers, pressBehindTheBox);
                });
            });
        };
        // Has to be scheduled before the command: that call does not return until its boxes are
        // closed, and just these timers close them.
        QTimer::singleShot(0, &timers, pressBehindTheBox);
        if (command == QLatin1String("CmdBuy"))
            f.main().cmdBuy();
        else
            f.main().cmdEdit();
        starting = false;
        // Carries out the deletes that closing left pending, so that the dialogs are gone before
        // the file is put back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Without a box the buttons would not have been tried and the count below would prove
        // nothing.
        QVERIFY(boxes >= 1);
        Msg::startRecording();
        QVERIFY(QFile::rename(f.p.dataPath() + ".away", f.p.dataPath()));
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy"), QStringList{"1"});
    }

    // Labels and names for each kind. The fixture fills both name tables, so a dialog that read
    // the wrong one would show the other fruit.
    void newEntryDialogForEachKind_data() {
        QTest::addColumn<bool>("buy");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("buy") << true
                             << QStringList{"买入物品日期：", "买入物品名称：", "买入花费金额："}
                             << QStringList{"苹果", "梨"};
        QTest::newRow("sell") << false
                              << QStringList{"卖出物品日期：", "卖出物品名称：", "卖出物品金额："}
                              << QStringList{"香蕉"};
    }
    // A new dialog starts with the first name picked, the amount 0, no remark, the date of the
    // test clock and the continue option off.
    void newEntryDialogForEachKind() {
        QFETCH(bool, buy);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, names);
        TestClock clock;
        // Names are expected in the order in which they were put into the table.
        MainFixture f(
            "INSERT INTO tb_buy VALUES ('苹果'), ('梨'); INSERT INTO tb_sell VALUES ('香蕉');");
        FrmInOut* d = f.openNew(buy);
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QVERIFY(d->isModal());
        QCOMPARE(d->windowTitle(), QStringLiteral("添加买卖..."));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(d->findChild<QLabel*>(QStringLiteral("Label1_%1").arg(i))->text(), labels[i]);
        auto* cmb = d->findChild<QComboBox*>("CmbLx");
        QCOMPARE(cmb->count(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(cmb->itemText(i), names[i]);
        QCOMPARE(cmb->currentIndex(), 0);
        QCOMPARE(d->findChild<QLineEdit*>("TxtM")->text(), QStringLiteral("0"));
        QCOMPARE(d->findChild<QTextEdit*>("Txtbz")->toPlainText(), QString());
        QCOMPARE(d->findChild<QDateEdit*>("DtDate")->date(), clock.now.date());
        QVERIFY(!d->findChild<QCheckBox*>("ChkAdd")->isChecked());
    }

    // Shift+E in the journal list opens the dialog for a sale. The wait of QTRY_VERIFY allows for
    // a dialog that opens from the event loop instead of within the key press.
    void keysOpenTheNewEntryDialog() {
        MainFixture f;
        journalList(&f.main())->setFocus();
        QTest::keyClick(journalList(&f.main()), Qt::Key_E, Qt::ShiftModifier);
        QTRY_VERIFY(f.dialog<FrmInOut>());
        FrmInOut* d = f.dialog<FrmInOut>();
        QVERIFY(d->kind() == EntryKind::Sell);
    }

    // The amount box takes what an amount or a sum is made of; letters, Enter and the
    // rest type nothing.
    void amountBoxTakesDigitsPointSignsAndBackspaceOnly() {
        MainFixture f;
        FrmInOut* d = f.openNew(true);
        auto* txt = d->findChild<QLineEdit*>("TxtM");
        txt->clear();
        // Typed key by key, as an input method delivers characters beyond ASCII.
        for (const QChar c : QStringLiteral("1a2-b.x5 +e×÷＊%=")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(txt, &press);
        }
        QCOMPARE(txt->text(), QStringLiteral("12-.×5 +×÷＊")); // x is times
        txt->clear();
        QTest::keyClicks(txt, QStringLiteral("1a2b.5e"));
        QCOMPARE(txt->text(), QStringLiteral("12.5"));
        QTest::keyClick(txt, Qt::Key_Backspace);
        QCOMPARE(txt->text(), QStringLiteral("12."));
        QTest::keyClick(txt, Qt::Key_Return); // refused: adds nothing
        QTest::keyClick(txt, Qt::Key_Enter);
        QTest::keyClick(txt, Qt::Key_Escape); // no cancel button: Esc closes nothing
        QCOMPARE(txt->text(), QStringLiteral("12."));
        QTest::keyClick(txt, Qt::Key_A, Qt::ControlModifier); // shortcuts still work
        QCOMPARE(txt->selectedText(), QStringLiteral("12."));
        txt->setFocus();
        QTest::keyClick(txt, Qt::Key_Tab); // and Tab moves on to the remark
        QCOMPARE(d->focusWidget(), d->findChild<QTextEdit*>("Txtbz"));
        QCOMPARE(journalRows(&f.main())->rowCount(), 0);
        QVERIFY(d->isVisible());
    }

    // Amounts are stored with two decimals and a half cent goes up: 12.345 becomes 12.35 and 0.005
    // becomes 0.01. The total begins at 1.00 from two entries of 0.50 and is shown without
    // trailing zeros, so 1 + 12.50 reads 13.5 and 1 + 0 reads 1.
    void addStoresListsAndCarriesTheTotal_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("total");
        QTest::newRow("12.5") << "12.5"
                              << "12.50"
                              << "合计金额：13.5 元";
        QTest::newRow("12.345") << "12.345"
                                << "12.35"
                                << "合计金额：13.35 元";
        QTest::newRow("0.005") << "0.005"
                               << "0.01"
                               << "合计金额：1.01 元";
        QTest::newRow("0") << "0"
                           << "0.00"
                           << "合计金额：1 元";
    }
    // Adds one entry and checks it in three places: in the list, in the file, and in the list
    // again after a reload. The first two rows exist already, so the new one is number 3 in list
    // row 2.
    void addStoresListsAndCarriesTheTotal() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, total);
        TestClock clock;
        MainFixture f("INSERT INTO tb_buy VALUES ('苹果')");
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kSell, QStringLiteral("0.50"));
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kSell, QStringLiteral("0.50"));
        FrmInOut* d = f.openNew(true);
        // Yesterday's receipt entered today: the picked day at the time of day of the add.
        d->findChild<QDateEdit*>("DtDate")->setDate(QDate(2026, 12, 12));
        // Turns null when the dialog is deleted. That happens from the event loop, so the test
        // waits for it and leaves d alone from then on.
        QPointer<FrmInOut> alive(d);
        // Blanks at both ends of the remark have to go, the wide blank U+3000 and the tab
        // included; just 早市 is stored.
        addVia(d, typed, QStringLiteral("\u3000 早市 \t"));
        QTRY_VERIFY(alive.isNull()); // closes after an add
        QVERIFY(Msg::recorded().isEmpty());
        // The running number and the five stored fields. The time joins the picked 12 December
        // with the clock's 09:30:00, although the clock itself stands at the 13th.
        const QStringList row = {"3", "2026-12-12 09:30:00", "买入", "苹果", stored, "早市"};
        for (int c = 0; c < row.size(); ++c)
            QCOMPARE(f.cell(2, c), row[c]);
        QCOMPARE(f.total(), total);
        QCOMPARE(
            f.p.column("SELECT Ptime || '|' || Plx || '|' || Pname || '|' || Pcon || '|' || Pbz "
                       "FROM tb_jy WHERE rowid = 3"),
            QStringList{row.mid(1).join('|')});
        // What the list shows is what a reload shows.
        QVERIFY(reloadJournal(f.main()));
        // The total was carried on by the add and is now summed from the file; both ways have to
        // give the same text.
        QCOMPARE(f.total(), total);
        for (int c = 0; c < row.size(); ++c)
            QCOMPARE(f.cell(2, c), row[c]);
    }

    // A shopkeeper's "3.2x50" is 3.2 times 50, never 3.25: x and X type ×. A key the box
    // cannot take is said under it (and heard), and the next key that types clears it.
    void timesAsTypedAndRefusedKeysAreSaid() {
        MainFixture f("INSERT INTO tb_buy VALUES ('面粉')");
        FrmInOut* d = f.openNew(true);
        auto* txt = d->findChild<QLineEdit*>("TxtM");
        auto* sum = d->findChild<QLabel*>("LblSum");
        txt->clear();
        QTest::keyClicks(txt, QStringLiteral("3.2x50"));
        QCOMPARE(txt->text(), QStringLiteral("3.2×50"));
        QCOMPARE(sum->text(), QStringLiteral("= 160.00 元"));
        QTest::keyClicks(txt, QStringLiteral("X2"));
        QCOMPARE(sum->text(), QStringLiteral("= 320.00 元"));
        QKeyEvent yuan(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("元"));
        QApplication::sendEvent(txt, &yuan);
        QCOMPARE(txt->text(), QStringLiteral("3.2×50×2"));
        QCOMPARE(sum->text(), QStringLiteral("金额只能是数字或算式"));
        QTest::keyClick(txt, Qt::Key_Backspace);
        QCOMPARE(sum->text(), QString()); // "3.2×50×": a dangling sign
        QTest::keyClick(txt, Qt::Key_Backspace);
        QCOMPARE(sum->text(), QStringLiteral("= 160.00 元"));
        Driver::click(d, "CmdAdd");
        QCOMPARE(f.p.column("SELECT Pcon FROM tb_jy"), QStringList{"160.00"});
    }

    // The date box entered by Shift+Tab, as by Tab, has its year selected: 20261210 typed
    // is 2026-12-10, not a day typed into the day. A day after today is asked about once
    // (否 by default keeps the dialog, the focus on the date); a day other than today is
    // marked on screen and for a screen reader.
    void datesAreTypedFromTheYearAndLaterOnesAsked() {
        TestClock clock; // 2026-12-13 09:30
        MainFixture f("INSERT INTO tb_buy VALUES ('面粉')");
        FrmInOut* d = f.openNew(true);
        QApplication::setActiveWindow(d);
        auto* date = d->findChild<DatePicker*>("DtDate");
        QCOMPARE(date->accessibleDescription(), QString());
        d->findChild<QComboBox*>("CmbLx")->setFocus(Qt::TabFocusReason);
        press(d, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(d->focusWidget(), date);
        QCOMPARE(date->currentSection(), QDateTimeEdit::YearSection);
        for (const QChar c : QStringLiteral("20261210"))
            press(d, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
        QCOMPARE(date->date(), QDate(2026, 12, 10));
        QCOMPARE(date->accessibleDescription(), QStringLiteral("不是今天"));

        date->setDate(QDate(2026, 12, 20));
        d->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("5"));
        Driver::click(d, "CmdAdd");
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("日期晚于今天，是否继续？"));
        QCOMPARE(Msg::recorded().last().byDefault, Msg::Default::No);
        QCOMPARE(journalRows(&f.main())->rowCount(), 0);
        QCOMPARE(d->focusWidget(), date);
        Msg::answerNext(true);
        press(d, Qt::Key_Return, Qt::ControlModifier); // adds and stays, the date kept
        QCOMPARE(journalRows(&f.main())->rowCount(), 1);
        QCOMPARE(f.cell(0, 1).left(10), QStringLiteral("2026-12-20"));
        d->findChild<QComboBox*>("CmbLx")->setEditText(QStringLiteral("面粉"));
        d->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("6"));
        press(d, Qt::Key_Return, Qt::ControlModifier); // the same day: asked once only
        QCOMPARE(journalRows(&f.main())->rowCount(), 2);
        QCOMPARE(Msg::recorded().size(), 2);
        date->setDate(QDate(2026, 12, 13));
        QCOMPARE(date->accessibleDescription(), QString());
    }

    // A sum in the amount box shows what it comes to as it is typed, and that is stored.
    void sumInTheAmountBoxIsShownAndStored() {
        // Types a product key by key and watches the label beside it: 3.2*5 gives 16.00, a
        // trailing sign empties it, and without the sign 3.2*50 gives 160.00.
        MainFixture f("INSERT INTO tb_buy VALUES ('面粉')");
        FrmInOut* d = f.openNew(true);
        auto* txt = d->findChild<QLineEdit*>("TxtM");
        auto* sum = d->findChild<QLabel*>("LblSum");
        txt->clear();
        QTest::keyClicks(txt, QStringLiteral("3.2*5"));
        QCOMPARE(sum->text(), QStringLiteral("= 16.00 元"));
        QTest::keyClicks(txt, QStringLiteral("0*"));
        QCOMPARE(sum->text(), QString()); // a dangling sign: no amount yet
        QTest::keyClick(txt, Qt::Key_Backspace);
        QCOMPARE(sum->text(), QStringLiteral("= 160.00 元"));
        // What the label shows also has to reach a screen reader, as the label's own name and as
        // the description of the amount box, where the focus is while typing.
        QCOMPARE(QAccessible::queryAccessibleInterface(sum)->text(QAccessible::Name), sum->text());
        QCOMPARE(QAccessible::queryAccessibleInterface(txt)->text(QAccessible::Description),
                 sum->text());
        // The click stores the result and not the sum as typed: the list and the file both hold
        // 160.00.
        Driver::click(d, "CmdAdd");
        QCOMPARE(f.cell(0, 4), QStringLiteral("160.00"));
        QCOMPARE(f.p.column("SELECT Pcon FROM tb_jy"), QStringList{"160.00"});
    }

    // With the shop's quantities off the dialogs have no row for them and keep their size;
    // on, the row sits under the item in the order of Tab, quantity times price makes the
    // amount to the cent (the box shows it and takes no typing), a bad number is refused,
    // and the next entry of the item is offered its unit.
    void quantityTimesPriceMakesTheAmount() {
        QSize plain;
        {
            MainFixture off("INSERT INTO tb_buy VALUES ('大米')");
            FrmInOut* d = off.openNew(true);
            QVERIFY(!d->findChild<QLineEdit*>("TxtQty"));
            QCOMPARE(journalRows(&off.main())->columnCount(), 6);
            plain = d->size();
            d->close();
        }
        MainFixture f("INSERT INTO tb_buy VALUES ('大米');"
                      "INSERT INTO tb_sysinf VALUES ('boolqty', '1')");
        FrmInOut* d = f.openNew(true);
        auto* qty = d->findChild<QLineEdit*>("TxtQty");
        auto* unit = d->findChild<QLineEdit*>("TxtUnit");
        auto* price = d->findChild<QLineEdit*>("TxtPrice");
        auto* amount = d->findChild<QLineEdit*>("TxtM");
        QVERIFY(qty && unit && price);
        QCOMPARE(d->width(), plain.width());
        QVERIFY(d->height() > plain.height());
        // The next box Tab reaches, past the inner parts of a box.
        const auto next = [](QWidget* from) {
            QWidget* w = from->nextInFocusChain();
            while (from->isAncestorOf(w) || w->focusPolicy() == Qt::NoFocus)
                w = w->nextInFocusChain();
            return w;
        };
        QCOMPARE(next(d->findChild<QComboBox*>("CmbLx")), qty);
        QCOMPARE(next(qty), unit);
        QCOMPARE(next(price), amount);
        // A label names each box for a screen reader.
        QCOMPARE(QAccessible::queryAccessibleInterface(qty)->text(QAccessible::Name),
                 QStringLiteral("数量"));
        QTest::keyClicks(qty, QStringLiteral("1.2345"));
        QTest::keyClicks(price, QStringLiteral("64"));
        Driver::click(d, "CmdAdd");
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("数量格式不正确！最多三位小数。"));
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy"), QStringList{"0"});
        qty->clear();
        QTest::keyClicks(qty, QStringLiteral("0.015"));
        price->setText(QStringLiteral("1"));
        QCOMPARE(amount->text(), QStringLiteral("0.02")); // 0.015 × 1, half up
        qty->setText(QStringLiteral("2.5"));
        price->setText(QStringLiteral("64"));
        unit->insert(QStringLiteral("袋")); // as typed
        QCOMPARE(amount->text(), QStringLiteral("160.00"));
        QVERIFY(amount->isReadOnly());
        QCOMPARE(d->findChild<QLabel*>("LblSum")->text(), QStringLiteral("= 160.00 元"));
        Driver::click(d, "CmdAdd");
        QCOMPARE(f.p.column("SELECT Pcon || '|' || Pqty || '|' || Punit || '|' || Pprice "
                            "FROM tb_jy"),
                 QStringList{"160.00|2.5|袋|64.00"});
        // The list shows them after the remark.
        QAbstractItemModel* rows = journalRows(&f.main());
        QCOMPARE(rows->columnCount(), 9);
        QCOMPARE(rows->headerData(6, Qt::Horizontal).toString(), QStringLiteral("数量"));
        QCOMPARE((QStringList{f.cell(0, 6), f.cell(0, 7), f.cell(0, 8)}),
                 (QStringList{"2.5", "袋", "64.00"}));
        // Without a price the amount is the one typed, and the quantity is kept.
        QTRY_VERIFY(!f.dialog<FrmInOut>());
        d = f.openNew(true);
        QCOMPARE(d->findChild<QLineEdit*>("TxtUnit")->text(), QStringLiteral("袋"));
        d->findChild<QLineEdit*>("TxtQty")->setText(QStringLiteral("3"));
        QVERIFY(!d->findChild<QLineEdit*>("TxtM")->isReadOnly());
        addVia(d, QStringLiteral("100"));
        QCOMPARE(f.p.column("SELECT Pcon || '|' || Pqty || '|' || Punit || '|' || "
                            "quote(Pprice) FROM tb_jy WHERE id = 2"),
                 QStringList{"100.00|3|袋|NULL"});
    }

    // With credit recorded a sale names its customer and may be on credit; a new customer
    // is asked about and added to the list of customers, not to the item names. With
    // quantities as well, Tab goes from the item through both rows to the amount.
    void aSaleNamesItsCustomerAndMayBeOnCredit() {
        MainFixture f(
            "INSERT INTO tb_sell VALUES ('大米'); INSERT INTO tb_customer VALUES ('张三');"
            "INSERT INTO tb_sysinf VALUES ('boolqty', '1'), ('boolcredit', '1')");
        FrmInOut* d = f.openNew(false);
        auto* party = d->findChild<QComboBox*>("CmbParty");
        auto* credit = d->findChild<QCheckBox*>("ChkCredit");
        QVERIFY(party && credit);
        QCOMPARE(d->findChild<QLabel*>("LblParty")->text(), QStringLiteral("客户(&K)："));
        const auto next = [](QWidget* from) {
            QWidget* w = from->nextInFocusChain();
            while (from->isAncestorOf(w) || w->focusPolicy() == Qt::NoFocus)
                w = w->nextInFocusChain();
            return w;
        };
        QCOMPARE(next(d->findChild<QLineEdit*>("TxtPrice")), party);
        QCOMPARE(next(party), credit);
        QCOMPARE(next(credit), d->findChild<QLineEdit*>("TxtM"));
        party->setCurrentText(QStringLiteral("王记"));
        credit->setChecked(true);
        Msg::answerNext(true); // add 王记 to the customers
        addVia(d, QStringLiteral("50"));
        QVERIFY(!Msg::recorded().isEmpty());
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("客户 王记 不在列表中，是否添加？"));
        QCOMPARE(f.p.column("SELECT customer FROM tb_customer"), (QStringList{"张三", "王记"}));
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_sell"), QStringList{"1"});
        QCOMPARE(f.p.column("SELECT Pcon || '|' || Pparty || '|' || Pcredit FROM tb_jy"),
                 QStringList{"50.00|王记|1"});
        // The edit dialog shows the terms, and keeps the payments whatever it changes.
        QVERIFY(f.p.store().journal.pay(1, 2000));
        QVERIFY(reloadJournal(f.main()));
        QTRY_VERIFY(!f.dialog<FrmInOut>());
        f.select(0);
        f.main().findChild<QMenu*>("Mnumain")->actions().first()->trigger();
        FrmEdit* e = f.dialog<FrmEdit>();
        QVERIFY(e);
        QCOMPARE(e->findChild<QComboBox*>("CmbParty")->currentText(), QStringLiteral("王记"));
        QVERIFY(e->findChild<QCheckBox*>("ChkCredit")->isChecked());
        e->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("60"));
        Driver::click(e, "CmdSave");
        QCOMPARE(f.p.column("SELECT Pcon || '|' || Pparty || '|' || Pcredit || '|' || Ppaid "
                            "FROM tb_jy"),
                 QStringList{"60.00|王记|1|[[\"" +
                             f.p.column("SELECT json_extract(Ppaid, '$[0][0]') FROM tb_jy")[0] +
                             "\",2000]]"});
    }

    // The edit dialog shows an entry's quantity and price and works the amount out again
    // from them; with the option off it has no row and keeps what the entry has.
    void editKeepsOrChangesTheQuantity() {
        MainFixture f("INSERT INTO tb_sell VALUES ('大米');"
                      "INSERT INTO tb_sysinf VALUES ('boolqty', '1')");
        f.p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz, Pqty, Punit, Pprice) VALUES "
                 "('2026-12-01 08:00:00', '卖出', '大米', '160.00', '', '2.5', '袋', '64.00')");
        const auto edit = [&] {
            f.select(0);
            f.main().findChild<QMenu*>("Mnumain")->actions().first()->trigger();
            return f.dialog<FrmEdit>();
        };
        FrmEdit* d = edit();
        QVERIFY(d);
        QCOMPARE(d->findChild<QLineEdit*>("TxtQty")->text(), QStringLiteral("2.5"));
        QCOMPARE(d->findChild<QLineEdit*>("TxtUnit")->text(), QStringLiteral("袋"));
        QCOMPARE(d->findChild<QLineEdit*>("TxtPrice")->text(), QStringLiteral("64.00"));
        QCOMPARE(d->findChild<QLineEdit*>("TxtM")->text(), QStringLiteral("160.00"));
        d->findChild<QLineEdit*>("TxtQty")->setText(QStringLiteral("3"));
        QCOMPARE(d->findChild<QLineEdit*>("TxtM")->text(), QStringLiteral("192.00"));
        Driver::click(d, "CmdSave");
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("修改成功！"));
        QCOMPARE(f.p.column("SELECT Pcon || '|' || Pqty || '|' || Pprice FROM tb_jy"),
                 QStringList{"192.00|3|64.00"});
        QCOMPARE(f.cell(0, 4), QStringLiteral("192.00"));

        f.p.exec("UPDATE tb_sysinf SET sysvalue = '0' WHERE syskey = 'boolqty'");
        QTRY_VERIFY(!f.dialog<FrmEdit>());
        d = edit();
        QVERIFY(d);
        QVERIFY(!d->findChild<QLineEdit*>("TxtQty"));
        d->findChild<QTextEdit*>("TxtBz")->setPlainText(QStringLiteral("改了备注"));
        Driver::click(d, "CmdSave");
        QCOMPARE(f.p.column("SELECT Pbz || '|' || Pqty || '|' || Punit || '|' || Pprice "
                            "FROM tb_jy"),
                 QStringList{"改了备注|3|袋|64.00"});
    }

    // Ctrl+Enter adds from any field and keeps the dialog open, whatever the continue
    // option says: the date stays, the item is emptied and has the focus for the next.
    void ctrlEnterAddsAndStaysForTheNext() {
        TestClock clock;
        MainFixture f("INSERT INTO tb_buy VALUES ('面粉'), ('大米')");
        FrmInOut* d = f.openNew(true);
        // The key is said where it is seen, and with the add button.
        QVERIFY(d->findChild<QLabel*>("LblKeys")->isVisible());
        QCOMPARE(d->findChild<QLabel*>("LblKeys")->text(), QStringLiteral("Ctrl+Enter 添加并继续"));
        QCOMPARE(d->findChild<QPushButton*>("CmdAdd")->accessibleDescription(),
                 QStringLiteral("Ctrl+Enter 添加并继续"));
        QVERIFY(!d->findChild<QCheckBox*>("ChkAdd")->isChecked());
        d->findChild<QDateEdit*>("DtDate")->setDate(QDate(2026, 12, 10));
        auto* item = d->findChild<QComboBox*>("CmbLx");
        item->setCurrentIndex(1);
        auto* remark = d->findChild<QTextEdit*>("Txtbz");
        d->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("2*3"));
        remark->setPlainText(QStringLiteral("早市"));
        remark->setFocus();
        QTest::keyClick(remark, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(d->isVisible());
        QCOMPARE(f.cell(0, 1), QStringLiteral("2026-12-10 09:30:00"));
        QCOMPARE(f.cell(0, 3), QStringLiteral("大米"));
        QCOMPARE(f.cell(0, 4), QStringLiteral("6.00"));
        QCOMPARE(f.cell(0, 5), QStringLiteral("早市"));
        QCOMPARE(item->currentIndex(), -1);
        QCOMPARE(d->focusWidget(), item);
        QCOMPARE(remark->toPlainText(), QString());
        QCOMPARE(d->findChild<QDateEdit*>("DtDate")->date(), QDate(2026, 12, 10));
        // With no item picked the next Ctrl+Enter is refused, as an add is.
        QTest::keyClick(item, Qt::Key_Enter, Qt::ControlModifier);
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("请选择物品名称！"));
        QCOMPARE(journalRows(&f.main())->rowCount(), 1);
    }

    // Typed letters narrow the names in a list under the item box, the best one
    // highlighted; Down and Enter take another, Tab takes the highlighted one and moves on,
    // Esc keeps what was typed.
    void typingPicksTheItem() {
        // 面粉 and 米粉 both have the initials m and f, 大米 has d and m. The order of the names in the
        // table matters, because picked rows are checked by their index in the item box.
        MainFixture f("INSERT INTO tb_buy VALUES ('面粉'), ('大米'), ('米粉')");
        FrmInOut* d = f.openNew(true);
        QApplication::setActiveWindow(d); // as the real dialog: a list pops up for it alone
        auto* item = d->findChild<QComboBox*>("CmbLx");
        // Clears the first name, which the dialog picks by itself, so that typing starts from an
        // empty box.
        item->setCurrentIndex(-1);
        item->setFocus();
        type(d, QStringLiteral("mf"));
        QCOMPARE(suggested(), (QStringList{u"面粉"_qs, u"米粉"_qs}));
        auto* list = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
        QCOMPARE(list->currentIndex().row(), 0);
        QCOMPARE(list->accessibleName(), QStringLiteral("物品名称建议"));
        // Down moves from 面粉 to 米粉 in the list and Return takes it. In the item box that is index
        // 2, as 大米 stands between them there. Return has to end in the list: the dialog stays
        // open.
        press(d, Qt::Key_Down);
        press(d, Qt::Key_Return);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(item->currentIndex(), 2);
        QCOMPARE(item->currentText(), QStringLiteral("米粉"));
        QVERIFY(d->isVisible());

        item->setEditText(QString());
        // A capital finds the same names as a small letter. 大米 comes last, although it stands
        // before 米粉 in the table, since just its second character begins with m.
        type(d, QStringLiteral("M")); // initials of the first character before later ones
        QCOMPARE(suggested(), (QStringList{u"面粉"_qs, u"米粉"_qs, u"大米"_qs}));
        // The second letter narrows the list to two names with 面粉 on top. Tab takes that one and,
        // in the same press, moves on to the amount.
        type(d, QStringLiteral("f"));
        press(d, Qt::Key_Tab);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(item->currentText(), QStringLiteral("面粉"));
        QCOMPARE(d->focusWidget(), d->findChild<QLineEdit*>("TxtM"));

        item->setFocus();
        item->setEditText(QString());
        type(d, QStringLiteral("dm"));
        press(d, Qt::Key_Escape); // closes the list, not the dialog
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(d->isVisible());
        QCOMPARE(item->currentText(), QStringLiteral("dm"));
        // With the list closed by Esc, Tab just moves on: the typed dm stays as it is and is not
        // turned into 大米.
        press(d, Qt::Key_Tab);
        QCOMPARE(item->currentText(), QStringLiteral("dm"));

        // Through an input method: the committed text is searched like typed letters.
        item->setFocus();
        item->setEditText(QString());
        // An input method delivers a finished character without a key press, so the search has to
        // follow the text too. 米粉 begins with 米 and comes before 大米, which has it second.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("米"));
        QApplication::sendEvent(item->lineEdit(), &commit);
        QCOMPARE(suggested(), (QStringList{u"米粉"_qs, u"大米"_qs}));
        // A name typed whole needs no list.
        item->setEditText(QString());
        type(d, QStringLiteral("x"));
        QVERIFY(!QApplication::activePopupWidget()); // nothing found
    }

    // One suggestion: Down keeps it highlighted (a reader hears it again) and Tab takes it.
    // Letters that find a name and were kept all the same are more likely a suggestion
    // missed than a new name: the question to add them answers No to Enter.
    void oneSuggestionStaysAndInitialsAreNoNewName() {
        MainFixture f("INSERT INTO tb_buy VALUES ('面粉'), ('大米')");
        FrmInOut* d = f.openNew(true);
        QApplication::setActiveWindow(d);
        auto* item = d->findChild<QComboBox*>("CmbLx");
        item->setCurrentIndex(-1);
        item->setFocus();
        type(d, QStringLiteral("mf"));
        QCOMPARE(suggested(), QStringList{u"面粉"_qs});
        auto* list = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
        press(d, Qt::Key_Down);
        press(d, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 0);
        press(d, Qt::Key_Tab);
        QCOMPARE(item->currentText(), QStringLiteral("面粉"));

        item->setFocus();
        item->setEditText(QString());
        type(d, QStringLiteral("mf"));
        press(d, Qt::Key_Escape); // the letters stay
        d->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("1"));
        Driver::click(d, "CmdAdd");
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("物品名称 mf 不在列表中，是否添加？"));
        QCOMPARE(Msg::recorded().last().byDefault, Msg::Default::No);
        // A name of its own stays a question with 是 as its default.
        item->setEditText(QStringLiteral("白糖"));
        Driver::click(d, "CmdAdd");
        QCOMPARE(Msg::recorded().last().byDefault, Msg::Default::Yes);
    }

    // The common entry is the item's letters, Tab, the amount and Ctrl+Enter.
    void anEntryTakesItsLettersTheAmountAndTwoKeys() {
        // Makes two entries with the keyboard alone, then looks at what the dialog lists as added.
        TestClock clock;
        MainFixture f("INSERT INTO tb_buy VALUES ('面粉'), ('大米')");
        FrmInOut* d = f.openNew(true);
        QApplication::setActiveWindow(d);
        d->findChild<QComboBox*>("CmbLx")->setCurrentIndex(-1);
        // What is typed for each entry and what has to come of it: 3*4 is stored as 12.00, and the
        // letters pick names in another order than the table has them.
        const struct {
            QString letters, amount, item, stored;
        } entries[] = {{u"dm"_qs, u"12.5"_qs, u"大米"_qs, u"12.50"_qs},
                       {u"mf"_qs, u"3*4"_qs, u"面粉"_qs, u"12.00"_qs}};
        for (const auto& e : entries) {
            // Holds at the first opening and again after Ctrl+Enter. Without it the letters of the
            // second entry would go to the wrong field.
            QCOMPARE(d->focusWidget(), d->findChild<QComboBox*>("CmbLx"));
            type(d, e.letters);
            press(d, Qt::Key_Tab);
            QTest::keyClicks(d->focusWidget(), e.amount);
            press(d, Qt::Key_Return, Qt::ControlModifier);
            const int last = journalRows(&f.main())->rowCount() - 1; // in the order made
            QCOMPARE(f.cell(last, 3), e.item);
            QCOMPARE(f.cell(last, 4), e.stored);
            // The item box, focused again, tells a screen reader what was added, until the
            // next entry is typed there.
            auto* item = d->findChild<QComboBox*>("CmbLx");
            QCOMPARE(item->accessibleDescription(),
                     QStringLiteral("已添加：买入 %1 %2 元").arg(e.item, e.stored));
            // One letter is enough to end the announcement. As x finds no name, no list opens, and
            // the box is emptied again for the next round.
            type(d, QStringLiteral("x"));
            QCOMPARE(item->accessibleDescription(), QString());
            item->setEditText(QString());
        }
        QCOMPARE(f.total(), QStringLiteral("合计金额：24.5 元"));
        QCOMPARE(Msg::recorded().size(), 0);

        // Under the fields, what this run added, newest first; a sell dialog opened later
        // shows them too.
        const auto added = [](QDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>("LvAdded");
            QStringList rows;
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < list->columnCount(); ++c)
                    cells << list->topLevelItem(r)->text(c);
                rows << cells.join(u'|');
            }
            return rows;
        };
        const QStringList both = {u"2026-12-13|买入|面粉|12.00 元"_qs,
                                  u"2026-12-13|买入|大米|12.50 元"_qs};
        QCOMPARE(added(d), both);
        // The newest entry is also the current one, so a reader that enters the list starts there.
        QCOMPARE(d->findChild<QTreeWidget*>("LvAdded")->currentItem()->text(2), u"面粉"_qs);
        d->close();
        // Deletes the closed buy dialog now, so that the lookup in openNew() cannot find it in
        // place of the sell dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // tb_sell is empty, so opening the sell dialog asks about the names; no keeps the dialog
        // open. It then shows both purchases, which means that the list outlives the dialog that
        // filled it.
        Msg::answerNext(false);
        FrmInOut* sell = f.openNew(false);
        QCOMPARE(added(sell), both);
    }

    // A name typed that is not in the list: the add asks whether to put it there; no goes
    // back to the box, yes adds the name to the kind's list and then the entry.
    void aNewItemNameIsAddedToTheListAfterAQuestion() {
        // The same name is tried three times: declined, accepted, and once more when it is in the
        // list.
        MainFixture f("INSERT INTO tb_sell VALUES ('面粉')");
        FrmInOut* d = f.openNew(false);
        auto* item = d->findChild<QComboBox*>("CmbLx");
        // The blanks around the name stay in the box but do not count: the question and the stored
        // name are without them.
        item->setEditText(QStringLiteral(" 豆油 "));
        addVia(d, QStringLiteral("30"));
        QCOMPARE(Msg::recorded().last().text,
                 QStringLiteral("物品名称 豆油 不在列表中，是否添加？"));
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy"), QStringList{"0"});
        // After a no the focus is back in the item box with the whole text selected, so typing
        // replaces it at once.
        QCOMPARE(d->focusWidget(), item);
        QCOMPARE(item->lineEdit()->selectedText(), QStringLiteral(" 豆油 "));

        // The answer has to be set before the click, as the question is asked while the click is
        // handled.
        Msg::answerNext(true);
        Driver::click(d, "CmdAdd");
        QCOMPARE(f.p.column("SELECT sell FROM tb_sell"), (QStringList{u"面粉"_qs, u"豆油"_qs}));
        QCOMPARE(f.p.column("SELECT Pname FROM tb_jy"), QStringList{u"豆油"_qs});
        // Two messages for the two questions: a successful add says nothing of its own.
        QCOMPARE(Msg::recorded().size(), 2);
        // Now it is listed: the next one asks nothing.
        FrmInOut* again = f.openNew(false);
        again->findChild<QComboBox*>("CmbLx")->setEditText(QStringLiteral("豆油"));
        addVia(again, QStringLiteral("1"));
        QCOMPARE(Msg::recorded().size(), 2);
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy WHERE Pname = '豆油'"), QStringList{"2"});
    }

    void amountsThatAreNoNumberStoreNothing_data() {
        // Texts that have characters of a number but make none, and a whole number of thirteen
        // digits, which is refused in the same way. The text also serves as the name of its row.
        QTest::addColumn<QString>("typed");
        for (const char* t : {"", ".", "1.2.3", "1234567890123", "..5"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    // Exactly one message, the dialog still open, the focus back in the amount box, and nothing in
    // the list or the file.
    void amountsThatAreNoNumberStoreNothing() {
        QFETCH(QString, typed);
        MainFixture f("INSERT INTO tb_buy VALUES ('苹果')");
        FrmInOut* d = f.openNew(true);
        addVia(d, typed);
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().first().text, QStringLiteral("金额格式不正确！"));
        QCOMPARE(Msg::recorded().first().title, QStringLiteral("提示信息"));
        QVERIFY(d->isVisible());
        QCOMPARE(d->focusWidget(), d->findChild<QLineEdit*>("TxtM"));
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy"), QStringList{"0"});
        QCOMPARE(journalRows(&f.main())->rowCount(), 0);
    }

    // With the continue option on, an add clears the dialog instead of closing it: item back to
    // the first name, amount 0, no remark. The date is the one field that stays.
    void continueModeResetsForTheNextEntry() {
        TestClock clock;
        MainFixture f("INSERT INTO tb_sell VALUES ('香蕉'), ('橙子')");
        FrmInOut* d = f.openNew(false);
        auto* chk = d->findChild<QCheckBox*>("ChkAdd");
        QTest::mouseClick(chk, Qt::LeftButton);
        QVERIFY(chk->isChecked());
        auto* date = d->findChild<QDateEdit*>("DtDate");
        date->setDate(QDate(2026, 1, 5));
        d->findChild<QComboBox*>("CmbLx")->setCurrentIndex(1);
        addVia(d, QStringLiteral("3"), QStringLiteral("first"));
        // Five seconds pass between the adds, so the two stamps show that the time of day is taken
        // anew for each one while the day stays.
        clock.now = clock.now.addSecs(5);
        QVERIFY(d->isVisible());
        QCOMPARE(d->findChild<QComboBox*>("CmbLx")->currentIndex(), 0);
        QCOMPARE(d->findChild<QLineEdit*>("TxtM")->text(), QStringLiteral("0"));
        QCOMPARE(d->findChild<QTextEdit*>("Txtbz")->toPlainText(), QString());
        QCOMPARE(date->date(), QDate(2026, 1, 5));
        addVia(d, QStringLiteral("4.5"));
        QCOMPARE(journalRows(&f.main())->rowCount(), 2);
        QCOMPARE(f.cell(0, 3), QStringLiteral("橙子"));
        // The second add picked no item itself; 香蕉 is the first name, to which the reset went
        // back.
        QCOMPARE(f.cell(1, 3), QStringLiteral("香蕉"));
        // The day kept for the next entry dates it too, at the time of its add.
        QCOMPARE(f.cell(0, 1), QStringLiteral("2026-01-05 09:30:00"));
        QCOMPARE(f.cell(1, 1), QStringLiteral("2026-01-05 09:30:05"));
        QCOMPARE(f.total(), QStringLiteral("合计金额：7.5 元"));
    }

    // A first start has no item names: the new-entry dialog says so and offers the names'
    // page of the settings; declined, it stays, and an entry without an item name is
    // refused there and in the edit, like a wrong amount.
    void emptyItemListOffersTheNamesAndNoNameIsRefused_data() {
        // Both kinds, as the question, the option chosen in the settings and the table differ
        // between them.
        QTest::addColumn<bool>("buy");
        QTest::newRow("buy") << true;
        QTest::newRow("sell") << false;
    }
    // Goes through the whole chain without names: question accepted, question declined, add
    // refused, edit refused, and last the store called directly.
    void emptyItemListOffersTheNamesAndNoNameIsRefused() {
        QFETCH(bool, buy);
        MainFixture f;
        Msg::answerNext(true);
        // After a yes the entry dialog is out of the way, deleted already or just hidden; which of
        // the two is left open here.
        QVERIFY(!f.openNew(buy) || !f.dialog<FrmInOut>()->isVisible());
        QCOMPARE(Msg::recorded().size(), 1);
        QVERIFY2(Msg::recorded().last().text.contains(buy ? kBuy : kSell),
                 qPrintable(Msg::recorded().last().text));
        auto* set = f.dialog<FrmSet>();
        QVERIFY(set && set->isVisible());
        // The settings open where the answer leads: page 1 with the names, the right kind chosen
        // and the focus on the button that adds one.
        QCOMPARE(set->findChild<QTabWidget*>("tbsOptions")->currentIndex(), 1);
        QVERIFY(set->findChild<QRadioButton*>(buy ? "OptBuy" : "OptSell")->isChecked());
        QCOMPARE(set->focusWidget(), set->page(1)->findChild<QPushButton*>("CmdAdd"));
        set->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // both closed go
        QVERIFY(!f.dialog<FrmInOut>() && !f.dialog<FrmSet>());

        // No answer was set this time, and the recorded question counts as declined.
        FrmInOut* d = f.openNew(buy); // declined this time: the dialog stays
        QCOMPARE(Msg::recorded().size(), 2);
        QVERIFY(d->isVisible());
        // The amount is a good one, so just the missing item can be the reason for the refusal.
        addVia(d, QStringLiteral("5"));
        QCOMPARE(Msg::recorded().size(), 3);
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("请选择物品名称！"));
        QCOMPARE(Msg::recorded().last().title, QStringLiteral("提示信息"));
        QVERIFY(d->isVisible());
        QCOMPARE(d->focusWidget(), d->findChild<QComboBox*>("CmbLx"));
        d->close();

        // An entry of an older file without an item name gets one before it is saved.
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), buy ? kBuy : kSell, QString(),
                   QStringLiteral("1.00"), QString());
        QVERIFY(reloadJournal(f.main()));
        f.select(0);
        f.main().cmdEdit();
        FrmEdit* e = f.dialog<FrmEdit>();
        // A valid new amount for the same reason. The query below still finds 1.00, so the save
        // was refused as a whole.
        e->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("2"));
        Driver::click(e, "CmdSave");
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("请选择物品名称！"));
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy WHERE Pcon = '1.00'"), QStringList{"1"});
        // The store refuses it as well, whoever asks.
        QVERIFY(!f.p.store().journal.addEntry(EntryKind::Buy, QStringLiteral(" \u3000"), 100, {}));
        // The count is still that of the one older entry: neither the dialogs nor the direct call,
        // with a name made of blanks alone, stored anything.
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy"), QStringList{"1"});
    }

    // Opens the dialog with the option stored as on. Setting the check box to that state must not
    // count as a change by the user and write it back.
    void stayOpenOptionIsWrittenAtChangesNotWhenShown() {
        MainFixture f("UPDATE tb_sysinf SET sysvalue = '1' WHERE syskey = 'boolbuy'");
        // Builds the window before the bytes are taken, so that whatever it does to the file at
        // its start is not laid to the dialog.
        f.main();
        // Closed here and again below, so that both readings of the bytes see a file that no
        // connection has open.
        f.p.store().session.close();
        const QByteArray before = bytesOf(f.p.dataPath());
        FrmInOut* d = f.openNew(true);
        auto* chk = d->findChild<QCheckBox*>("ChkAdd");
        QVERIFY(chk->isChecked());
        f.p.store().session.close();
        QCOMPARE(bytesOf(f.p.dataPath()), before); // showing the stored state wrote nothing
        const char* read = "SELECT sysvalue FROM tb_sysinf WHERE syskey = 'boolbuy'";
        // Each click is written at once, without an add: the first turns the stored 1 into 0, the
        // second back into 1.
        QTest::mouseClick(chk, Qt::LeftButton);
        QCOMPARE(f.p.column(read), QStringList{"0"});
        QTest::mouseClick(chk, Qt::LeftButton);
        QCOMPARE(f.p.column(read), QStringList{"1"});
        Driver::click(d, "CmdExit");
        QCOMPARE(f.p.column(read), QStringList{"1"}); // cancelling keeps what was clicked
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy"), QStringList{"0"});
    }

    // The file goes bad while the dialog is open. The user gets one message with its path and
    // keeps what was typed; list and total stay empty.
    void storeFailureWhileAddingKeepsTheDialogAndItsText() {
        MainFixture f("INSERT INTO tb_buy VALUES ('苹果')");
        FrmInOut* d = f.openNew(true);
        // With the session closed the add has to open the file again, and so meets the 4096
        // letters written below instead of a database.
        f.p.store().session.close();
        QFile file(f.p.dataPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'z'));
        file.close();
        addVia(d, QStringLiteral("5"), QStringLiteral("keep me"));
        QCOMPARE(Msg::recorded().size(), 1);
        QVERIFY(Msg::recorded().first().text.contains(f.p.dataPath()));
        QVERIFY(d->isVisible());
        QCOMPARE(d->findChild<QTextEdit*>("Txtbz")->toPlainText(), QStringLiteral("keep me"));
        QCOMPARE(journalRows(&f.main())->rowCount(), 0);
        QCOMPARE(f.total(), QStringLiteral("合计金额：0 元"));
    }

    // Opens the edit by its two ways, the first action of the list's menu and a double click on a
    // row, and compares the fields with the stored entry.
    void editFillsTheDialogFromTheSelectedRow() {
        MainFixture f("INSERT INTO tb_sell VALUES ('香蕉'), ('橙子')");
        // Added before main() is called for the first time, so the window reads it at its start.
        // Where the window exists already, a test has to call reloadJournal().
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kSell, QStringLiteral("橙子"),
                   QStringLiteral("7.50"), QStringLiteral("备注"));
        f.select(0);
        auto* menu = f.main().findChild<QMenu*>("Mnumain");
        menu->actions().first()->trigger();
        FrmEdit* d = f.dialog<FrmEdit>();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("修改数据"));
        // 橙子 is the second name of the list, so a dialog that just showed the first one would be
        // caught.
        QCOMPARE(d->findChild<QComboBox*>("CmbLx")->currentText(), QStringLiteral("橙子"));
        QCOMPARE(d->findChild<QComboBox*>("CmbLx")->count(), 2);
        QCOMPARE(d->findChild<QLineEdit*>("TxtM")->text(), QStringLiteral("7.50"));
        QCOMPARE(d->findChild<QTextEdit*>("TxtBz")->toPlainText(), QStringLiteral("备注"));
        QCOMPARE(d->findChild<QDateEdit*>("DtDate")->date(), QDate(2026, 12, 1));
        const QStringList labels = {"卖出物品日期：", "卖出物品名称：", "卖出物品金额："};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(d->findChild<QLabel*>(QStringLiteral("Label1_%1").arg(i))->text(), labels[i]);
        d->close();
        // A double click opens the same dialog.
        QTest::mouseDClick(
            journalList(&f.main())->viewport(), Qt::LeftButton, {},
            journalList(&f.main())->visualRect(journalRows(&f.main())->index(0, 1)).center());
        // Found again after the double click, with the stored amount in it.
        QTRY_VERIFY(f.dialog<FrmEdit>());
        QCOMPARE(f.dialog<FrmEdit>()->findChild<QLineEdit*>("TxtM")->text(),
                 QStringLiteral("7.50"));
    }

    // Two different cases: with an empty list both commands do nothing at all, while with entries
    // but none selected each gives a message of its own.
    void editAndDeleteNeedARow() {
        MainFixture f;
        f.main().cmdEdit();
        f.main().cmdDelete();
        QVERIFY(Msg::recorded().isEmpty()); // empty list: nothing happens
        // The window exists already, so the new row has to be loaded. The load leaves no row
        // selected, which the two messages depend on.
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(reloadJournal(f.main()));
        f.main().cmdEdit();
        f.main().cmdDelete();
        QCOMPARE(Msg::recorded().size(), 2);
        QCOMPARE(Msg::recorded()[0].text, QStringLiteral("未选中任何数据！"));
        QCOMPARE(Msg::recorded()[1].text, QStringLiteral("请选择要删除的记录！"));
        QCOMPARE(Msg::recorded()[1].title, QStringLiteral("提示信息"));
        QVERIFY(!f.dialog<FrmEdit>());
    }

    // An edit keeps the entry's time stamp to the second, for either kind; a day changed in
    // the picker moves the entry to that day at its own time of day.
    void saveKeepsTheTimeStampUnlessTheDayChanged_data() {
        // Four rows from two kinds and two days. Just the date part of the expected time differs;
        // 08:15:42 has to survive in each.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("day"); // picked in the dialog; null: left as shown
        QTest::addColumn<QString>("time");
        for (const QString& kind : {kBuy, kSell}) {
            QTest::addRow("%s, day as shown", qPrintable(kind))
                << kind << QDate() << "2026-11-03 08:15:42";
            QTest::addRow("%s, another day", qPrintable(kind))
                << kind << QDate(2026, 10, 30) << "2026-10-30 08:15:42";
        }
    }
    // The test clock stands at 09:30:00, so a save that stamped the entry anew would show at once.
    void saveKeepsTheTimeStampUnlessTheDayChanged() {
        QFETCH(QString, kind);
        QFETCH(QDate, day);
        QFETCH(QString, time);
        TestClock clock;
        MainFixture f("INSERT INTO tb_buy VALUES ('苹果'); INSERT INTO tb_sell VALUES ('苹果')");
        f.p.addRaw(QStringLiteral("2026-11-03 08:15:42"), kind, QStringLiteral("苹果"),
                   QStringLiteral("1.00"), QString());
        f.select(0);
        f.main().cmdEdit();
        FrmEdit* d = f.dialog<FrmEdit>();
        QPointer<FrmEdit> alive(d);
        // A null day leaves the picker untouched, so the save gets the day the dialog itself put
        // there.
        if (day.isValid())
            d->findChild<QDateEdit*>("DtDate")->setDate(day);
        // A leading minus is accepted: -7.5 is stored as -7.50 and makes the total negative. The
        // blanks around the remark are cut off, as in a new entry.
        d->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("-7.5"));
        d->findChild<QTextEdit*>("TxtBz")->setPlainText(QStringLiteral("  改过 "));
        Driver::click(d, "CmdSave");
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().first().text, QStringLiteral("修改成功！"));
        QCOMPARE(Msg::recorded().first().icon, Msg::Icon::None);
        QTRY_VERIFY(alive.isNull());
        // The list and, at the end, the file have to show the same stamp.
        QCOMPARE(f.cell(0, 1), time);
        QCOMPARE(f.cell(0, 4), QStringLiteral("-7.50"));
        QCOMPARE(f.cell(0, 5), QStringLiteral("改过"));
        QCOMPARE(f.total(), QStringLiteral("合计金额：-7.5 元"));
        QCOMPARE(f.p.column("SELECT Ptime FROM tb_jy"), QStringList{time});
    }

    // The entry's name is no longer in tb_buy. The dialog has to show it all the same, beside the
    // listed names, and saving it unchanged asks nothing.
    void entryWithAVanishedItemNameKeepsIt() {
        MainFixture f("INSERT INTO tb_buy VALUES ('苹果')");
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("旧名字"),
                   QStringLiteral("1.00"), QString());
        f.select(0);
        f.main().cmdEdit();
        FrmEdit* d = f.dialog<FrmEdit>();
        auto* cmb = d->findChild<QComboBox*>("CmbLx");
        QCOMPARE(cmb->currentText(), QStringLiteral("旧名字"));
        QCOMPARE(cmb->itemText(0), QStringLiteral("苹果"));
        d->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("2"));
        Driver::click(d, "CmdSave");
        QCOMPARE(f.cell(0, 3), QStringLiteral("旧名字"));
        QCOMPARE(f.cell(0, 4), QStringLiteral("2.00"));
        QCOMPARE(Msg::recorded().size(), 1); // "修改成功！", no question about the name

        // Another name typed there that is not listed is asked about, as in a new entry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The first edit dialog has to be gone by now, or the lookup below might return it instead
        // of the new one.
        QVERIFY(!f.dialog<FrmEdit>());
        f.select(0);
        f.main().cmdEdit();
        FrmEdit* again = f.dialog<FrmEdit>();
        again->findChild<QComboBox*>("CmbLx")->setEditText(QStringLiteral("新名字"));
        Msg::answerNext(true);
        Driver::click(again, "CmdSave");
        // Message 0 is the success of the first save, so the question about the new name is number
        // 1.
        QCOMPARE(Msg::recorded().at(1).text,
                 QStringLiteral("物品名称 新名字 不在列表中，是否添加？"));
        QCOMPARE(f.p.column("SELECT buy FROM tb_buy"), (QStringList{u"苹果"_qs, u"新名字"_qs}));
        QCOMPARE(f.cell(0, 3), QStringLiteral("新名字"));
    }

    // A comma is no decimal point here: 1,5 is refused with the same message as in a new entry,
    // and the stored 1.00 stays.
    void refusedAmountInEditStoresNothing() {
        MainFixture f;
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        f.select(0);
        f.main().cmdEdit();
        FrmEdit* d = f.dialog<FrmEdit>();
        d->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("1,5"));
        Driver::click(d, "CmdSave");
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().first().text, QStringLiteral("金额格式不正确！"));
        QVERIFY(d->isVisible());
        QCOMPARE(f.p.column("SELECT Pcon FROM tb_jy"), QStringList{"1.00"});
    }

    void editThatCannotBeSavedSaysWhy_data() {
        // Two reasons that lie in the stored entry and not in what was typed, each with a message
        // of its own.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deleteFirst");
        QTest::addColumn<QString>("message");
        QTest::newRow("deleted meanwhile")
            << kBuy << true << "找不到要修改的记录，它可能已被删除。";
        QTest::newRow("neither buy nor sell")
            << "其他" << false << "这条记录的类型既不是买入也不是卖出，不能修改。";
    }
    // The dialog opens in both cases; the reason comes up when the entry is saved.
    void editThatCannotBeSavedSaysWhy() {
        QFETCH(QString, kind);
        QFETCH(bool, deleteFirst);
        QFETCH(QString, message);
        MainFixture f;
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kind, QStringLiteral("1.00"));
        f.select(0);
        f.main().cmdEdit();
        FrmEdit* d = f.dialog<FrmEdit>();
        // Deletes the row behind the open dialog, as another program could. The dialog still holds
        // the entry and learns of it when saving.
        if (deleteFirst)
            f.p.exec("DELETE FROM tb_jy");
        d->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("2"));
        Driver::click(d, "CmdSave");
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().first().text, message);
        QVERIFY(d->isVisible());
        // Nothing is left where the row was deleted, so the save did not put it back. The entry of
        // the third kind keeps its old amount.
        QCOMPARE(f.p.column("SELECT Pcon FROM tb_jy"),
                 deleteFirst ? QStringList() : QStringList{"1.00"});
    }

    // The window knows one entry when another program adds a second. Adding the new one to the
    // list alone would show two rows and 6; three rows and 1 + 1000 + 5 = 1006 show that the whole
    // file was read.
    void addAfterAnotherProgramWroteShowsTheWholeFile() {
        MainFixture f("INSERT INTO tb_buy VALUES ('苹果')");
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        f.main();
        // Another program adds an entry while the window is open.
        f.p.addRaw(QStringLiteral("2026-12-01 09:00:00"), kSell, QStringLiteral("1000.00"));
        addVia(f.openNew(true), QStringLiteral("5"));
        QCOMPARE(journalRows(&f.main())->rowCount(), 3);
        QCOMPARE(f.total(), QStringLiteral("合计金额：1006 元"));
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy"), QStringList{"3"});
    }

    // Two entries alike in time, kind and item. An edit or a delete that looked for its row by the
    // time stamp would hit both, so the ids have to tell them apart.
    void twoEntriesOfOneSecondAreEditedAndDeletedOneAtATime() {
        TestClock clock;
        MainFixture f("INSERT INTO tb_buy VALUES ('苹果')");
        FrmInOut* d = f.openNew(true);
        // Keeps the dialog open for the second add. The clock stands still between the two, which
        // gives both the same second.
        QTest::mouseClick(d->findChild<QCheckBox*>("ChkAdd"), Qt::LeftButton);
        addVia(d, QStringLiteral("1"));
        addVia(d, QStringLiteral("2"));
        d->close();
        QCOMPARE(f.cell(0, 1), f.cell(1, 1)); // the same second
        f.select(1);
        f.main().cmdEdit();
        f.dialog<FrmEdit>()->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("20"));
        QTest::mouseClick(f.dialog<FrmEdit>()->findChild<QPushButton*>("CmdSave"), Qt::LeftButton);
        // Just the selected second entry became 20.00; the first one still has its 1.00.
        QCOMPARE(f.p.column("SELECT Pcon FROM tb_jy ORDER BY rowid"),
                 (QStringList{"1.00", "20.00"}));
        f.select(0);
        Msg::answerNext(true);
        f.main().cmdDelete();
        QCOMPARE(f.p.column("SELECT Pcon FROM tb_jy ORDER BY rowid"), QStringList{"20.00"});
        QCOMPARE(journalRows(&f.main())->rowCount(), 1);
        QCOMPARE(f.cell(0, 0), QStringLiteral("1")); // renumbered
        QCOMPARE(f.total(), QStringLiteral("合计金额：20 元"));
    }

    // A no leaves both the list and the file as they were. After a yes the list is empty and the
    // total has to read 0, not the 3 from before.
    void deleteAsksFirstAndTheLastDeleteLeavesZero() {
        MainFixture f;
        f.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("3.00"));
        f.select(0);
        Msg::answerNext(false);
        f.main().findChild<QAction*>("MnuDel")->trigger();
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().first().text, QStringLiteral("是否删除本条记录？"));
        QCOMPARE(Msg::recorded().first().icon, Msg::Icon::Question);
        QCOMPARE(journalRows(&f.main())->rowCount(), 1);
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy"), QStringList{"1"});
        f.select(0);
        Msg::answerNext(true);
        f.main().cmdDelete();
        QCOMPARE(journalRows(&f.main())->rowCount(), 0);
        QCOMPARE(f.total(), QStringLiteral("合计金额：0 元"));
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_jy"), QStringList{"0"});
    }

    // Edits and deletes change the list and the total in place; what shows is exactly what
    // reading the file again shows.
    void inPlaceChangesShowWhatAReloadShows() {
        // Compares the window after each change with a second window that reads the file afresh,
        // and counts the resets of the first one's model to make sure that it did not simply
        // reload.
        TestClock clock;
        MainFixture f("INSERT INTO tb_buy VALUES ('苹果'); INSERT INTO tb_sell VALUES ('梨')");
        const char* times[] = {"2026-12-01 08:00:00", "2026-12-02 08:00:00", "2026-12-03 08:00:00",
                               "2026-12-04 08:00:00"};
        // Amounts of 1.25, 2.25, 3.25 and 4.25, alternately bought and sold and each on its own
        // day.
        for (int i = 0; i < 4; ++i)
            f.p.addRaw(QString::fromLatin1(times[i]), i % 2 ? kSell : kBuy,
                       QStringLiteral("%1.25").arg(i + 1));
        // All six columns of each row and the total as one flat list, so a single comparison
        // covers what the window shows.
        const auto shown = [](FrmMain& w) {
            QStringList cells;
            const QAbstractItemModel* rows = journalRows(&w);
            for (int r = 0; r < rows->rowCount(); ++r)
                for (int c = 0; c < 6; ++c)
                    cells << rows->index(r, c).data().toString();
            return cells << w.findChild<QLabel*>("StaBar_2")->text();
        };
        // A new window on the same store reads the journal when it is built, so it serves as the
        // reference.
        const auto matchesReload = [&] {
            FrmMain fresh(f.p.store());
            return shown(f.main()) == shown(fresh);
        };
        const auto editRow = [&](int row, const char* amount) {
            f.select(row);
            f.main().cmdEdit();
            FrmEdit* d = f.dialog<FrmEdit>();
            d->findChild<QLineEdit*>("TxtM")->setText(QString::fromLatin1(amount));
            Driver::click(d, "CmdSave");
            // Deletes the dialog at once instead of waiting for the event loop, so the next
            // editRow() finds its own.
            delete d;
        };
        // A reload resets the model; a change in place does not. The spy has to be set before the
        // first edit to see them all.
        QSignalSpy reloads(journalRows(&f.main()), &QAbstractItemModel::modelReset);
        editRow(1, "100"); // a sell keeps its stamp too
        QCOMPARE(f.cell(1, 1), QStringLiteral("2026-12-02 08:00:00"));
        QVERIFY(matchesReload());
        editRow(2, "-0.25"); // a buy keeps its stamp
        QVERIFY(matchesReload());
        f.select(0);
        Msg::answerNext(true);
        f.main().cmdDelete();
        QCOMPARE(f.cell(0, 0), QStringLiteral("1")); // numbers follow the rows
        QCOMPARE(journalRows(&f.main())->rowCount(), 3);
        QVERIFY(matchesReload());
        addVia(f.openNew(true), QStringLiteral("7"));
        f.select(3);
        Msg::answerNext(true);
        f.main().cmdDelete();
        QVERIFY(matchesReload());
        // The sum by hand: the edits leave 1.25 + 100 - 0.25 + 4.25 = 105.25, deleting row 0 takes
        // off 1.25, and the 7.00 added and deleted again cancels out, which leaves 104.
        QCOMPARE(f.total(), QStringLiteral("合计金额：104 元"));
        QCOMPARE(reloads.count(), 0); // every change went in place

        // Once another program has written the file, the next change reads it again.
        f.p.addRaw(QStringLiteral("2026-12-05 08:00:00"), kBuy, QStringLiteral("1000.00"));
        // The edit itself is an ordinary one. What differs is that the file was changed by another
        // connection since it was loaded, so the list is read anew, exactly once.
        editRow(0, "1");
        QCOMPARE(reloads.count(), 1);
        QVERIFY(matchesReload());
    }
};

// Makes a main() with a QApplication, which the widgets need. The moc file follows the class, as
// Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestEntries)
#include "tst_entries.moc"
