// Every window as a screen reader finds it through Qt's accessibility interfaces: one
// window per window (no control inside anything reported as a window of its own), a name
// on every control that takes the focus, and a value on every combo box that has items.
// Then what a reader is told as keys change things: a combo box's new value, a query's
// total, the row a list is on when the focus comes into it.

#include "Clock.h"
#include "DatePicker.h"
#include "Driver.h"
#include "Fixture.h"
#include "FrmAdd.h"
#include "FrmBin.h"
#include "FrmEdit.h"
#include "FrmFind.h"
#include "FrmHistory.h"
#include "FrmInOut.h"
#include "FrmLogon.h"
#include "FrmMain.h"
#include "FrmSet.h"
#include "JournalView.h"
#include "Msg.h"
#include "Panel.h"
#include "QtTexts.h"
#include "SaveFile.h"
#include "frmAbout.h"

#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

QString describe(const QAccessibleInterface* a) {
    const QObject* o = a->object();
    return QStringLiteral("%1 (role %2)")
        .arg(o ? o->objectName() + QLatin1Char(' ') + QLatin1String(o->metaObject()->className())
               : QStringLiteral("<no object>"))
        .arg(int(a->role()));
}

bool isWindowRole(QAccessible::Role r) {
    // Border is what a plain frame reports; it reaches a screen reader as a window frame.
    return r == QAccessible::Window || r == QAccessible::Dialog || r == QAccessible::Border;
}

// Walks the window's tree and lists what a screen reader would stumble over.
void collect(QAccessibleInterface* a, bool top, QStringList& faults) {
    if (!a || !a->isValid())
        return;
    if (!top && isWindowRole(a->role()))
        faults << QStringLiteral("a window inside the window: ") + describe(a);
    auto* w = qobject_cast<QWidget*>(a->object());
    const bool shown = w && w->isVisible();
    if (shown && w->isEnabled() && w->focusPolicy() != Qt::NoFocus &&
        a->text(QAccessible::Name).trimmed().isEmpty())
        faults << QStringLiteral("no name: ") + describe(a);
    // The value as its text too, which is what a reader asks a combo box for.
    if (auto* combo = qobject_cast<QComboBox*>(w);
        combo && shown && combo->count() > 0 &&
        (a->text(QAccessible::Value).isEmpty() || !a->textInterface() ||
         a->textInterface()->text(0, -1) != combo->currentText()))
        faults << QStringLiteral("no value: ") + describe(a);
    // A list's cells are its own business; they are checked with the list.
    if (qobject_cast<QAbstractItemView*>(w))
        return;
    for (int i = 0; i < a->childCount(); ++i)
        collect(a->child(i), false, faults);
}

// What a screen reader would stumble over in the window, each fault named after it.
QStringList faultsOf(QWidget* window) {
    window->show();
    QCoreApplication::processEvents();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(window);
    QStringList faults;
    if (!a || !(a->role() == QAccessible::Window || a->role() == QAccessible::Dialog))
        faults << QStringLiteral("the window is not reported as one: ") +
                      (a ? describe(a) : QStringLiteral("<none>"));
    else if (a->text(QAccessible::Name).isEmpty())
        faults << QStringLiteral("the window has no title");
    collect(a, true, faults);
    for (QString& f : faults)
        f.prepend(window->objectName() + QStringLiteral(": "));
    return faults;
}

// What the program tells a screen reader of its own accord, while the object is alive.
class Heard {
public:
    Heard() {
        listenToScreenReaderEvents([this](QAccessibleEvent* event) { take(event); });
    }
    ~Heard() { listenToScreenReaderEvents(nullptr); }
    // The texts told as inserted into `object`.
    QStringList inserted(const QObject* object) const {
        QStringList texts;
        for (const Event& e : m_events)
            if (e.object == object && e.type == QAccessible::TextInserted)
                texts << e.text;
        return texts;
    }
    // The children of `object` the focus was reported on.
    QList<int> focusedChildren(const QObject* object) const {
        QList<int> children;
        for (const Event& e : m_events)
            if (e.object == object && e.type == QAccessible::Focus && e.child >= 0)
                children << e.child;
        return children;
    }
    void clear() { m_events.clear(); }

private:
    struct Event {
        QAccessible::Event type;
        const QObject* object;
        int child;
        QString text;
    };
    void take(QAccessibleEvent* event) {
        QString text;
        if (event->type() == QAccessible::TextInserted)
            text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
        m_events.append({event->type(), event->object(), event->child(), text});
    }
    QList<Event> m_events;
};

} // namespace

