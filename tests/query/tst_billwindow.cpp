// 导入账单 in its window: shown only when chosen; a bill previewed with what each row
// becomes; the import as one step; a second import of the same bill adds nothing.

#include "Driver.h"
#include "Fixture.h"
#include "FrmFind.h"
#include "FrmImport.h"
#include "FrmMain.h"
#include "JournalView.h"
#include "Msg.h"
#include "SaveFile.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Switches the import on and puts 大米 on the list of purchased items, so that at the import just
// the names of sold items are unknown.
constexpr const char* kImportsOn = "INSERT INTO tb_sysinf VALUES ('boolimport', '1');"
                                   "INSERT INTO tb_buy VALUES ('大米')";

// The sums at the top include the refunded row: 1000.00 + 12.00 = 1012.00 paid, 28.50 + 3.00 =
// 31.50 received. The first row has / for its goods, which makes the counterparty its item name.
// The transaction numbers end in a tab that must not reach the entries.
const QByteArray kBill =
    QStringLiteral(
        "微信支付账单明细\n"
        "收入：2笔 31.50元\n"
        "支出：2笔 1012.00元\n"
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,"
        "商户单号,备注\n"
        "2026-06-15 09:30:00,二维码收款,张三,/,收入,¥28.50,/,已存入零钱,1001\t,/,/\n"
        "2026-06-15 10:00:00,商户消费,批发市场,大米,支出,¥1000.00,零钱,支付成功,1002\t,/,/\n"
        "2026-06-15 12:00:00,商户消费,便利店,水,支出,¥12.00,零钱,已全额退款,1003\t,,/\n"
        "2026-06-15 15:00:00,二维码收款,王五,豆浆,收入,¥3.00,/,已存入零钱,1004\t,/,/\n")
        .toUtf8();

// The window shows the file name, so it is part of what is tested. QVERIFY returns without a value
// and cannot be used here, hence qFatal. The file lasts as long as dir does.
QString writeBill(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("微信支付账单(20260615).csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the bill");
    return path;
}

// The answer to the file dialog is set first because the trigger asks for it at once. Windows
// closed earlier may still be children of the main window, so the newest is taken, and a hidden
// one counts as none: null means that the file was refused.
FrmImport* importFrom(FrmMain& main, const QString& path) {
    setOpenFileAnswer([path] { return path; });
    main.findChild<QAction*>("MnuImport")->trigger();
    const QList<FrmImport*> open = main.findChildren<FrmImport*>();
    return open.isEmpty() || !open.last()->isVisible() ? nullptr : open.last();
}

// Puts the tick and the outcome in column 7 into one string, so x 买入 大米 is a ticked row and two
// leading spaces mark an unticked one.
QStringList becomes(const QTreeWidget* lv) {
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lv->topLevelItem(i);
        const Qt::CheckState c = item->checkState(0);
        out << (c == Qt::Checked ? QStringLiteral("x ") : QStringLiteral("  ")) + item->text(7);
    }
    return out;
}

} // namespace

class TestBillWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { Msg::startRecording(); }

    void offUnlessChosen() {
        MainWindowFixture m;
        QVERIFY(!m.main().findChild<QAction*>("MnuImport")->isVisible());
        m.main().cmdFind();
        FrmFind* find = m.dialog<FrmFind>();
        // isVisibleTo tells whether the button was hidden itself; isVisible would also be false
        // just because the dialog is not on screen.
        QVERIFY(!find->findChild<QPushButton*>("CmdImport")->isVisibleTo(find));
    }

    void previewThenImportAsOneStep() {
        MainWindowFixture m(kImportsOn);
        QTemporaryDir dir;
        const QString path = writeBill(dir, kBill);
        FrmImport* w = importFrom(m.main(), path);
        QVERIFY(w);
        QCOMPARE(w->findChild<QLabel*>("LblBill")->text(),
                 QStringLiteral("微信支付账单：微信支付账单(20260615).csv，共 4 行"));
        auto* lv = w->findChild<QTreeWidget*>("LvBill");
        // The item is named after the goods where there are any, as 大米, otherwise after the
        // counterparty, as 张三. The refunded row starts unticked and gives its reason.
        QCOMPARE(becomes(lv),
                 (QStringList{"x 卖出 张三", "x 买入 大米", "  跳过：退款", "x 卖出 豆浆"}));
        QCOMPARE(lv->topLevelItem(1)->text(6), QStringLiteral("1002"));
        // Counts the ticked rows: 28.50 + 3.00 received, and 1000.00 paid without the refunded
        // 12.00.
        QCOMPARE(w->findChild<QLabel*>("LblSums")->text(),
                 QStringLiteral("将导入：收入 2 笔 31.50 元，支出 1 笔 1000.00 元"));
        // Sets the bill's own sums against the import and explains the gap: 1012.00 - 1000.00 is
        // the skipped refund.
        QCOMPARE(
            w->findChild<QLabel*>("LblCompare")->text(),
            QStringLiteral("收入：账单 2 笔 31.50 元，导入 2 笔 31.50 元\n"
                           "支出：账单 2 笔 1012.00 元，导入 1 笔 1000.00 元（跳过 退款 1 笔）"));
        // By counterparty: remembered for this format of bill.
        w->findChild<QComboBox*>("CmbItemFrom")->setCurrentIndex(1);
        QCOMPARE(becomes(lv)[1], QStringLiteral("x 买入 批发市场"));
        // Stored as soon as it is chosen, before anything is imported.
        QCOMPARE(m.p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'billitem0'"),
                 QStringList{"1"});
        // Back to the goods, as the names checked from here on depend on it.
        w->findChild<QComboBox*>("CmbItemFrom")->setCurrentIndex(0);
        // A row unticked by the space bar stays out.
        lv->setFocus();
        lv->setCurrentItem(lv->topLevelItem(3));
        QTest::keyClick(lv, Qt::Key_Space);
        QCOMPARE(lv->topLevelItem(3)->checkState(0), Qt::Unchecked);
        QCOMPARE(lv->topLevelItem(3)->text(7), QStringLiteral("不导入"));
        // Follows the tick at once: 31.50 - 3.00 = 28.50.
        QCOMPARE(w->findChild<QLabel*>("LblSums")->text(),
                 QStringLiteral("将导入：收入 1 笔 28.50 元，支出 1 笔 1000.00 元"));
        QTest::keyClick(lv, Qt::Key_Space);
        QCOMPARE(lv->topLevelItem(3)->checkState(0), Qt::Checked);
        QCOMPARE(lv->topLevelItem(3)->text(7), QStringLiteral("卖出 豆浆"));
        // A skipped row ticked becomes an entry too.
        lv->topLevelItem(2)->setCheckState(0, Qt::Checked);
        QCOMPARE(lv->topLevelItem(2)->text(7), QStringLiteral("买入 水"));
        lv->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        // Unticking brings back the original reason, not the 不导入 of a row the user left out.
        QCOMPARE(lv->topLevelItem(2)->text(7), QStringLiteral("跳过：退款"));

        // Must come before the click, because the question about new names is asked while the
        // click is being handled.
        Msg::answerNext(true);
        Driver::click(w, "CmdImport");
        // 大米 is on the list already and the refunded 水 is not imported, so neither is asked about.
        QCOMPARE(
            Msg::recorded().last().text,
            QStringLiteral("以下物品名称不在列表中，导入时一并添加吗？\n卖出物品：张三、豆浆"));
        // The ids follow the order of the bill.
        QCOMPARE(m.p.column("SELECT Pname || ' ' || Pcon FROM tb_jy ORDER BY id"),
                 (QStringList{"张三 28.50", "大米 1000.00", "豆浆 3.00"}));
        QCOMPARE(journalRows(&m.main())->rowCount(), 3);
        QCOMPARE(m.p.column("SELECT sell FROM tb_sell"), (QStringList{"张三", "豆浆"}));

        // One Ctrl+Z takes the whole bill back, one Ctrl+Y brings it again.
        QTest::keyClick(&m.main(), Qt::Key_Z, Qt::ControlModifier);
        // The three entries go together, in the file as well as in the list.
        QCOMPARE(m.p.column("SELECT count(*) FROM tb_jy"), QStringList{"0"});
        QCOMPARE(journalRows(&m.main())->rowCount(), 0);
        QTest::keyClick(&m.main(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(journalRows(&m.main())->rowCount(), 3);

        // The same bill again: every row was imported before.
        FrmImport* again = importFrom(m.main(), path);
        QVERIFY(again);
        // The refunded row keeps its own reason, since it was left out the first time.
        QCOMPARE(becomes(again->findChild<QTreeWidget*>("LvBill")),
                 (QStringList{"  跳过：已导入过", "  跳过：已导入过", "  跳过：退款",
                              "  跳过：已导入过"}));
        Driver::click(again, "CmdImport");
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("没有要导入的行！"));
        QCOMPARE(m.p.column("SELECT count(*) FROM tb_jy"), QStringList{"3"});
        again->reject();
    }

    // With credit recorded, a row's counterparty becomes the entry's; without, it is only
    // named in the remark.
    void theCounterpartyGoesWithCredit_data() {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QStringList>("parties");
        // Three names for four rows: 便利店 belongs to the refunded row, which is not imported.
        QTest::newRow("credit") << true << QStringList{"张三", "批发市场", "王五"};
        QTest::newRow("no credit") << false << QStringList{"<null>", "<null>", "<null>"};
    }
    void theCounterpartyGoesWithCredit() {
        QFETCH(bool, credit);
        QFETCH(QStringList, parties);
        MainWindowFixture m(kImportsOn);
        if (credit)
            m.p.exec("INSERT INTO tb_sysinf VALUES ('boolcredit', '1')");
        QTemporaryDir dir;
        FrmImport* w = importFrom(m.main(), writeBill(dir, kBill));
        QVERIFY(w);
        Msg::answerNext(true);
        Driver::click(w, "CmdImport");
        // coalesce makes a Null visible as text, so that it cannot pass for an empty string.
        QCOMPARE(m.p.column("SELECT coalesce(Pparty, '<null>') FROM tb_jy ORDER BY id"), parties);
        // Holds with and without credit. The number comes without the tab that follows it in the
        // bill.
        QCOMPARE(m.p.column("SELECT Pbz FROM tb_jy ORDER BY id").first(),
                 QStringLiteral("微信 张三 单号:1001"));
    }

    void aFileOfNoKnownFormatIsRefused() {
        MainWindowFixture m(kImportsOn);
        QTemporaryDir dir;
        // The header has none of the columns of a known bill, so no window is left open and a
        // message says why.
        QVERIFY(!importFrom(m.main(), writeBill(dir, "编号,时间\n1,2\n")));
        QVERIFY(Msg::recorded().last().text.startsWith(QStringLiteral("无法识别这个账单")));
    }
};

QTEST_MAIN(TestBillWindow)
#include "tst_billwindow.moc"
