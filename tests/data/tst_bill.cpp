// The bills of WeChat Pay and Alipay, read into one shape: each layout from a small bill
// made here after its documented columns (no real person's bill), in the encodings and
// containers they come in.

#include "Bill.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

namespace {

using Bill::Direction;
using Bill::Format;

// GB18030 is asked for by name because QStringConverter::Encoding has no value for it. The
// encoder's lazy result becomes a QByteArray in the return itself, while the encoder it refers to
// still exists.
QByteArray gbk(const QString& text) {
    QStringEncoder e("GB18030");
    return e(text);
}

// WeChat Pay's personal bill, as it is exported to CSV: notes, its summary, the header,
// rows whose numbers end in a tab.
const QString kWeChat = QStringLiteral(
    "微信支付账单明细,,,,,,,,,,\n"
    "微信昵称：[小店],,,,,,,,,,\n"
    "起始时间：[2026-06-01 00:00:00] 终止时间：[2026-06-30 23:59:59],,,,,,,,,,\n"
    "导出类型：[全部],,,,,,,,,,\n"
    "导出时间：[2026-07-01 09:00:00],,,,,,,,,,\n"
    ",,,,,,,,,,\n"
    "共4笔记录,,,,,,,,,,\n"
    "收入：1笔 28.50元,,,,,,,,,,\n"
    "支出：2笔 1,012.00元,,,,,,,,,,\n"
    "中性交易：1笔 100.00元,,,,,,,,,,\n"
    "注：,,,,,,,,,,\n"
    "----------------------微信支付账单明细列表--------------------,,,,,,,,,,\n"
    "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
    "2026-06-15 09:30:00,二维码收款,张三,\"/\",收入,¥28.50,/,已存入零钱,10001000\t,/,/\n"
    "2026-06-15 10:00:00,商户消费,批发市场,\"大米, 50斤\",支出,¥1000.00,零钱,支付成功,"
    "4200001234\t,M001\t,/\n"
    "2026-06-15 11:00:00,零钱提现,招商银行(1234),/,/,¥100.00,零钱,提现已到账,10002000\t,/,/\n"
    "2026-06-15 12:00:00,商户消费,便利店,矿泉水,支出,¥12.00,零钱,已全额退款,4200005678\t,,/\n");

// Alipay's personal bill of today, in GB18030: its export information first.
const QString kAlipay = QStringLiteral(
    "------------------------------------------------------------------------------------\n"
    "导出信息：\n"
    "姓名：小店\n"
    "支付宝账户：shop@example.com\n"
    "起始时间：[2026-06-01 00:00:00]    终止时间：[2026-06-30 23:59:59]\n"
    "导出交易类型：[全部]\n"
    "导出时间：[2026-07-01 09:00:00]\n"
    "共3笔记录\n"
    "收入：1笔 66.00元\n"
    "支出：1笔 8.80元\n"
    "不计收支：1笔 500.00元\n"
    "\n"
    "特别提示：\n"
    "------------------------支付宝（中国）网络技术有限公司  电子客户回单------------------------\n"
    "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,"
    "商家订单号,备注,\n"
    "2026-06-16 08:00:00,收入,李四,li***@example.com,收钱码收款,收入,66.00,余额,交易成功,"
    "2026061622001\t,\t,,\n"
    "2026-06-16 09:00:00,餐饮美食,面馆,/,牛肉面,支出,8.80,余额宝,交易成功,2026061622002\t,"
    "T88\t,,\n"
    "2026-06-16 10:00:00,转账红包,本人,/,转账到余额宝,不计收支,500.00,余额,交易成功,"
    "2026061622003\t,,,\n");

// Alipay's earlier columns, with the summary after the rows.
const QString kAlipayOld = QStringLiteral(
    "支付宝交易记录明细查询\n"
    "账号:[shop@example.com]\n"
    "起始日期:[2025-01-01 00:00:00]    终止日期:[2025-02-01 00:00:00]\n"
    "---------------------------------交易记录明细列表------------------------------------\n"
    "交易号                  ,商家订单号               ,交易创建时间              ,付款时间        "
    "        ,"
    "最近修改时间              ,交易来源地     ,类型              ,交易对方            ,商品名称   "
    "             ,"
    "金额（元）   ,收/支     ,交易状态    ,服务费（元）   ,成功退款（元）  ,备注                  "
    ",资金状态     ,\n"
    "2025010522001      ,T1     ,2025-01-05 10:00:00 ,2025-01-05 10:00:05 ,2025-01-05 10:00:05 ,"
    "其他（包括阿里巴巴和外部商家）,即时到账交易          ,王五              ,货款                 "
    " ,"
    "120.00      ,收入      ,交易成功    ,0.00         ,0.00         ,                    ,已收入  "
    "    ,\n"
    "2025010622002      ,       ,2025-01-06 10:00:00 ,                    ,2025-01-06 10:00:00 ,"
    "淘宝            ,即时到账交易          ,某网店            ,包装袋                ,"
    "35.00       ,支出      ,交易关闭    ,0.00         ,0.00         ,                    ,        "
    "    ,\n"
    "------------------------------------------------------------------------------------\n"
    "共2笔记录\n"
    "已收入:1笔,120.00元\n"
    "待收入:0笔,0.00元\n"
    "已支出:0笔,0.00元\n");

// WeChat Pay's merchant bill: every value after a backtick, its totals at the end.
const QString kWeChatMerchant = QStringLiteral(
    "交易时间,公众账号ID,商户号,特约商户号,设备号,微信订单号,商户订单号,用户标识,交易类型,"
    "交易状态,付款银行,货币种类,应结订单金额,代金券金额,微信退款单号,商户退款单号,退款金额,"
    "充值券退款金额,退款类型,退款状态,商品名称,商户数据包,手续费,费率,订单金额,申请退款金额,"
    "费率备注\n"
    "`2026-06-17 10:00:00,`wx1,`1900,`0,`,`4200009001,`S1,`oUser1,`NATIVE,`SUCCESS,`OTHERS,`CNY,"
    "`15.00,`0.00,`0,`0,`0.00,`0.00,`,`,`豆浆,`,`0.09,`0.60%,`15.00,`0.00,`\n"
    "`2026-06-17 11:00:00,`wx1,`1900,`0,`,`4200009002,`S2,`oUser2,`NATIVE,`REFUND,`OTHERS,`CNY,"
    "`0.00,`0.00,`5000,`R1,`3.00,`0.00,`ORIGINAL,`SUCCESS,`油条,`,`-0.02,`0.60%,`3.00,`3.00,`\n"
    "总交易单数,应结订单总金额,退款总金额,充值券退款总金额,手续费总金额,订单总金额,申请退款总金额\n"
    "`2,`15.00,`3.00,`0.00,`0.07,`18.00,`3.00\n");

// Alipay's merchant bill: notes behind #.
const QString kAlipayMerchant = QStringLiteral(
    "#支付宝业务明细查询\n"
    "#账号：[20880001]\n"
    "#起始日期：[2026年06月01日 00:00:00]   终止日期：[2026年06月30日 23:59:59]\n"
    "#-----------------------------------------业务明细列表----------------------------------------"
    "\n"
    "支付宝交易号,商户订单号,业务类型,商品名称,创建时间,完成时间,门店编号,门店名称,操作员,终端号,"
    "对方账户,订单金额（元）,商家实收（元）,支付宝红包（元）,集分宝（元）,支付宝优惠（元）,"
    "商家优惠（元）,券核销金额（元）,券名称,商家红包消费金额（元）,卡消费金额（元）,"
    "退款批次号/请求号,服务费（元）,分润（元）,备注\n"
    "2026061822001\t,M1\t,交易,馒头,2026-06-18 07:00:00,2026-06-18 07:00:03,,,,,"
    "abc***@example.com,6.00,6.00,0.00,0.00,0.00,0.00,0.00,,0.00,0.00,,-0.04,0.00,\n"
    "#-----------------------------------------业务明细列表结束------------------------------------"
    "\n"
    "#交易合计：1笔，商家实收共6.00元，商家优惠共0.00元\n"
    "#退款合计：0笔，商家实收退款共0.00元，商家优惠退款共0.00元\n");

// WeChat Pay's bill as the xlsx it comes as since 2025: the same rows, strings shared,
// the time of one row kept as Excel's serial number.
QByteArray weChatXlsx(const QString& dir) {
    // The name is fixed, so a second call with the same folder replaces the first workbook. The
    // UTF-8 bytes serve twice: as the char pointer the library takes and as the path the finished
    // file is read back from.
    const QByteArray path = QDir(dir).filePath("bill.xlsx").toUtf8();
    lxw_workbook* book = workbook_new(path.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "微信支付账单明细");
    // The numbers are zero-based sheet rows. Rows 1 and 4 are left out on purpose, so the sheet
    // has gaps above its header and the reader's line numbers can be checked against them.
    const QList<std::pair<int, QStringList>> rows = {
        {0, {"微信支付账单明细"}},
        {2, {"收入：1笔 28.50元"}},
        {3, {"支出：1笔 1000.00元"}},
        {5,
         {"交易时间", "交易类型", "交易对方", "商品", "收/支", "金额(元)", "支付方式", "当前状态",
          "交易单号", "商户单号", "备注"}},
        {6,
         {"2026-06-15 09:30:00", "二维码收款", "张三", "/", "收入", "¥28.50", "/", "已存入零钱",
          "10001000\t", "/", "/"}},
        {7,
         {"", "商户消费", "批发市场", "大米", "支出", "1000", "零钱", "支付成功", "4200001234",
          "M001", "/"}},
    };
    // Every cell goes in as text, amounts included, so "1000" reaches the reader as a string
    // without a yuan sign. The temporary UTF-8 bytes last until the call returns, which is enough
    // since the library keeps its own copy.
    for (const auto& [r, cells] : rows)
        for (qsizetype c = 0; c < cells.size(); ++c)
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cells[c].toUtf8().constData(),
                                   nullptr);
    // Fills the time cell left empty in the table above. Day 46188 is 2026-06-15, and 0.4375 of 24
    // hours is 10:30. No format is passed, so nothing in the cell marks the number as a date.
    worksheet_write_number(sheet, 7, 0, 46188.4375, nullptr); // 2026-06-15 10:30:00
    // Closing is what writes the file, so it has to come before the read below. It also frees the
    // workbook, and neither book nor sheet may be used afterwards.
    workbook_close(book);
    QFile f(QString::fromUtf8(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Flattens each row to one string so that a failed QCOMPARE shows the differing row in full. The
// calls to arg fill the lowest markers left: four texts, then the cents, then status and order
// number, then the direction as a number. A row of 28.50 received ends up as "2026-06-15
// 09:30:00|张三|/|收入|2850|已存入零钱|10001000|0".
QStringList shown(const Bill::Bill& b) {
    QStringList out;
    for (const Bill::Row& r : b.rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(r.time, r.counterparty, r.goods, r.directionText)
                   .arg(r.cents)
                   .arg(r.status, r.orderNo)
                   .arg(int(r.direction));
    return out;
}

// One string for each total the bill states about itself, as direction, count and cents: "1 2
// 101200" is two payments of 1,012.00 together.
QStringList summaries(const Bill::Bill& b) {
    QStringList out;
    for (const Bill::Summary& s : b.summary)
        out << QStringLiteral("%1 %2 %3").arg(int(s.direction)).arg(s.count).arg(s.cents);
    return out;
}

} // namespace

// Qt Test runs initTestCase first and then the other slots. A slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once for each row.
class TestBill : public QObject {
    Q_OBJECT
private slots:
    // With QUILLORY_WRITE_BILL_SEEDS=<folder>, the bills above go there as the seeds of the
    // bill reader's fuzz corpus.
    void initTestCase() {
        const QString out = qEnvironmentVariable("QUILLORY_WRITE_BILL_SEEDS");
        // An ordinary test run leaves here and writes nothing.
        if (out.isEmpty())
            return;
        // Holds the workbook only while its bytes are being read; the folder goes with this scope,
        // and the seeds keep the bytes.
        QTemporaryDir dir;
        const QList<std::pair<const char*, QByteArray>> seeds = {
            {"wechat.csv", kWeChat.toUtf8()},
            {"alipay-gbk.csv", gbk(kAlipay)},
            {"alipay-old.csv", gbk(kAlipayOld)},
            {"wechat-merchant.csv", kWeChatMerchant.toUtf8()},
            {"alipay-merchant.csv", gbk(kAlipayMerchant)},
            {"wechat.xlsx", weChatXlsx(dir.path())}};
        for (const auto& [name, bytes] : seeds) {
            QFile f(QDir(out).filePath(QString::fromLatin1(name)));
            // The target folder must already exist, since QFile creates no folders. A failure here
            // fails initTestCase, and Qt Test then runs none of the tests.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
    }

    // Values are streamed into a row in the order of the columns added here, and their types must
    // match. The format is held as an int, as the directions are in the strings.
    void layoutsAreToldByTheirColumns_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("summary");
        // The last field is the direction: 0 for money in, 1 for money out, 2 for neither. The
        // quoted goods keep their comma, the order numbers lose their trailing tab, and the fully
        // refunded purchase is still listed as money out with its full amount.
        const QStringList weChatRows = {
            "2026-06-15 09:30:00|张三|/|收入|2850|已存入零钱|10001000|0",
            "2026-06-15 10:00:00|批发市场|大米, 50斤|支出|100000|支付成功|4200001234|1",
            "2026-06-15 11:00:00|招商银行(1234)|/|/|10000|提现已到账|10002000|2",
            "2026-06-15 12:00:00|便利店|矿泉水|支出|1200|已全额退款|4200005678|1"};
        // The totals come from the notes above the header, where 1,012.00 has a thousands
        // separator and must still give 101200.
        QTest::newRow("WeChat Pay, UTF-8") << kWeChat.toUtf8() << int(Format::WeChat) << weChatRows
                                           << QStringList{"0 1 2850", "1 2 101200", "2 1 10000"};
        // The mark is three bytes ahead of the same text, and must change neither the rows nor the
        // totals.
        QTest::newRow("WeChat Pay, with a byte order mark")
            << QByteArray("\xef\xbb\xbf") + kWeChat.toUtf8() << int(Format::WeChat) << weChatRows
            << QStringList{"0 1 2850", "1 2 101200", "2 1 10000"};
        const QStringList alipayRows = {
            "2026-06-16 08:00:00|李四|收钱码收款|收入|6600|交易成功|2026061622001|0",
            "2026-06-16 09:00:00|面馆|牛肉面|支出|880|交易成功|2026061622002|1",
            "2026-06-16 10:00:00|本人|转账到余额宝|不计收支|50000|交易成功|2026061622003|2"};
        const QStringList alipaySummary = {"0 1 6600", "1 1 880", "2 1 50000"};
        // The same text goes in under two encodings with the same rows expected, so a wrong guess
        // at the encoding shows up as garbled names or an unknown format.
        QTest::newRow("Alipay, GB18030")
            << gbk(kAlipay) << int(Format::Alipay) << alipayRows << alipaySummary;
        QTest::newRow("Alipay, UTF-8")
            << kAlipay.toUtf8() << int(Format::Alipay) << alipayRows << alipaySummary;
        // The first row expects 10:00:05, not its creation time of 10:00:00. The second has no
        // payment time and expects 10:00:00 instead. The padding around the values is gone, and
        // the pending income line adds no total of its own.
        QTest::newRow("Alipay, earlier columns")
            << gbk(kAlipayOld) << int(Format::Alipay)
            << QStringList{"2025-01-05 10:00:05|王五|货款|收入|12000|交易成功|2025010522001|0",
                           "2025-01-06 10:00:00|某网店|包装袋|支出|3500|交易关闭|2025010622002|1"}
            << QStringList{"0 1 12000", "1 0 0"};
        // This layout has no income or expense column. The refund is given the text 退款 and
        // direction 2, with its 3.00 as a positive amount. The total takes the count of 2, refund
        // included, but the settled 15.00 and not the order total of 18.00.
        QTest::newRow("WeChat Pay, merchant")
            << kWeChatMerchant.toUtf8() << int(Format::WeChatMerchant)
            << QStringList{"2026-06-17 10:00:00|oUser1|豆浆|收入|1500|SUCCESS|4200009001|0",
                           "2026-06-17 11:00:00|oUser2|油条|退款|300|REFUND|4200009002|2"}
            << QStringList{"0 2 1500"};
        // The completion time 07:00:03 is expected, not the creation time 07:00:00. With no status
        // column, the business type 交易 stands in the status field. The refund total of zero adds
        // no entry.
        QTest::newRow("Alipay, merchant")
            << gbk(kAlipayMerchant) << int(Format::AlipayMerchant)
            << QStringList{"2026-06-18 "
                           "07:00:03|abc***@example.com|馒头|收入|600|交易|2026061822001|0"}
            << QStringList{"0 1 600"};
    }
    void layoutsAreToldByTheirColumns() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, summary);
        // The reader is given bytes alone, with no file name, so layout, encoding and container
        // have to be told from the content.
        const Result<Bill::Bill> b = Bill::read(bytes);
        QVERIFY2(b.ok(), qPrintable(b.error()));
        QCOMPARE(int(b->format), format);
        QCOMPARE(shown(*b), rows);
        QCOMPARE(summaries(*b), summary);
    }

    // The workbook goes through the same entry point as the CSV text. The second row shows that
    // the serial number comes back as the usual time text, and that a bare "1000" means yuan and
    // gives 100000 cents.
    void anXlsxBillReadsAsItsCsv() {
        QTemporaryDir dir;
        const Result<Bill::Bill> b = Bill::read(weChatXlsx(dir.path()));
        QVERIFY2(b.ok(), qPrintable(b.error()));
        QCOMPARE(b->format, Format::WeChat);
        QCOMPARE(
            shown(*b),
            (QStringList{"2026-06-15 09:30:00|张三|/|收入|2850|已存入零钱|10001000|0",
                         "2026-06-15 10:30:00|批发市场|大米|支出|100000|支付成功|4200001234|1"}));
        QCOMPARE(summaries(*b), (QStringList{"0 1 2850", "1 1 100000"}));
        QCOMPARE(b->rows[0].line, 7);
    }

    // What is not a bill is refused with what was expected; a damaged one says so.
    void otherFilesAreRefused_data() {
        // The second column is a fragment the error must contain, so the rest of the message can
        // be reworded without touching these rows.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        const QString unknown = QStringLiteral("无法识别这个账单");
        QTest::newRow("empty") << QByteArray() << unknown;
        // Shares the columns 时间, 类型 and 金额 in name or in part with real bills, which must not be
        // enough to take it for one.
        QTest::newRow("a journal export")
            << QByteArray("编号,时间,类型,品名,金额,备注\n1,2026-06-15 "
                          "09:00:00,卖出,米,1.00,\n")
            << unknown;
        // The length is given because the data starts with a zero byte; without it the array would
        // be empty and repeat the first row.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5) << unknown;
        // The first four bytes are the signature of a zip entry, so this is taken for a workbook
        // that cannot be opened and not for an unknown text.
        QTest::newRow("a zip of nothing")
            << QByteArray("PK\x03\x04garbage") << QStringLiteral("已损坏");
        // Close enough to a WeChat Pay header to be recognised, so the answer has to be that a
        // column is missing.
        QTest::newRow("no amount column")
            << QStringLiteral(
                   "交易时间,交易类型,交易对方,收/支,交易单号\n2026-06-15 09:30:00,a,b,收入,1\n")
                   .toUtf8()
            << QStringLiteral("缺少");
    }
    void otherFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        const Result<Bill::Bill> b = Bill::read(bytes);
        QVERIFY(!b);
        QVERIFY2(b.error().contains(said), qPrintable(b.error()));
    }

    // Amounts come back in cents without their sign, so -3.00 gives 300 and -1 is free to mean
    // unreadable. One decimal counts as tenths: 1,234.5 is 123450. A third decimal is refused, not
    // rounded. The long amount would still fit in 64 bits as cents, so its refusal is a limit on
    // length and not an overflow.
    void amountsAsBillsWriteThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("yuan sign") << "¥28.50" << qint64(2850);
        QTest::newRow("full-width sign") << "￥1,234.5" << qint64(123450);
        QTest::newRow("backtick") << "`15.00" << qint64(1500);
        QTest::newRow("whole") << "1000" << qint64(100000);
        QTest::newRow("signed") << "-3.00" << qint64(300);
        QTest::newRow("three decimals") << "1.005" << qint64(-1);
        QTest::newRow("text") << "/" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("too long") << "12345678901234.00" << qint64(-1);
    }
    void amountsAsBillsWriteThem() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(Bill::parseAmount(text), cents);
    }
};

// Runs without a GUI application, so the test needs no display. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestBill)
#include "tst_bill.moc"