class TestAccessible : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(installChineseQtTexts(*qApp)); }
    void init() { Msg::startRecording(); }
    void cleanup() { Msg::stopRecording(); }

    void logonWindow() {
        ProgramDir p;
        FrmLogon w(p.store());
        const QStringList faults = faultsOf(&w);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void mainWindowAndItsDialogs() {
        MainWindowFixture m(
            "INSERT INTO tb_buy VALUES ('苹果'); INSERT INTO tb_sell VALUES ('米')");
        m.p.addRaw(QStringLiteral("2026-12-01 08:00:00"), kBuy, QStringLiteral("1.00"));
        FrmMain& w = m.main();
        QStringList faults = faultsOf(&w);

        w.cmdBuy();
        faults << faultsOf(m.dialog<FrmInOut>());
        delete m.dialog<FrmInOut>();

        journalList(&w)->setCurrentIndex(journalRows(&w)->index(0, 0));
        w.cmdEdit();
        faults << faultsOf(m.dialog<FrmEdit>());
        delete m.dialog<FrmEdit>();

        w.cmdFind();
        auto* find = m.dialog<FrmFind>();
        faults << faultsOf(find);
        delete find;

        w.cmdSet();
        auto* set = m.dialog<FrmSet>();
        auto* tabs = set->findChild<QTabWidget*>("tbsOptions");
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            faults << faultsOf(set);
        }
        // The page shown is the selected tab, as a reader asks a page tab list.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QList<bool> selected;
            for (int i = 0; i < bar->childCount(); ++i)
                if (bar->child(i)->role() == QAccessible::PageTab)
                    selected << bar->child(i)->state().selected;
            QList<bool> expected(tabs->count(), false);
            expected[page] = true;
            QCOMPARE(selected, expected);
        }
        tabs->setCurrentIndex(1);
        Driver::click(set, "CmdAdd");
        faults << faultsOf(set->findChild<FrmAdd*>());
        delete set;

        w.cmdBin();
        faults << faultsOf(m.dialog<FrmBin>());
        delete m.dialog<FrmBin>();

        journalList(&w)->selectRow(0);
        w.cmdHistory();
        faults << faultsOf(m.dialog<FrmHistory>());
        delete m.dialog<FrmHistory>();

        // The About picture offers a screen reader a press action, with its key.
        QAccessibleInterface* picture =
            QAccessible::queryAccessibleInterface(w.findChild<QWidget*>("ImgAbout"));
        QAccessibleActionInterface* action = picture->actionInterface();
        QVERIFY(action);
        QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        QCOMPARE(action->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 QStringList{QStringLiteral("F1")});
        action->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(m.dialog<frmAbout>());
        faults << faultsOf(m.dialog<frmAbout>());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void printPreviewAndCalendarByKeyboard() {
        MainWindowFixture m(
            "INSERT INTO tb_buy VALUES ('苹果'); INSERT INTO tb_sell VALUES ('米')");
        m.p.addRaw(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), kBuy,
                   QStringLiteral("1.00"));
        m.main().cmdFind();
        auto* find = m.dialog<FrmFind>();
        find->show();

        // Every button of the preview's tool bar is on the Tab chain, and whatever takes
        // the focus there has a name; Tab goes on from the tool bar to the pages.
        QStringList faults, unreachable, tabbed;
        int buttons = 0;
        QTimer::singleShot(0, [&] {
            QPrintPreviewDialog* preview = nullptr;
            for (int tries = 0; !preview && tries < 500; ++tries) {
                preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
                if (!preview)
                    QTest::qWait(10);
            }
            if (!preview)
                return;
            faults = faultsOf(preview);
            // Tab goes round the tool bar and on to the pages, and back.
            QApplication::setActiveWindow(preview);
            preview->findChild<QToolButton*>()->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 40; ++i) {
                QWidget* now = QApplication::focusWidget();
                tabbed << (now ? now->metaObject()->className() + QStringLiteral(":") +
                                     now->accessibleName()
                               : QStringLiteral("none"));
                QTest::keyClick(now ? now : preview, Qt::Key_Tab);
            }
            for (QToolButton* b : preview->findChildren<QToolButton*>()) {
                if (!b->isVisible())
                    continue;
                ++buttons;
                if (!(b->focusPolicy() & Qt::TabFocus))
                    unreachable << b->text();
            }
            preview->reject();
        });
        Driver::click(find, "CmdPrint");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(buttons >= 10);
        QVERIFY2(tabbed.contains(QStringLiteral("GraphicsView:预览页面")),
                 qPrintable(tabbed.join(QLatin1Char(' '))));
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QLatin1Char(' '))));

        // The calendar opens with the focus on something with a name.
        QApplication::setActiveWindow(find);
        auto* from = find->findChild<DatePicker*>(QStringLiteral("DtA"));
        from->setFocus();
        from->showCalendar();
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && focused != from);
        QCOMPARE(QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name),
                 QStringLiteral("日历"));
        QTest::keyClick(focused, Qt::Key_Escape);
    }

    void fileDialogListsInChinese() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("备份")));
        QFile file(dir.filePath(QStringLiteral("a.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QDateTime changed(QDate(2026, 3, 9), QTime(7, 5));
        QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
        file.close();

        // What the save dialog shows, read while it is open.
        QStringList selected, cells, comboNames;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            selected = dialog->selectedFiles();
            for (auto* box : dialog->findChildren<QComboBox*>())
                comboNames << box->accessibleName();
            dialog->setViewMode(QFileDialog::Detail);
            auto* view = dialog->findChild<QTreeView*>();
            QAbstractItemModel* rows = view ? view->model() : nullptr;
            for (int tries = 0; rows && rows->rowCount(view->rootIndex()) < 2 && tries < 200;
                 ++tries)
                QTest::qWait(10);
            for (int r = 0; rows && r < rows->rowCount(view->rootIndex()); ++r) {
                QStringList row;
                for (int c : {0, 2, 3})
                    row << rows->index(r, c, view->rootIndex()).data().toString();
                cells << row.join(QLatin1Char('|'));
            }
            dialog->reject();
        });
        const QString suggested = dir.filePath(QStringLiteral("报表.csv"));
        QCOMPARE(chooseSaveFile(nullptr, QStringLiteral("导出"), suggested,
                                QStringLiteral("CSV 文件 (*.csv)")),
                 QString());
        QCOMPARE(selected, QStringList{suggested});
        cells.sort();
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells[0].section(QLatin1Char('|'), 0, 0), QStringLiteral("a.csv"));
        QCOMPARE(cells[0].section(QLatin1Char('|'), 2), QStringLiteral("2026-03-09 07:05"));
        QCOMPARE(cells[1].section(QLatin1Char('|'), 0, 1), QStringLiteral("备份|文件夹"));
        // Its combo boxes have names a reader says.
        comboNames.sort();
        QCOMPARE(comboNames, (QStringList{QStringLiteral("文件类型"), QStringLiteral("查找范围")}));
    }

    // What a command shows without moving the focus is said as it is shown: the sums of a
    // search once the keys pause, what an undo did (the status bar's words), what came
    // back from the bin.
    void resultsShownWithoutAFocusAreSaid() {
        const auto said = [](QWidget* window) {
            Announcement* note = window->findChild<Announcement*>();
            return note && note->isVisible() ? note->accessibleName() : QString();
        };
        MainWindowFixture m;
        const QString now = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        m.p.addRaw(now, kBuy, QStringLiteral("flour"), QStringLiteral("1.25"), QString());
        m.p.addRaw(now, kSell, QStringLiteral("米"), QStringLiteral("9.00"), QString());
        QVERIFY(reloadJournal(m.main()));
        m.main().cmdFind();
        auto* find = m.dialog<FrmFind>();
        find->show();
        QApplication::setActiveWindow(find);
        auto* box = find->findChild<QLineEdit*>(QStringLiteral("TxtSearch"));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box, QStringLiteral("fl"));
        QTest::qWait(200);
        QCOMPARE(said(find), QString()); // not at every key
        QTRY_COMPARE(said(find), find->findChild<QLabel*>(QStringLiteral("LblSums"))->text());
        QVERIFY(said(find).startsWith(QStringLiteral("共 1 条")));
        find->close();

        QApplication::setActiveWindow(&m.main());
        QVERIFY(m.p.store().journal.deleteEntry(1));
        QVERIFY(reloadJournal(m.main()));
        m.main().cmdUndo();
        QTRY_VERIFY(said(&m.main()).startsWith(QStringLiteral("已撤销")));

        QVERIFY(m.p.store().journal.deleteEntry(2));
        FrmBin bin(m.p.store().session);
        bin.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(bin.reload());
        bin.show();
        QApplication::setActiveWindow(&bin);
        bin.findChild<QWidget*>(QStringLiteral("LvBin"))->setFocus();
        Driver::click(&bin, "CmdRestore");
        QTRY_COMPARE(said(&bin), QStringLiteral("已恢复：卖出 米 9.00 元"));
        bin.close();

        // The settings say which page shows as they open and after Ctrl+Tab, where the
        // focus stays where it was.
        QApplication::setActiveWindow(&m.main());
        m.main().cmdSet();
        auto* set = m.dialog<FrmSet>();
        set->show();
        QApplication::setActiveWindow(set);
        QTRY_COMPARE(said(set), QStringLiteral("修改密码 页"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(said(set), QStringLiteral("基本信息 页"));
    }

    void keysThatChangeAValueAreHeard() {
        MainWindowFixture m(
            "INSERT INTO tb_buy VALUES ('苹果'); INSERT INTO tb_sell VALUES ('米')");
        const QString now = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        m.p.addRaw(now, kBuy, QStringLiteral("1.25"));
        m.p.addRaw(now, kBuy, QStringLiteral("2.00"));
        m.p.addRaw(now, kSell, QStringLiteral("9.00"));
        m.main().cmdFind();
        auto* find = m.dialog<FrmFind>();
        find->show();
        QApplication::setActiveWindow(find);
        auto* kind = find->findChild<QComboBox*>(QStringLiteral("CmbLx"));
        kind->setFocus();
        QTRY_VERIFY(kind->hasFocus());

        Heard heard;
        // A reader reads the box as the focus comes to it.
        QVERIFY(QAccessible::queryAccessibleInterface(kind)->textInterface());
        // Down on the kind: its new value is told as its new text, and the query it runs
        // has its total said as a notification, as the window shows it.
        QTest::keyClick(kind, Qt::Key_Down);
        QCOMPARE(heard.inserted(kind), QStringList{QStringLiteral("买入")});
        Announcement* note = nullptr;
        QTRY_VERIFY((note = find->findChild<Announcement*>()) && note->isVisible());
        const auto* total = find->findChild<QLabel*>(QStringLiteral("LblTj"));
        QVERIFY(total->text().startsWith(QStringLiteral("买入金额合计为：")));
        QCOMPARE(note->accessibleName(), total->text() + QStringLiteral("，共 2 条"));
        QAccessibleInterface* said = QAccessible::queryAccessibleInterface(note);
        QCOMPARE(said->role(), QAccessible::Notification);
        // Of the application: a reader would otherwise say the window and its texts first.
        QCOMPARE(said->parent()->role(), QAccessible::Application);
        QCOMPARE(said->text(QAccessible::Name), note->accessibleName());
        QTest::keyClick(kind, Qt::Key_Down);
        QCOMPARE(heard.inserted(kind),
                 (QStringList{QStringLiteral("买入"), QStringLiteral("卖出")}));
        QTRY_COMPARE(note->accessibleName(), total->text() + QStringLiteral("，共 1 条"));

        // A value set by the program, not by a key in the box, is not announced.
        heard.clear();
        kind->clearFocus();
        kind->setCurrentIndex(0);
        QVERIFY(heard.inserted(kind).isEmpty());

        // Tab into the list: the reader is sent to the row it is on.
        auto* list = journalList(find);
        list->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(heard.focusedChildren(list).size(), 1);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        QAccessibleInterface* cell = table->child(heard.focusedChildren(list).front());
        QVERIFY(cell && cell->tableCellInterface());
        QCOMPARE(cell->tableCellInterface()->rowIndex(), list->currentIndex().row());
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
