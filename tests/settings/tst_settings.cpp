/*
 * Opens the settings dialog through the main window, works its controls by simulated clicks and
 * keys, and compares the outcome with the widgets, the recorded messages and the database tables.
 * Every test builds a SetFixture, which owns the data directory object and the main window and
 * hands out widgets by object name. SQL given to the fixture runs before the window is built, so
 * the dialog finds those rows when it opens. The small dialog for adding and renaming names is
 * reached through the same fixture. The message recorder is shared by the tests and restarted
 * before each, so message counts begin at zero. Data-driven tests take their rows from the
 * function of the same name ending in _data.
 */
#include "AutoBackup.h"
#include "DataFile.h"
#include "Driver.h"
#include "Fixture.h"
#include "FrmAdd.h"
#include "FrmMain.h"
#include "FrmSet.h"
#include "Msg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct SetFixture {
    ProgramDir p;
    // Declared after p and so destroyed before it: the window was built on p.store(), which has to
    // be there until the window is gone.
    std::unique_ptr<FrmMain> main;
    // Borrowed, as the dialog belongs to the main window. It is not cleared when the dialog is
    // deleted, so a test that closes the dialog must watch a QPointer and look the dialog up
    // again, as cancelButtonsClose does.
    FrmSet* set = nullptr;

    explicit SetFixture(const char* sql = nullptr) {
        if (sql)
            p.exec(sql);
        main = std::make_unique<FrmMain>(p.store());
        main->show();
        main->cmdSet();
        // findChild gives null if cmdSet opened no dialog; the first test checks for that
        // explicitly.
        set = main->findChild<FrmSet*>();
    }
    // Finds a widget by object name and type, at any depth. The result is never null: a wrong
    // name, or a right name with the wrong type, ends the whole test program through qFatal.
    // QVERIFY cannot serve here, because on failure it returns without a value.
    template <class T> T* get(const char* name) const {
        T* w = set->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    QListWidget* lt() const { return get<QListWidget>("Lt"); }
    // Gives the texts in the order shown, so comparing the result checks the order of the list as
    // well as its contents.
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < lt()->count(); ++i)
            out << lt()->item(i)->text();
        return out;
    }
    // As a user would: to the button's page first, then the click.
    void click(const char* name) {
        // The common base class lets one helper click push buttons, radio buttons and check boxes
        // alike.
        auto* button = get<QAbstractButton>(name);
        for (int i = 0; i < 3; ++i)
            if (set->page(i)->isAncestorOf(button))
                get<QTabWidget>("tbsOptions")->setCurrentIndex(i);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The dialog opened last.
    FrmAdd* add() const {
        // Children are listed in the order they were added, so the newest comes last. A dialog
        // that has closed but still waits for its deletion stands before it and is passed over.
        const QList<FrmAdd*> all = set->findChildren<FrmAdd*>();
        return all.isEmpty() ? nullptr : all.last();
    }
    // Serves adding and renaming alike. The text replaces whatever the box held, and the save
    // button is whichever of the two the dialog shows: CmdOK when adding, CmdEdit when renaming. A
    // dialog must be open, since add() is used without a check.
    void typeAndSave(const QString& text) {
        auto* txt = add()->findChild<QLineEdit*>("TxtStr");
        txt->setText(text);
        QTest::mouseClick(
            add()->findChild<QPushButton*>(
                add()->findChild<QPushButton*>("CmdOK")->isVisible() ? "CmdOK" : "CmdEdit"),
            Qt::LeftButton);
    }
    // Each page adds 1 if it is both visible and enabled, otherwise 0. isVisible also needs the
    // ancestors to be shown, so the count means something only while the dialog is on the screen.
    int visiblePages() const {
        int n = 0;
        for (int i = 0; i < 3; ++i)
            n += set->page(i)->isVisible() && set->page(i)->isEnabled();
        return n;
    }
};
} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each data row too, not just once per function, which is why a row
    // can expect exactly one message.
    void init() { Msg::startRecording(); }

    void opensWithBuyNamesAndTheRememberedPath() {
        // The name in tb_sell is there to be absent from the list, which starts with the names of
        // tb_buy. The path is set by UPDATE, so its row must already exist in a new file.
        SetFixture f(
            "INSERT INTO tb_buy VALUES ('苹果'), ('梨'); INSERT INTO tb_sell VALUES ('香蕉');"
            "UPDATE tb_sysinf SET sysvalue = '/media/usb/databak.hdb' WHERE syskey = 'datapath'");
        QVERIFY(f.set && f.set->isVisible());
        QCOMPARE(f.set->windowTitle(), QStringLiteral("软件设置"));
        auto* tabs = f.get<QTabWidget>("tbsOptions");
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("修改密码"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("基本信息"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("数据库操作"));
        QCOMPARE(tabs->currentIndex(), 0);
        // isAncestorOf is false for the widget itself and for null, so the focus has to be on
        // something inside the tab widget.
        QVERIFY(tabs->isAncestorOf(f.set->focusWidget()));
        QCOMPARE(f.listed(), (QStringList{"苹果", "梨"}));
        QVERIFY(f.get<QRadioButton>("OptBuy")->isChecked());
        QCOMPARE(f.get<QLineEdit>("TxtBak")->text(), QStringLiteral("/media/usb/databak.hdb"));
        QVERIFY(f.get<QRadioButton>("OptBak")->isChecked());
        // isEnabledTo leaves out the state of the page itself, so the frame's own setting can be
        // read while the third page is not the selected one.
        QVERIFY(!f.get<QFrame>("Frame2")->isEnabledTo(f.set->page(2)));
        QVERIFY(f.get<QFrame>("Frame1")->isEnabledTo(f.set->page(2)));
        // Only the selected page is live: the hidden ones take no Tab stop and no screen
        // reader finds their buttons.
        QCOMPARE(f.visiblePages(), 1);
        QVERIFY(f.set->page(0)->isVisible());
        // childAt gives the topmost visible child at that point, so the page must not just count
        // as visible but also lie uncovered at its centre.
        QWidget* seen = f.set->childAt(f.set->page(0)->geometry().center());
        QVERIFY(seen == f.set->page(0) || f.set->page(0)->isAncestorOf(seen));
    }

    void tabSwitchShowsExactlyOnePage() {
        SetFixture f;
        auto* tabs = f.get<QTabWidget>("tbsOptions");
        // The dialog opens on page 0, so going 2, 1, 0 makes each step a real change. Starting
        // with 0 would change nothing and signal nothing.
        for (int i : {2, 1, 0}) {
            tabs->setCurrentIndex(i);
            QCOMPARE(f.visiblePages(), 1);
            QVERIFY(f.set->page(i)->isVisible());
        }
    }

    // A row gives the page to start on, the widget that has the focus and gets the key, and the
    // page expected next. From the last page, index 2, the next is 0.
    void ctrlTabMovesOnFromAnywhere_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("to");
        QTest::newRow("tab 1, on the strip") << 0 << "tbsOptions" << 1;
        QTest::newRow("tab 1, in a text box") << 0 << "TxtOldPwd" << 1;
        QTest::newRow("tab 2, in the list") << 1 << "Lt" << 2;
        QTest::newRow("tab 3 wraps to tab 1") << 2 << "TxtBak" << 0;
    }
    void ctrlTabMovesOnFromAnywhere() {
        QFETCH(int, from);
        QFETCH(QString, focus);
        QFETCH(int, to);
        SetFixture f;
        auto* tabs = f.get<QTabWidget>("tbsOptions");
        tabs->setCurrentIndex(from);
        // Looked up as a plain QWidget because the rows name widgets of different types.
        QWidget* w = f.set->findChild<QWidget*>(focus);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), to);
        QCOMPARE(f.visiblePages(), 1);
        QVERIFY(f.set->page(to)->isVisible());
        // Qt reports Shift+Tab as Key_Backtab, so this is how Ctrl+Shift+Tab arrives.
        QTest::keyClick(w, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), to); // Ctrl+Shift+Tab does nothing
    }

    void optionsListEachKindReadAnew() {
        SetFixture f(
            "INSERT INTO tb_buy VALUES ('苹果'); INSERT INTO tb_sell VALUES ('香蕉'), ('橙子')");
        f.get<QTabWidget>("tbsOptions")->setCurrentIndex(1);
        f.click("OptSell");
        QCOMPARE(f.listed(), (QStringList{"香蕉", "橙子"}));
        // Inserted behind the dialog's back while the other kind is listed. A list kept from the
        // opening would show 苹果 alone; only a new query finds 梨 too.
        f.p.exec("INSERT INTO tb_buy VALUES ('梨')");
        f.click("OptBuy");
        QCOMPARE(f.listed(), (QStringList{"苹果", "梨"}));
    }

    // An empty message stands for success; otherwise the row names the refusal expected, and the
    // table must be left as it was.
    void addingNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        const QStringList before = {"苹果"};
        // The blanks on both sides are cut off before storing, so the table gets 梨 and not the
        // text as typed.
        QTest::newRow("new") << "  梨 "
                             << "" << QStringList{"苹果", "梨"};
        QTest::newRow("duplicate") << "苹果"
                                   << "记录重复！" << before;
        QTest::newRow("trimmed duplicate") << " 苹果"
                                           << "记录重复！" << before;
        // U+3000 is the full-width space of Chinese text. Cutting off ASCII blanks alone would let
        // this pass as a second, different name.
        QTest::newRow("full-width spaces around") << "\u3000苹果\u3000"
                                                  << "记录重复！" << before;
        QTest::newRow("empty") << ""
                               << "不能为空！" << before;
        QTest::newRow("spaces only") << " \u3000 "
                                     << "不能为空！" << before;
        // The text must be stored exactly as typed. Pasted into a statement, its quote would end
        // the literal; that 苹果 is still there afterwards shows that the DELETE did not run.
        QTest::newRow("quotes and SQL")
            << "it's'; DELETE FROM tb_buy; --"
            << "" << QStringList{"苹果", "it's'; DELETE FROM tb_buy; --"};
    }
    void addingNames() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        SetFixture f("INSERT INTO tb_buy VALUES ('苹果')");
        f.click("CmdAdd");
        QVERIFY(f.add());
        QCOMPARE(f.add()->windowTitle(), QStringLiteral("添加收入类型"));
        QCOMPARE(f.add()->findChild<QLabel*>("LblLx")->text(), QStringLiteral("收入类型："));
        // A QPointer turns null when the dialog is deleted, which a plain pointer could not tell.
        QPointer<FrmAdd> dialog(f.add());
        f.typeAndSave(typed);
        // Ordered by rowid, the names come in the order they were added. The list on the page is
        // held to the same value, so screen and table must agree.
        QCOMPARE(f.p.column("SELECT buy FROM tb_buy ORDER BY rowid"), stored);
        QCOMPARE(f.listed(), stored);
        if (message.isEmpty()) {
            QVERIFY(Msg::recorded().isEmpty());
            // The deletion may come only with a later turn of the event loop, so this waits for it
            // instead of checking at once.
            QTRY_VERIFY(dialog.isNull());
        } else {
            QCOMPARE(Msg::recorded().size(), 1);
            QCOMPARE(Msg::recorded().first().text, message);
            QCOMPARE(Msg::recorded().first().title, QStringLiteral("提示信息"));
            // A refused name leaves the dialog open so that it can be corrected.
            QVERIFY(dialog && dialog->isVisible());
        }
    }

    void continueModeAddsSeveralNamesInOrder() {
        SetFixture f;
        f.click("OptSell");
        f.click("CmdAdd");
        FrmAdd* d = f.add();
        QCOMPARE(d->windowTitle(), QStringLiteral("添加支出类型"));
        QCOMPARE(d->findChild<QLabel*>("LblLx")->text(), QStringLiteral("支出类型："));
        // With this ticked, saving keeps the same dialog open, so d stays valid for all the names
        // that follow.
        QTest::mouseClick(d->findChild<QCheckBox*>("ChkSave"), Qt::LeftButton);
        for (const char* name : {"一", "二", "三"}) {
            f.typeAndSave(QString::fromUtf8(name));
            QVERIFY(d->isVisible());
            // After each save the box is empty and has the focus again, ready for the next name.
            QCOMPARE(d->findChild<QLineEdit*>("TxtStr")->text(), QString());
            QCOMPARE(d->focusWidget(), d->findChild<QLineEdit*>("TxtStr"));
        }
        QCOMPARE(f.listed(), (QStringList{"一", "二", "三"}));
        QCOMPARE(f.p.column("SELECT sell FROM tb_sell ORDER BY rowid"),
                 (QStringList{"一", "二", "三"}));
        // Enter saves too, and the queued Tab leaves the focus one step on, on the save button.
        auto* txt = d->findChild<QLineEdit*>("TxtStr");
        txt->setText(QStringLiteral("四"));
        QTest::keyClick(txt, Qt::Key_Return);
        // Lets the queued Tab be delivered, on which the focus check below depends.
        QCoreApplication::processEvents();
        QCOMPARE(f.listed().last(), QStringLiteral("四"));
        QCOMPARE(txt->text(), QString());
        QCOMPARE(d->focusWidget(), d->findChild<QPushButton*>("CmdOK"));
    }

    void stayOpenOptionIsStoredWhenShownAndOnEachClick() {
        const char* read = "SELECT sysvalue FROM tb_sysinf WHERE syskey = 'booladd'";
        {
            // '01' reads as 1; storing it again writes the plain '1'.
            SetFixture f("UPDATE tb_sysinf SET sysvalue = '01' WHERE syskey = 'booladd'");
            f.click("CmdAdd");
            auto* chk = f.add()->findChild<QCheckBox*>("ChkSave");
            QVERIFY(chk->isChecked());
            QCOMPARE(f.p.column(read), QStringList{"1"});
            // From here the stored value follows the clicks: '1' becomes '0', then '1' again, and
            // leaving by CmdExit keeps it.
            QTest::mouseClick(chk, Qt::LeftButton);
            QCOMPARE(f.p.column(read), QStringList{"0"});
            QTest::mouseClick(chk, Qt::LeftButton);
            Driver::click(f.add(), "CmdExit");
            QCOMPARE(f.p.column(read), QStringList{"1"});
        }
        // Neither value reads as on. Unlike '01', they are left exactly as they stand, so '00'
        // must not turn into '0'.
        for (const char* unticked :
             {"UPDATE tb_sysinf SET sysvalue = '00' WHERE syskey = 'booladd'",
              "UPDATE tb_sysinf SET sysvalue = NULL WHERE syskey = 'booladd'"}) {
            SetFixture f(unticked);
            // Read before the add dialog opens, since showing that dialog is what could write the
            // value.
            const QStringList before = f.p.column(read);
            f.click("CmdAdd");
            QVERIFY(!f.add()->findChild<QCheckBox*>("ChkSave")->isChecked());
            QCOMPARE(f.p.column(read), before); // nothing written
        }
    }

    // The option of quantities is off in a new file and in one without its row; shown, it
    // writes nothing; changed, it is stored, and a new entry dialog has the row for them.
    void quantityOptionIsOffUntilChosen() {
        SetFixture f("INSERT INTO tb_buy VALUES ('大米')");
        auto* box = f.get<QCheckBox>("ChkQty");
        QVERIFY(!box->isChecked());
        // The option has been shown by now, yet no row for it may exist.
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_sysinf WHERE syskey = 'boolqty'"),
                 QStringList{"0"});
        f.click("ChkQty");
        QVERIFY(box->isChecked());
        QCOMPARE(f.p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'boolqty'"),
                 QStringList{"1"});
        f.click("OptSell"); // read again with the names: still on, nothing written twice
        QVERIFY(box->isChecked());
        // Counts rows instead of reading the value, because a second row with the same value is
        // what has to be ruled out.
        QCOMPARE(f.p.column("SELECT count(*) FROM tb_sysinf WHERE syskey = 'boolqty'"),
                 QStringList{"1"});
        // Switching the option off stores '0'; the row is not removed.
        f.click("ChkQty");
        QCOMPARE(f.p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'boolqty'"),
                 QStringList{"0"});
    }

    // With credit recorded, the page keeps the customers and suppliers as it keeps item
    // names; without it, the page is as it always was.
    void counterpartiesAreKeptWithCreditOn() {
        SetFixture f("INSERT INTO tb_buy VALUES ('大米'); INSERT INTO tb_customer VALUES ('王记'); "
                     "INSERT INTO tb_supplier VALUES ('甲厂')");
        auto* customers = f.get<QRadioButton>("OptCustomer");
        auto* suppliers = f.get<QRadioButton>("OptSupplier");
        // The list's place without the two extra options, kept to check at the end that it returns
        // there.
        const QRect alone = f.lt()->geometry();
        // isHidden asks whether the buttons themselves are hidden. Not being visible would prove
        // nothing here, as the dialog still shows its first page.
        QVERIFY(customers->isHidden() && suppliers->isHidden());
        f.click("ChkCredit");
        QVERIFY(customers->isVisible() && suppliers->isVisible());
        // The list has to make room and begin below the new options, not lie across them.
        QVERIFY(f.lt()->geometry().top() > customers->geometry().bottom());

        f.click("OptCustomer");
        QCOMPARE(f.listed(), QStringList{"王记"});
        QCOMPARE(f.lt()->accessibleName(), QStringLiteral("客户名称"));
        f.click("CmdAdd");
        QCOMPARE(f.add()->windowTitle(), QStringLiteral("添加客户"));
        QCOMPARE(f.add()->findChild<QLabel*>("LblLx")->text(), QStringLiteral("客户："));
        f.typeAndSave(QStringLiteral(" 李四 "));
        QCOMPARE(f.listed(), (QStringList{"王记", "李四"}));
        // Row 0 is 王记 and is renamed; row 1 is then 李四 and is deleted, which leaves 王记商行 alone.
        f.lt()->setCurrentRow(0);
        f.click("CmdEdit");
        QCOMPARE(f.add()->windowTitle(), QStringLiteral("修改客户"));
        f.typeAndSave(QStringLiteral("王记商行"));
        f.lt()->setCurrentRow(1);
        f.click("CmdDel");
        QCOMPARE(f.listed(), QStringList{"王记商行"});
        QCOMPARE(f.p.column("SELECT customer FROM tb_customer"), QStringList{"王记商行"});
        // The item names are untouched, so the changes to customers went to their own table.
        QCOMPARE(f.p.column("SELECT buy FROM tb_buy"), QStringList{"大米"});

        f.click("OptSupplier");
        QCOMPARE(f.listed(), QStringList{"甲厂"});
        QCOMPARE(f.lt()->accessibleName(), QStringLiteral("供应商名称"));
        f.click("CmdAdd");
        QCOMPARE(f.add()->windowTitle(), QStringLiteral("添加供应商"));
        f.typeAndSave(QStringLiteral("王记商行")); // a customer may be a supplier too
        QCOMPARE(f.p.column("SELECT supplier FROM tb_supplier"), (QStringList{"甲厂", "王记商行"}));

        // Switched off while the suppliers are listed. Their option vanishes, so the page must
        // fall back to the buy names and not go on showing a kind that can no longer be chosen.
        f.click("ChkCredit");
        QVERIFY(customers->isHidden() && suppliers->isHidden());
        QVERIFY(f.get<QRadioButton>("OptBuy")->isChecked());
        QCOMPARE(f.listed(), QStringList{"大米"});
        QCOMPARE(f.lt()->geometry(), alone);
        QCOMPARE(f.lt()->accessibleName(), QStringLiteral("物品名称"));
    }

    // A double-click on a name opens it for renaming; on the blank part of the list it
    // asks for a name first, as 修改 does with none selected.
    void doubleClickOnTheListOrBesideIt() {
        SetFixture f("INSERT INTO tb_buy VALUES ('苹果')");
        // OptBuy is already checked when the dialog opens; the click serves to bring up its page,
        // so that the list has its real size and takes the mouse.
        f.click("OptBuy");
        QWidget* viewport = f.lt()->viewport();
        // Near the lower left corner, well below the single name; the next check makes sure that
        // no item reaches down there.
        const QPoint blank(5, viewport->height() - 5);
        QVERIFY(!f.lt()->itemAt(blank));
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, blank);
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("请选择一条记录！"));
        QVERIFY(!f.add());
        const QPoint onName = f.lt()->visualItemRect(f.lt()->item(0)).center();
        // Selects the name first, as the first half of a real double-click does.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onName);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, onName);
        QVERIFY(f.add());
        QCOMPARE(f.add()->findChild<QLineEdit*>("TxtStr")->text(), QStringLiteral("苹果"));
    }

    // Two rows are enough to cover both kinds of name and both ways of opening the dialog.
    void renamingNames_data() {
        QTest::addColumn<bool>("buy");
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("buy, button") << true << false;
        QTest::newRow("sell, double click") << false << true;
    }
    void renamingNames() {
        QFETCH(bool, buy);
        QFETCH(bool, byDoubleClick);
        // Both tables hold the same two names, so 梨 is already taken whichever kind is being
        // renamed.
        SetFixture f("INSERT INTO tb_buy VALUES ('苹果'), ('梨'); INSERT INTO tb_sell VALUES "
                     "('苹果'), ('梨')");
        f.click(buy ? "OptBuy" : "OptSell");
        f.lt()->setCurrentRow(0);
        // Emits the signal directly, which tests just the dialog's answer to it;
        // doubleClickOnTheListOrBesideIt goes by the mouse.
        if (byDoubleClick)
            emit f.lt()->itemDoubleClicked(f.lt()->item(0));
        else
            f.click("CmdEdit");
        FrmAdd* d = f.add();
        QCOMPARE(d->windowTitle(),
                 buy ? QStringLiteral("修改收入类型") : QStringLiteral("修改支出类型"));
        QVERIFY(!d->findChild<QCheckBox*>("ChkSave")->isVisible());
        // typeAndSave relies on this: with CmdOK hidden it presses CmdEdit.
        QVERIFY(!d->findChild<QPushButton*>("CmdOK")->isVisible());
        QCOMPARE(d->findChild<QLineEdit*>("TxtStr")->text(), QStringLiteral("苹果"));
        f.typeAndSave(QStringLiteral("梨 ")); // the other name: refused
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("记录重复！"));
        f.typeAndSave(QStringLiteral("\u3000"));
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("不能为空！"));
        QPointer<FrmAdd> alive(d);
        auto* txt = d->findChild<QLineEdit*>("TxtStr");
        txt->setText(QStringLiteral(" 青苹果 "));
        QTest::keyClick(txt, Qt::Key_Return); // Enter renames, it adds nothing
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("修改成功！"));
        QCOMPARE(Msg::recorded().last().icon, Msg::Icon::Information);
        QTRY_VERIFY(alive.isNull());
        // The new name keeps the place of the old one. Deleting and adding again would have put it
        // after 梨.
        QCOMPARE(f.listed(), (QStringList{"青苹果", "梨"}));
        const char* sql = buy ? "SELECT buy FROM tb_buy ORDER BY rowid"
                              : "SELECT sell FROM tb_sell ORDER BY rowid";
        QCOMPARE(f.p.column(sql), (QStringList{"青苹果", "梨"}));
    }

    void renameAndDeleteNeedASelection() {
        SetFixture f;
        // The lists are empty, so nothing can be selected and both buttons have to refuse.
        f.click("CmdEdit");
        f.click("CmdDel");
        QCOMPARE(Msg::recorded().size(), 2);
        for (const auto& m : Msg::recorded()) {
            QCOMPARE(m.text, QStringLiteral("请选择一条记录！"));
            QCOMPARE(m.title, QStringLiteral("Quillory"));
        }
        QVERIFY(!f.add());
    }

    void deleteRemovesTheNameAndOnlyTheSelectedEntry() {
        // 梨 stands in rows 0 and 2, and row 2 is deleted. The expected order tells the cases
        // apart: deleting by name would leave 香蕉 alone, and deleting the first 梨 would leave 香蕉
        // before 梨.
        SetFixture f("INSERT INTO tb_sell VALUES ('梨'), ('香蕉'), ('梨')");
        f.click("OptSell");
        f.lt()->setCurrentRow(2);
        f.click("CmdDel");
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().first().text, QStringLiteral("删除成功！"));
        QCOMPARE(Msg::recorded().first().title, QStringLiteral("提示信息"));
        // The selected row goes, not every row that reads the same.
        QCOMPARE(f.p.column("SELECT sell FROM tb_sell"), (QStringList{"梨", "香蕉"}));
        QCOMPARE(f.listed(), (QStringList{"梨", "香蕉"}));
        // With nothing selected after a deletion, a second click on the button cannot take the
        // neighbouring name.
        QVERIFY(f.lt()->selectedItems().isEmpty());
        f.click("OptSell");
        QCOMPARE(f.listed(), (QStringList{"梨", "香蕉"}));

        // A name another program deleted meanwhile is not reported deleted.
        f.lt()->setCurrentRow(1);
        // Goes past the dialog, so the list still shows and selects 香蕉 when the delete button is
        // clicked.
        f.p.exec("DELETE FROM tb_sell WHERE sell = '香蕉'");
        f.click("CmdDel");
        QCOMPARE(Msg::recorded().size(), 2);
        QCOMPARE(Msg::recorded().last().text,
                 QStringLiteral("找不到要删除的名称，它可能已被删除。"));
        QCOMPARE(f.listed(), QStringList{"梨"}); // read again from the file
    }

    void passwordChange_data() {
        // Put into the UPDATE as it stands, so text brings its own quotes and NULL can be given
        // too.
        QTest::addColumn<QString>("stored"); // SQL value
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logonWith"); // accepted at the next logon
        // The mark stands for no password set: an empty old password matches it, while any text,
        // as in the next row, does not.
        QTest::newRow("mark, empty old") << "'*initmark*'"
                                         << ""
                                         << "Neu1"
                                         << "Neu1"
                                         << "密码修改成功！"
                                         << "Neu1";
        QTest::newRow("mark, other old") << "'*initmark*'"
                                         << "x"
                                         << "Neu1"
                                         << "Neu1"
                                         << "原密码输入不正确！"
                                         << "";
        // The two new passwords are compared with regard to case, and after the refusal the old
        // one still holds.
        QTest::newRow("new ones differ in case") << "'Alt'"
                                                 << "Alt"
                                                 << "Neu"
                                                 << "neu"
                                                 << "两次输入的密码不一致！"
                                                 << "Alt";
        // Two mistakes at once: the old password differs in case and the new ones differ from each
        // other. The old one is reported, so it is checked first.
        QTest::newRow("wrong old and new ones differ") << "'Alt'"
                                                       << "alt"
                                                       << "a"
                                                       << "b"
                                                       << "原密码输入不正确！"
                                                       << "Alt";
        // An empty new password is allowed, and from then on the empty text is what logs on.
        QTest::newRow("both new empty") << "'Alt'"
                                        << "Alt"
                                        << ""
                                        << ""
                                        << "密码修改成功！"
                                        << "";
        // NULL matches no old password, not even an empty one. The \x01 tells the test to leave
        // out the logon checks for this row.
        QTest::newRow("null") << "NULL"
                              << ""
                              << "a"
                              << "a"
                              << "原密码输入不正确！"
                              << "\x01";
    }
    void passwordChange() {
        QFETCH(QString, stored);
        QFETCH(QString, old);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, message);
        QFETCH(QString, logonWith);
        SetFixture f(QStringLiteral("UPDATE tb_pwd SET pwd = %1").arg(stored).toUtf8().constData());
        f.p.knowPassword(new1);
        f.p.knowPassword(logonWith);
        f.get<QLineEdit>("TxtOldPwd")->setText(old);
        f.get<QLineEdit>("TxtNewPwd1")->setText(new1);
        f.get<QLineEdit>("TxtNewPwd2")->setText(new2);
        f.click("CmdPwdOk");
        // The first password is warned of before it is set (No: without a copy first).
        const bool first = stored == QLatin1String("'*initmark*'") && old.isEmpty();
        // Two messages are the warning and the result. A wrong old password against the mark gives
        // just one, as it is refused before the warning.
        QCOMPARE(Msg::recorded().size(), first ? 2 : 1);
        if (first)
            QVERIFY(Msg::recorded().first().text.contains(QStringLiteral("忘记密码将无法找回")));
        QCOMPARE(Msg::recorded().last().text, message);
        if (logonWith != QLatin1String("\x01")) {
            QVERIFY(f.p.store().logon.checkLogon(logonWith).value());
            // The same password with one letter more must fail, which shows that the check above
            // does not pass for just anything.
            QVERIFY(!f.p.store().logon.checkLogon(logonWith + QStringLiteral("x")).value());
        }
        // value(0) gives an empty text if there is no row, and the prefix check below then fails.
        const QString now = f.p.column("SELECT pwd FROM tb_pwd").value(0);
        if (message == QStringLiteral("密码修改成功！")) {
            QVERIFY(now.startsWith(QLatin1String("$argon2id$"))); // never the plain text
            // An empty text is contained in every string, so the search is left out when the new
            // password is empty.
            QVERIFY(new1.isEmpty() || !now.contains(new1));
        }
        // The dialog stays open whether the change was made or refused.
        QVERIFY(f.set->isVisible());
    }

    // Before the first password is set the user hears that it cannot be recovered, and is
    // offered a verified copy of the books as they are, which then opens without it: kept
    // apart from the rotation of the other copies, beside the data file and in the folder
    // chosen for the copies.
    void firstPasswordOffersAVerifiedCopyFirst() {
        SetFixture f;
        QTemporaryDir stick;
        QVERIFY(f.p.store().options.setAutoBackupFolder(stick.path()));
        f.get<QLineEdit>("TxtNewPwd1")->setText(QStringLiteral("geheim"));
        f.get<QLineEdit>("TxtNewPwd2")->setText(QStringLiteral("geheim"));
        // Answers the coming question with yes. passwordChange gives no answer and so takes the
        // way without a copy.
        Msg::answerNext(true);
        f.click("CmdPwdOk");
        QCOMPARE(Msg::recorded().size(), 2);
        QCOMPARE(Msg::recorded().first().text,
                 QStringLiteral("请记住这个密码：设置之后，账本用它加密；忘记密码将无法找回，"
                                "没有它就打不开账本。\n是否先做一个经过检查的备份，再设置密码？"));
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("密码修改成功！"));
        const QDir copies(DataFile::safetyCopyFolder(f.p.dataPath()));
        const QStringList made =
            copies.entryList({QStringLiteral("before-password-*.hdb")}, QDir::Files);
        QCOMPARE(made.size(), 1);
        // Opened with the key from before the change, which proves that the copy does not need the
        // new password.
        QVERIFY(DataFile::check(copies.filePath(made.first()), ProgramDir::key()));
        QVERIFY(DataFile::check(QDir(stick.path()).filePath(made.first()), ProgramDir::key()));
        f.p.knowPassword(QStringLiteral("geheim"));
        // A month of the program's copies and ten safety copies later, it is still there.
        AutoBackup daily(f.p.dataPath(), f.p.currentKey(), stick.path());
        // d runs from 0 to 29, which dates the copies from 1 to 30 days back.
        for (int d = 0; d < 30; ++d)
            QVERIFY(daily.makeCopy(QDateTime::currentDateTime().addDays(-d - 1)));
        for (int i = 0; i < 11; ++i)
            QVERIFY(f.p.store().files.keepSafetyCopy(QStringLiteral("restore")));
        QVERIFY(copies.exists(made.first()));
        // Looked for by its exact name in both folders, so neither place may have dropped it to
        // make room for newer copies.
        QVERIFY(QDir(stick.path()).exists(made.first()));
        QVERIFY(f.p.store().logon.checkLogon(QStringLiteral("geheim")).value());
        // A second change is of a password that is set: no question.
        Msg::startRecording();
        f.get<QLineEdit>("TxtOldPwd")->setText(QStringLiteral("geheim"));
        f.get<QLineEdit>("TxtNewPwd1")->setText(QStringLiteral("neu"));
        f.get<QLineEdit>("TxtNewPwd2")->setText(QStringLiteral("neu"));
        f.click("CmdPwdOk");
        // A question would have been recorded as well and made it two.
        QCOMPARE(Msg::recorded().size(), 1);
    }

    void plainOldPasswordIsAcceptedOnceAndReplaced() {
        SetFixture f("UPDATE tb_pwd SET pwd = 'alt'");
        f.get<QLineEdit>("TxtOldPwd")->setText(QStringLiteral("alt"));
        f.get<QLineEdit>("TxtNewPwd1")->setText(QStringLiteral("neu"));
        f.get<QLineEdit>("TxtNewPwd2")->setText(QStringLiteral("neu"));
        f.click("CmdPwdOk");
        // The first message is already the result: a password stored as plain text counts as set,
        // so no warning comes before it.
        QCOMPARE(Msg::recorded().first().text, QStringLiteral("密码修改成功！"));
        QVERIFY(!f.p.store().logon.checkLogon(QStringLiteral("alt")).value());
        QVERIFY(f.p.store().logon.checkLogon(QStringLiteral("neu")).value());
        f.click("CmdPwdOk"); // the old box still says "alt": refused now
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("原密码输入不正确！"));
    }

    // Each row names a closing button; the test picks the page from the name, 2 for CmdDataExit
    // and 0 otherwise.
    void cancelButtonsClose_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("password page") << "CmdPwdCancel";
        QTest::newRow("data page") << "CmdDataExit";
    }
    void cancelButtonsClose() {
        QFETCH(QString, button);
        SetFixture f;
        f.get<QTabWidget>("tbsOptions")
            ->setCurrentIndex(button == QLatin1String("CmdDataExit") ? 2 : 0);
        QPointer<FrmSet> alive(f.set);
        // Typed but not saved, so it must be gone when the dialog is opened again.
        f.get<QLineEdit>("TxtBak")->setText(QStringLiteral("typed"));
        f.click(button.toLatin1().constData());
        // The old dialog has to be deleted before the next one opens, or findChild below could
        // return the old one.
        QTRY_VERIFY(alive.isNull());
        f.main->cmdSet(); // opens afresh, with the stored path
        FrmSet* again = f.main->findChild<FrmSet*>();
        // Empty because this file has no path stored: neither the typed text nor anything else was
        // written.
        QCOMPARE(again->findChild<QLineEdit*>("TxtBak")->text(), QString());
        // The page is not remembered either: closed on page 2 in the second row, the dialog opens
        // on page 0 again.
        QCOMPARE(again->findChild<QTabWidget*>("tbsOptions")->currentIndex(), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include has to follow the
// class, because Q_OBJECT is used in a .cpp file and the generated code needs the full
// declaration.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
