// Every window by keyboard alone and through what a screen reader does: the Tab order of
// each window, option buttons and check boxes changed without a click, the list keys of
// the main window, and Qt's own texts in Chinese.

#include "Driver.h"
#include "Fixture.h"
#include "FrmAdd.h"
#include "FrmEdit.h"
#include "FrmFind.h"
#include "FrmGuide.h"
#include "FrmInOut.h"
#include "FrmLogon.h"
#include "FrmMain.h"
#include "FrmSet.h"
#include "JournalModel.h"
#include "Msg.h"
#include "QtTexts.h"
#include "TestClock.h"
#include "frmAbout.h"

#include "JournalView.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {

void activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// A control's name; Qt's own parts (the tab strip's bar) go by their owner's.
QString nameOf(const QWidget* w) {
    if (!w)
        return QStringLiteral("<no focus>");
    while (w->objectName().startsWith(QLatin1String("qt_")) && w->parentWidget())
        w = w->parentWidget();
    return w->objectName();
}

// The names of the controls that Tab (or Shift+Tab) reaches, one press at a time.
QStringList walk(int presses, bool backwards = false) {
    QStringList names;
    for (int i = 0; i < presses; ++i) {
        QWidget* from = QApplication::focusWidget();
        if (!from)
            return names << QStringLiteral("<no focus>");
        if (backwards)
            QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(from, Qt::Key_Tab);
        names << nameOf(QApplication::focusWidget());
    }
    return names;
}

QStringList reversed(QStringList l) {
    std::reverse(l.begin(), l.end());
    return l;
}

