// Every window as a screen reader finds it through Qt's accessibility interfaces: one
// window per window (no control inside anything reported as a window of its own), a name
// on every control that takes the focus, and a value on every combo box that has items.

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
#include "QtTexts.h"
#include "frmAbout.h"

#include <QAccessible>
#include <QComboBox>
#include <QTabWidget>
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
        a->text(QAccessible::Name).trimmed().isEmpty() &&
        !w->objectName().startsWith(QLatin1String("qt_")))
        faults << QStringLiteral("no name: ") + describe(a);
    if (auto* combo = qobject_cast<QComboBox*>(w);
        combo && shown && combo->count() > 0 && a->text(QAccessible::Value).isEmpty())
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
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
