// A bill imported into the journal: what it becomes, what is skipped and why, one step for
// undo, and a second import of the same bill adds nothing.

#include "Bill.h"
#include "BillImport.h"
#include "Fixture.h"
#include "SampleBill.h"
#include "Stores.h"
#include "TestClock.h"

#include <QtTest>

namespace {

using BillImport::ItemFrom;

Bill::Row row(const char* time, Bill::Direction d, const char* party, const char* goods,
              qint64 cents, const char* status, const char* order) {
    Bill::Row r;
    r.time = QString::fromUtf8(time);
    r.direction = d;
    r.directionText = d == Bill::Direction::Income     ? QStringLiteral("收入")
                      : d == Bill::Direction::Spending ? QStringLiteral("支出")
                                                       : QStringLiteral("/");
    r.counterparty = QString::fromUtf8(party);
    r.goods = QString::fromUtf8(goods);
    r.cents = cents;
    r.amountText = QString::number(cents);
    r.status = QString::fromUtf8(status);
    r.orderNo = QString::fromUtf8(order);
    return r;
}

// Seven rows, each there for one outcome: 1001, 1002 and 1006 are imported, 1003 is neither income
// nor spending, 1004 is refunded, 1005 is closed, and the second 1001 repeats an order number. The
// last row writes its time with slashes and no seconds, which the plan must bring to the common
// form. The tests pick rows by position, so add new ones at the end.
Bill::Bill sample() {
    using enum Bill::Direction;
    Bill::Bill b;
    b.format = Bill::Format::WeChat;
    b.rows = {row("2026-06-15 09:30:00", Income, "张三", "/", 2850, "已存入零钱", "1001"),
              row("2026-06-15 10:00:00", Spending, "批发市场", "大米", 100000, "支付成功", "1002"),
              row("2026-06-15 11:00:00", Neither, "招商银行", "/", 10000, "提现已到账", "1003"),
              row("2026-06-15 12:00:00", Spending, "便利店", "水", 1200, "已全额退款", "1004"),
              row("2026-06-15 13:00:00", Spending, "网店", "袋", 500, "交易关闭", "1005"),
              row("2026-06-15 14:00:00", Income, "李四", "/", 1500, "已存入零钱", "1001"),
              row("2026/6/15 15:00", Income, "王五", "豆浆", 300, "已存入零钱", "1006")};
    // The totals cover each income or spending row, also those the plan skips: 2850 + 1500 + 300 =
    // 4650 and 100000 + 1200 + 500 = 101700. Row 1003 is in neither. Change a row's cents and
    // these figures have to follow.
    b.summary = {{Bill::Direction::Income, "收入：3笔 46.50元", 3, 4650},
                 {Bill::Direction::Spending, "支出：3笔 1017.00元", 3, 101700}};
    return b;
}

// Flattens a plan into one text per row, so that a single comparison shows kind, order and reason
// together. A non-empty reason marks a row as skipped, and its other fields are then left out.
QStringList planned(const BillImport::Plan& p) {
    QStringList out;
    for (const BillImport::Planned& e : p.rows)
        out << (e.skipped.isEmpty() ? QStringLiteral("%1 %2 %3 %4 | %5")
                                          .arg(e.time, kindText(e.kind), e.item)
                                          .arg(e.cents)
                                          .arg(e.remark)
                                    : QStringLiteral("跳过：%1").arg(e.skipped));
    return out;
}

// Passes on the rows without a skip reason, in the order of the plan. The order number has no
// field of its own here: it reaches the journal inside the remark.
QList<JournalStore::Imported> toImport(const BillImport::Plan& p) {
    QList<JournalStore::Imported> out;
    for (const BillImport::Planned& e : p.rows)
        if (e.skipped.isEmpty())
            out.append({e.kind, e.time, e.item, e.cents, e.remark});
    return out;
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void aBillBecomesEntries() {
        // No order was imported before, so the second 1001 can be skipped only because the first
        // stands in the same bill. 大米 is given as a known name for purchases, which is why no new
        // purchase name is expected below.
        const BillImport::Plan p =
            BillImport::plan(sample(), ItemFrom::Goods, {}, {QStringLiteral("大米")}, {});
        QCOMPARE(
            planned(p),
            (QStringList{"2026-06-15 09:30:00 卖出 张三 2850 | 微信 张三 单号:1001",
                         "2026-06-15 10:00:00 买入 大米 100000 | 微信 批发市场 单号:1002",
                         "跳过：不计收支", "跳过：退款", "跳过：交易关闭或失败", "跳过：已导入过",
                         "2026-06-15 15:00:00 卖出 豆浆 300 | 微信 王五 单号:1006"}));
        QCOMPARE(p.incomeCount, 2);
        // 2850 + 300: the 1500 of the repeated order is not counted.
        QCOMPARE(p.incomeCents, 3150);
        QCOMPARE(p.spendingCount, 1);
        QCOMPARE(p.spendingCents, 100000);
        QCOMPARE(p.newSellItems, (QStringList{"张三", "豆浆"}));
        QVERIFY(p.newBuyItems.isEmpty());
        // The gaps are explained to the cent: 46.50 - 31.50 is the repeated 15.00, and 1017.00 -
        // 1000.00 is the refunded 12.00 plus the closed 5.00.
        QCOMPARE(
            BillImport::comparison(sample(), p),
            (QStringList{"收入：账单 3 笔 46.50 元，导入 2 笔 31.50 元（跳过 已导入过 1 笔）",
                         "支出：账单 3 笔 1017.00 元，导入 1 笔 1000.00 元（跳过 交易关闭或失败 1 "
                         "笔，退款 1 笔）"}));
        // By counterparty, the goods standing in where it is none.
        const BillImport::Plan byParty =
            BillImport::plan(sample(), ItemFrom::Counterparty, {}, {}, {});
        // Skipped rows keep their place in the plan, so index 6 is still the seventh row of the
        // bill.
        QCOMPARE(byParty.rows[1].item, QStringLiteral("批发市场"));
        QCOMPARE(byParty.rows[6].item, QStringLiteral("王五"));
    }

    // One transaction, one step: one undo takes every entry away, one redo brings them back;
    // the history names the bill; a second import finds every order imported before.
    void importIsOneStepAndNeverTwice() {
        ProgramDir p;
        TestClock clock;
        Stores& s = p.store();
        // 张三 is passed as a known sale name, so the plan leaves it out of the new ones. That is
        // why the store lists just 豆浆 for sales afterwards, although an entry for 张三 is imported
        // too.
        const BillImport::Plan plan =
            BillImport::plan(sample(), ItemFrom::Goods, {}, {}, {QStringLiteral("张三")});
        const Result<QList<JournalEntry>> added =
            s.journal.importEntries(toImport(plan), QStringLiteral("微信支付账单(20260615).csv"),
                                    plan.newBuyItems, plan.newSellItems);
        QVERIFY2(added, qPrintable(added.error()));
        QCOMPARE(added->size(), 3);
        QCOMPARE(p.column("SELECT Ptime || ' ' || Plx || ' ' || Pname || ' ' || Pcon FROM tb_jy"),
                 (QStringList{"2026-06-15 09:30:00 卖出 张三 28.50",
                              "2026-06-15 10:00:00 买入 大米 1000.00",
                              "2026-06-15 15:00:00 卖出 豆浆 3.00"}));
        QCOMPARE(s.names.itemNames(EntryKind::Sell).value(), (QStringList{"豆浆"}));
        QCOMPARE(s.names.itemNames(EntryKind::Buy).value(), (QStringList{"大米"}));
        QCOMPARE(s.changes.history(added->at(1).id)->last().action,
                 QStringLiteral("导入 微信支付账单(20260615).csv"));

        const Journal j = s.journal.loadJournal().value();
        QCOMPARE(BillImport::importedOrders(j), (QSet<QString>{"1001", "1002", "1006"}));
        // The three imported rows are now stopped by their order numbers, the other four by the
        // same reasons as the first time, which leaves nothing.
        const BillImport::Plan again =
            BillImport::plan(sample(), ItemFrom::Goods, BillImport::importedOrders(j), {}, {});
        QCOMPARE(again.imported(), 0);

        QCOMPARE(s.changes.undo()->message,
                 QStringLiteral("已撤销：导入 卖出 豆浆 3.00 元等 3 条记录"));
        QCOMPARE(p.column("SELECT count(*) FROM tb_jy"), QStringList{"0"});
        QCOMPARE(s.changes.redo()->entries.size(), std::size_t(3));
        // Purchases and sales are added without regard to kind: 2850 + 100000 + 300.
        QCOMPARE(s.journal.journalTotalCents().value(), 103150);
    }

    // 10^4 rows of a bill: what is imported adds up to the bill's rows, to the cent, in the
    // file too. (bench_import times it at 10^6 entries.)
    void tenThousandRowsAddUp() {
        ProgramDir p;
        Stores& s = p.store();
        const QByteArray csv = sampleWeChatBill(10000);
        const Result<Bill::Bill> bill = Bill::read(csv);
        QVERIFY(bill);
        const BillImport::Plan plan = BillImport::plan(*bill, ItemFrom::Goods, {}, {}, {});
        const Result<QList<JournalEntry>> added = s.journal.importEntries(
            toImport(plan), QStringLiteral("bill.csv"), plan.newBuyItems, plan.newSellItems);
        QVERIFY(added);
        QCOMPARE(added->size(), 10000);
        // The sum runs over the bill's rows, not the plan's, so a row with an amount that was
        // wrongly skipped would show as a difference.
        qint64 cents = 0;
        for (const Bill::Row& r : bill->rows)
            cents += r.cents;
        QCOMPARE(plan.incomeCents + plan.spendingCents, cents);
        // With two decimals in each stored amount, taking out the point gives cents ("28.50"
        // becomes 2850), and the database adds integers instead of floating-point numbers.
        QCOMPARE(p.column("SELECT sum(CAST(replace(Pcon, '.', '') AS INTEGER)) FROM tb_jy"),
                 QStringList{QString::number(cents)});
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