// Walks the whole cycle both ways from `first`, which has the focus.
void checkCycle(const QStringList& order) {
    QCOMPARE(nameOf(QApplication::focusWidget()), order.first());
    QStringList forward = order.mid(1);
    forward << order.first();
    QCOMPARE(walk(int(order.size())), forward);
    QStringList back = reversed(order.mid(1));
    back << order.first();
    QCOMPARE(walk(int(order.size()), true), back);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(installChineseQtTexts(*qApp)); }
    void init() { Msg::startRecording(); }
    void cleanup() { Msg::startRecording(); }

    // Enter on a question takes its default: 是 for most, 否 where the answer throws away
    // what cannot come back.
    void enterOnAQuestionTakesItsDefault_data() {
        QTest::addColumn<int>("byDefault");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("button");
        QTest::newRow("是") << int(Msg::Default::Yes) << true << QStringLiteral("是(&Y)");
        QTest::newRow("否, a wipe") << int(Msg::Default::No) << false << QStringLiteral("否(&N)");
    }
    void enterOnAQuestionTakesItsDefault() {
        QFETCH(int, byDefault);
        QFETCH(bool, yes);
        QFETCH(QString, button);
        Msg::stopRecording();
        QString focused;
        QTimer::singleShot(0, qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            focused = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(
            Msg::ask(nullptr, QStringLiteral("是否？"), Msg::kTitleInfo, Msg::Default(byDefault)),
            yes);
        QCOMPARE(focused, button);
    }

    void logonTabOrder() {
        ProgramDir p;
        FrmLogon w(p.store());
        activate(&w);
        checkCycle({"TxtPwd", "CmdOk", "CmdExit"});
    }

    // The date picker is one stop, and its parts are still reached with the arrows.
    void newEntryTabOrder() {
        MainWindowFixture m("INSERT INTO tb_buy VALUES ('苹果')");
        m.main().cmdBuy();
        auto* d = m.dialog<FrmInOut>();
        activate(d);
        // It opens on the item: the date is today's.
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("CmbLx"));
        d->findChild<QWidget*>("DtDate")->setFocus();
        checkCycle({"DtDate", "CmbLx", "TxtM", "Txtbz", "CmdAdd", "CmdExit", "ChkAdd", "LvAdded"});
        // Within the picker the arrows still move between year, month and day.
        auto* date = d->findChild<QDateEdit*>("DtDate");
        date->setDate(QDate(2026, 6, 15));
        date->setFocus();
        date->setCurrentSection(QDateTimeEdit::YearSection);
        QTest::keyClick(date, Qt::Key_Up);
        QCOMPARE(date->date(), QDate(2027, 6, 15));
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(date, Qt::Key_Right);
        QCOMPARE(date->currentSection(), QDateTimeEdit::MonthSection);
        QTest::keyClick(date, Qt::Key_Up);
        QCOMPARE(date->date(), QDate(2027, 7, 15));
        QCOMPARE(QApplication::focusWidget(), date);
        // Ctrl+Right and Ctrl+Left go from part to part and stay in the picker.
        QTest::keyClick(date, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(date->currentSection(), QDateTimeEdit::DaySection);
        QTest::keyClick(date, Qt::Key_Right, Qt::ControlModifier); // the last part: stays
        QCOMPARE(QApplication::focusWidget(), date);
        QCOMPARE(date->currentSection(), QDateTimeEdit::DaySection);
        QTest::keyClick(date, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClick(date, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(date->currentSection(), QDateTimeEdit::YearSection);
        QCOMPARE(QApplication::focusWidget(), date);
        // F4 opens the calendar, Esc closes it, Enter in it takes the day.
        QTest::keyClick(date, Qt::Key_F4);
        QTRY_VERIFY(date->calendarWidget()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // the next day
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!date->calendarWidget()->isVisible());
        QCOMPARE(date->date(), QDate(2027, 7, 16));
    }

    void editTabOrder() {
        MainWindowFixture m;
        m.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        journalList(&m.main())->setCurrentIndex(journalRows(&m.main())->index(0, 0));
        m.main().cmdEdit();
        auto* d = m.dialog<FrmEdit>();
        activate(d);
        d->findChild<QWidget*>("DtDate")->setFocus();
        checkCycle({"DtDate", "CmbLx", "TxtM", "TxtBz", "CmdSave", "CmdExit"});
    }

    // The list is one stop: Tab goes on to the close button.
    // Ctrl+F in the main window opens the query window at its search box; what is typed
    // there narrows the journal in memory as it does the file's.
    void ctrlFOpensTheQueryAtItsSearchBox() {
        TestClock clock; // 2026-12-13: the query's range is the 12th to the 14th
        MainWindowFixture m;
        m.p.addRaw(u"2026-12-13 08:00:00"_qs, kBuy, u"面粉"_qs, u"12.50"_qs, u"张三"_qs);
        m.p.addRaw(u"2026-12-13 09:00:00"_qs, kSell, u"大米"_qs, u"20.00"_qs, QString());
        activate(&m.main());
        QTest::keyClick(&m.main(), Qt::Key_F, Qt::ControlModifier);
        QCoreApplication::processEvents();
        auto* d = m.dialog<FrmFind>();
        QVERIFY(d);
        activate(d);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("TxtSearch"));
        QCOMPARE(d->model()->rowCount(), 2);
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, u"张"_qs);
        QApplication::sendEvent(QApplication::focusWidget(), &typed);
        QCoreApplication::processEvents();
        QCOMPARE(d->model()->rowCount(), 1);
        QCOMPARE(d->model()->index(0, JournalModel::ColItem).data().toString(), u"面粉"_qs);
        // Alt+K comes back to it from anywhere in the window.
        d->findChild<QWidget*>("DtA")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::AltModifier);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("TxtSearch"));
    }

    // F1 opens the About box, which the mouse opens from the picture.
    void f1OpensTheAboutBox() {
        MainWindowFixture m;
        activate(&m.main());
        QTest::keyClick(&m.main(), Qt::Key_F1);
        QCoreApplication::processEvents();
        QVERIFY(m.dialog<frmAbout>());
    }

    // G opens the guide, in Chinese, on what a new user must know; Esc closes it.
    void gOpensTheGuide() {
        MainWindowFixture m;
        activate(&m.main());
        QTest::keyClick(&m.main(), Qt::Key_G);
        QCoreApplication::processEvents();
        auto* guide = m.dialog<FrmGuide>();
        QVERIFY(guide);
        const QString text = guide->findChild<QTextBrowser*>("TxtGuide")->toPlainText();
        for (const char* must : {"Ctrl+Enter", "自动备份", "U 盘", "换一台电脑", "忘记密码无法找回",
                                 "QUILLORY_DB_KEY", "任何拿到它的人都能用 Quillory 打开"})
            QVERIFY2(text.contains(QString::fromUtf8(must)), must);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("TxtGuide"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!m.dialog<FrmGuide>());
    }

    void queryTabOrder() {
        MainWindowFixture m;
        m.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        m.main().cmdFind();
        auto* d = m.dialog<FrmFind>();
        activate(d);
        d->findChild<QWidget*>("DtA")->setFocus();
        checkCycle({"DtA", "DtB", "CmbLx", "Command2", "Lv", "CmdExit", "TxtSearch", "ChkBalance",
                    "CmdItems", "ChkByTime", "CmdExport", "CmdPrint", "CmdChart"});
    }

    void itemNameDialogTabOrder() {
        MainWindowFixture m;
        m.main().cmdSet();
        auto* set = m.dialog<FrmSet>();
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(1);
        Driver::click(set, "CmdAdd");
        auto* add = set->findChild<FrmAdd*>();
        activate(add);
        add->findChild<QWidget*>("TxtStr")->setFocus();
        checkCycle({"TxtStr", "CmdOK", "CmdExit", "ChkSave"});
    }

    // Only the selected page's controls are in the Tab order, from the opening on.
    void settingsTabOrderStaysOnItsPage() {
        MainWindowFixture m;
        m.main().cmdSet();
        auto* set = m.dialog<FrmSet>();
        activate(set);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("tbsOptions"));
        checkCycle(
            {"tbsOptions", "TxtOldPwd", "TxtNewPwd1", "TxtNewPwd2", "CmdPwdOk", "CmdPwdCancel"});
        auto* tabs = set->findChild<QTabWidget*>("tbsOptions");
        tabs->setCurrentIndex(2);
        tabs->setFocus();
        // Top to bottom; of the two options only the chosen one is a stop, and the restore
        // box and its button are off in backup mode. The change log's day comes last (its
        // button is off while the log is empty), then the program's own copies.
        const QStringList copies{"ChkAuto", "CmdAutoNow", "TxtAutoDir", "CmdAutoDir"};
        checkCycle(QStringList{"tbsOptions", "OptBak", "TxtBak", "CmdBak", "CmdStart", "CmdDataAdd",
                               "CmdDataExit", "DtLog"} +
                   copies);
        set->findChild<QRadioButton*>("OptBak")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // to restore mode
        QVERIFY(set->findChild<QRadioButton*>("OptRef")->isChecked());
        QVERIFY(set->findChild<QFrame*>("Frame2")->isEnabled());
        QVERIFY(!set->findChild<QFrame*>("Frame1")->isEnabled());
        tabs->setFocus();
        checkCycle(QStringList{"tbsOptions", "OptRef", "TxtRef", "CmdRef", "CmdStart", "CmdDataAdd",
                               "CmdDataExit", "DtLog"} +
                   copies);
        const QStringList reached = walk(12);
        for (const QString& name : reached) {
            QWidget* w = set->findChild<QWidget*>(name);
            QVERIFY2(name == QLatin1String("tbsOptions") || tabs->isAncestorOf(w) ||
                         set->page(2)->isAncestorOf(w),
                     qPrintable(name));
        }
        QVERIFY(reached.contains(QStringLiteral("CmdDataAdd")));
        // One "确定(&O)" button is live for a screen reader: the data page's.
        int liveOk = 0;
        for (auto* b : set->findChildren<QPushButton*>())
            liveOk += b->text() == QStringLiteral("确定(&O)") && b->isVisible() && b->isEnabled();
        QCOMPARE(liveOk, 1);
    }

    // The names page by keyboard: Tab into the list selects its current name, so 修改
    // finds one; Esc closes the window from this page as from the others.
    void namesPageByKeyboard() {
        MainWindowFixture m("INSERT INTO tb_buy VALUES ('苹果'), ('梨')");
        m.main().cmdSet();
        auto* set = m.dialog<FrmSet>();
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(1);
        activate(set);
        set->findChild<QWidget*>("OptBuy")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* list = set->findChild<QListWidget*>("Lt");
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("苹果"));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("梨"));
        QPointer<FrmSet> alive(set);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!alive || !alive->isVisible());
        QVERIFY(Msg::recorded().isEmpty());
    }

    // A screen reader's toggle (or a change in code) does what a click does, once.
    void optionsAndCheckBoxesActOnEveryChange() {
        MainWindowFixture m(
            "INSERT INTO tb_buy VALUES ('苹果'); INSERT INTO tb_sell VALUES ('香蕉')");
        m.main().cmdSet();
        auto* set = m.dialog<FrmSet>();
        auto* lt = set->findChild<QListWidget*>("Lt");
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(1);
        set->findChild<QRadioButton*>("OptSell")->toggle();
        QCOMPARE(lt->count(), 1);
        QCOMPARE(lt->item(0)->text(), QStringLiteral("香蕉"));
        set->findChild<QRadioButton*>("OptBuy")->setChecked(true);
        QCOMPARE(lt->item(0)->text(), QStringLiteral("苹果"));

        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(2);
        set->findChild<QRadioButton*>("OptRef")->toggle();
        QVERIFY(set->findChild<QFrame*>("Frame2")->isEnabled());
        QVERIFY(!set->findChild<QFrame*>("Frame1")->isEnabled());
        set->findChild<QRadioButton*>("OptBak")->setChecked(true);
        QVERIFY(set->findChild<QFrame*>("Frame1")->isEnabled());
        QVERIFY(!set->findChild<QFrame*>("Frame2")->isEnabled());

        // The item-name dialog's option, stored at its change.
        set->findChild<QTabWidget*>("tbsOptions")->setCurrentIndex(1);
        Driver::click(set, "CmdAdd");
        set->findChild<FrmAdd*>()->findChild<QCheckBox*>("ChkSave")->toggle();
        QCOMPARE(m.p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'booladd'"),
                 QStringList{"1"});
        delete set;

        // The new entry dialog's option likewise.
        m.main().cmdBuy();
        auto* in = m.dialog<FrmInOut>();
        in->findChild<QCheckBox*>("ChkAdd")->toggle();
        QCOMPARE(m.p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'boolbuy'"),
                 QStringList{"1"});
        in->findChild<QCheckBox*>("ChkAdd")->setChecked(false);
        QCOMPARE(m.p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'boolbuy'"),
                 QStringList{"0"});
        QVERIFY(Msg::recorded().isEmpty());
    }

    void queryKindBoxActsOnEveryChange() {
        MainWindowFixture m;
        m.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        m.p.addRaw(QStringLiteral("2026-12-01 09:00:00"), kSell, QStringLiteral("2.00"));
        m.main().cmdFind();
        auto* d = m.dialog<FrmFind>();
        d->findChild<QDateEdit*>("DtA")->setDate(QDate(2026, 12, 1));
        d->findChild<QDateEdit*>("DtB")->setDate(QDate(2026, 12, 2));
        d->findChild<QComboBox*>("CmbLx")->setCurrentIndex(2);
        QCOMPARE(d->model()->rowCount(), 1);
        QCOMPARE(d->findChild<QLabel*>("LblTj")->text(), QStringLiteral("卖出金额合计为：2 元"));
    }

    void listKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("opens"); // a dialog's name, "ask" or "menu"
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "FrmEdit";
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "FrmEdit";
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << "ask";
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << 0 << "menu";
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "menu";
    }
    void listKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, opens);
        MainWindowFixture m;
        m.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        JournalView* lv = journalList(&m.main());
        lv->setFocus();
        auto* menu = m.main().findChild<QMenu*>("Mnumain");
        const auto press = [&] {
            QTest::keyClick(lv, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTest::qWait(20); // the command runs once the key has been delivered
        };
        // Nothing is selected: the key does nothing.
        press();
        QVERIFY(!m.dialog<QDialog>());
        QVERIFY(Msg::recorded().isEmpty());
        QVERIFY(!menu->isVisible());

        lv->setCurrentIndex(journalRows(&m.main())->index(0, 0));
        Msg::answerNext(false);
        press();
        if (opens == QLatin1String("ask")) {
            QCOMPARE(Msg::recorded().size(), 1);
            QCOMPARE(Msg::recorded().first().text, QStringLiteral("是否删除本条记录？"));
        } else if (opens == QLatin1String("menu")) {
            QTRY_VERIFY(menu->isVisible());
            // Opened by a key, it starts on its first command.
            QCOMPARE(menu->activeAction(), menu->actions().first());
            menu->hide();
        } else {
            QTRY_VERIFY(m.main().findChild<QDialog*>(opens));
        }
    }

    void burstOfShortcutsOpensOneWindow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("A") << int(Qt::Key_A) << "FrmInOut";
        QTest::newRow("F") << int(Qt::Key_F) << "FrmFind";
        QTest::newRow("S") << int(Qt::Key_S) << "FrmSet";
    }
    void burstOfShortcutsOpensOneWindow() {
        QFETCH(int, key);
        QFETCH(QString, dialog);
        MainWindowFixture m;
        JournalView* lv = journalList(&m.main());
        lv->setFocus();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(lv, Qt::Key(key)); // faster than any window can open
        QTest::qWait(50);
        QCOMPARE(m.main().findChildren<QDialog*>(dialog).size(), 1);
    }

    void passwordBoxesShowStars() {
        MainWindowFixture m;
        FrmLogon logon(m.p.store());
        m.main().cmdSet();
        auto* set = m.dialog<FrmSet>();
        for (QLineEdit* box :
             {logon.findChild<QLineEdit*>("TxtPwd"), set->findChild<QLineEdit*>("TxtOldPwd"),
              set->findChild<QLineEdit*>("TxtNewPwd1"), set->findChild<QLineEdit*>("TxtNewPwd2")}) {
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            QCOMPARE(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box),
                     int('*'));
        }
    }

    void qtSpeaksChinese() {
        QMessageBox box(QMessageBox::Question, QStringLiteral("提示信息"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
