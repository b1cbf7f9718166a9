// The day's close in its windows: shown only when chosen, saved and opened again from the
// window, asked about before an entry of a closed day changes, the month's view, and the
// close on paper.

#include "CloseSlip.h"
#include "CloseStore.h"
#include "ClosedDays.h"
#include "Driver.h"
#include "Files.h"
#include "Fixture.h"
#include "FrmClose.h"
#include "FrmEdit.h"
#include "FrmFind.h"
#include "FrmInOut.h"
#include "FrmMain.h"
#include "FrmMonth.h"
#include "JournalView.h"
#include "Msg.h"
#include "SaveFile.h"
#include "TestClock.h"
#include "WriteTarget.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

// Drives the day's close through its real windows, then checks what is shown, stored and printed.
// A typical test builds a MainWindowFixture seeded with kClosesOn, acts by keys, clicks and
// prepared message answers, and reads back widget texts, recorded messages and the tables
// tb_close, tb_jy and tb_log. Some tests save a close through CloseStore directly, so that a day
// is already closed before a window touches it. PDFs are read back with the external tools
// pdftotext and pdfinfo. Messages, the chooser's answer and the clock are shared between tests, so
// init() or a scope guard sets them again.
Q_DECLARE_METATYPE(CloseSlip::Paper)

namespace {

// The dates in kClosesOn, the row numbers of the month's list and many expected texts are written
// out for this day, so they must change along with it.
const QDate kToday(2026, 6, 15);
// Switches the close on and seeds two entries on the 15th (sold 45.00, bought 8.00, net 37.00) and
// one on the 14th (sold 99.00). The entry of the 14th is inserted last, so it is the third row
// although it is the earliest.
constexpr const char* kClosesOn = "INSERT INTO tb_sysinf VALUES ('boolclose', '1');"
                                  "INSERT INTO tb_sell VALUES ('米');"
                                  "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) VALUES "
                                  "('2026-06-15 09:00:00', '卖出', '米', '45.00', ''),"
                                  "('2026-06-15 10:00:00', '买入', '面', '8.00', ''),"
                                  "('2026-06-14 10:00:00', '卖出', '米', '99.00', '')";

// Turns each top-level row into one string, its cells joined by single spaces. An empty cell still
// gets its separator: two empty cells in a row show as three spaces, as in the expected row of an
// unclosed day in theMonthsDays().
QStringList rowsOf(const QTreeWidget* lv) {
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < lv->columnCount(); ++c)
            cells << lv->topLevelItem(i)->text(c);
        out << cells.join(' ');
    }
    return out;
}

// Gives null when the key opened nothing, which is how offUnlessChosen() sees that the shortcut is
// dead. The other tests need the close switched on before they call it.
FrmClose* openClose(FrmMain& main) {
    QTest::keyClick(&main, Qt::Key_J, Qt::ControlModifier);
    return main.findChild<FrmClose*>();
}

// What pdftotext reads, and the size of the first page in points.
struct PdfRead {
    QString text;
    // Stays an invalid size, -1 by -1, when pdfinfo reports no page size, so the comparison of
    // widths then fails.
    QSizeF page;
};
// A tool that is missing or fails is not reported here: its output is simply empty, and the
// caller's checks on text or page size fail instead.
PdfRead readPdf(const QString& path) {
    PdfRead r;
    QProcess text;
    // "-layout" keeps the words where they stand on the page, and the last "-" sends the text to
    // standard output instead of a file.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished();
    r.text = QString::fromUtf8(text.readAllStandardOutput());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished();
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    if (m.hasMatch())
        r.page = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    return r;
}

// The right edge of the rightmost word pdftotext finds, in points.
double rightmostWord(const QString& path) {
    QProcess bbox;
    // With "-bbox" pdftotext writes markup that gives each word its box, and the xMax values in it
    // are the right edges.
    bbox.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    bbox.waitForFinished();
    const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
    // Without any word the result stays 0, which passes every upper limit. The caller therefore
    // checks first that the expected text is there.
    double right = 0;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("xMax=\"([\\d.]+)\"")).globalMatch(html);
    while (it.hasNext())
        right = std::max(right, it.next().captured(1).toDouble());
    return right;
}

} // namespace

// Qt Test runs each private slot as a test, and init() before each of them and before each data
// row. A slot whose name ends in _data fills the table for the slot of the same name without that
// ending.
class TestClose : public QObject {
    Q_OBJECT
private slots:
    void init() {
        Msg::startRecording();
        // Set before every test because closeTheDayFromItsWindow() moves the clock on. The stamp
        // 20:00:00 expected after a close comes from here.
        m_clock.now = QDateTime(kToday, QTime(20, 0));
    }

    // Off unless chosen: no menu item, no key, no button in the query window.
    void offUnlessChosen() {
        MainWindowFixture m;
        QVERIFY(!openClose(m.main()));
        // The menu action exists even when the close is off, so its visibility is tested and not
        // its absence.
        QVERIFY(!m.main().findChild<QAction*>("MnuClose")->isVisible());
        m.main().cmdFind();
        FrmFind* find = m.dialog<FrmFind>();
        QVERIFY(find);
        QVERIFY(!find->findChild<QPushButton*>("CmdDayClose")->isVisibleTo(find));
    }

    // The day's figures and items; the cash counted against what is expected; 结账 saves it,
    // and the window then shows the close as saved until it is opened again.
    void closeTheDayFromItsWindow() {
        MainWindowFixture m(kClosesOn);
        FrmClose* w = openClose(m.main());
        QVERIFY(w);
        QCOMPARE(w->findChild<QDateEdit*>("DtpDay")->date(), kToday);
        QCOMPARE(w->findChild<QLabel*>("LblState")->text(), QStringLiteral("未结账"));
        // Only the two entries of the 15th count: 45.00 − 8.00 = 37.00. The 99.00 of the 14th must
        // not show up.
        QCOMPARE(rowsOf(w->findChild<QTreeWidget*>("LvFigures")),
                 (QStringList{"笔数 2", "卖出 45.00 元", "买入 8.00 元",
                              "净额（卖出 − 买入） 37.00 元"}));
        QCOMPARE(rowsOf(w->findChild<QTreeWidget*>("LvItems")),
                 (QStringList{"米 1 0.00 45.00", "面 1 8.00 0.00"}));
        // Expected cash is the opening plus sold less bought: 100 + 45 − 8 = 137.00. The 136.50
        // counted is then 0.50 short.
        Driver::type(w, "TxtOpening", QStringLiteral("100"));
        Driver::type(w, "TxtCounted", QStringLiteral("136.5"));
        QCOMPARE(w->findChild<QLabel*>("LblExpected")->text(),
                 QStringLiteral("应有现金：137.00 元"));
        QCOMPARE(w->findChild<QLabel*>("LblDifference")->text(), QStringLiteral("短款 0.50 元"));
        // Text that is no amount must stop the close with a message and leave tb_close empty.
        w->findChild<QLineEdit*>("TxtCounted")->setText(QStringLiteral("十元"));
        Driver::click(w, "CmdClose");
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("实点现金的金额格式不正确！"));
        QCOMPARE(m.p.column("SELECT count(*) FROM tb_close"), QStringList{"0"});
        Driver::type(w, "TxtCounted", QStringLiteral("136.5"));
        Driver::click(w, "CmdClose");
        // Amounts are stored in cents, so 136.5 as typed becomes 13650 and the opening 100 becomes
        // 10000.
        QCOMPARE(m.p.column("SELECT day || ' ' || sold || ' ' || bought || ' ' || opening || ' ' "
                            "|| counted FROM tb_close"),
                 QStringList{"2026-06-15 4500 800 10000 13650"});
        QCOMPARE(w->findChild<QLabel*>("LblState")->text(),
                 QStringLiteral("已结账（2026-06-15 20:00:00）"));
        QVERIFY(!w->findChild<QPushButton*>("CmdClose")->isEnabled());
        QVERIFY(w->findChild<QLineEdit*>("TxtCounted")->isReadOnly());

        // The next day offers the cash counted as what the drawer began with.
        w->findChild<QDateEdit*>("DtpDay")->setDate(kToday.addDays(1));
        QCOMPARE(w->findChild<QLineEdit*>("TxtOpening")->text(), QStringLiteral("136.50"));
        QCOMPARE(w->findChild<QLabel*>("LblState")->text(), QStringLiteral("未结账"));
        w->findChild<QDateEdit*>("DtpDay")->setDate(kToday);

        // A minute later, so that the stamp of the reopening, 20:01:00, can be told from that of
        // the close.
        m_clock.now = m_clock.now.addSecs(60);
        Driver::click(w, "CmdReopen");
        QCOMPARE(w->findChild<QLabel*>("LblState")->text(),
                 QStringLiteral("已于 2026-06-15 20:01:00 重新打开，尚未重新结账"));
        QVERIFY(w->findChild<QPushButton*>("CmdClose")->isEnabled());
        QCOMPARE(w->findChild<QLineEdit*>("TxtCounted")->text(), QStringLiteral("136.50"));
        // Opening the day again marks the saved row instead of deleting it, which is why the cash
        // counted is still offered in the window.
        QCOMPARE(m.p.column("SELECT reopened FROM tb_close"), QStringList{"2026-06-15 20:01:00"});
        w->reject();
    }

    // A change of an entry of a closed day asks first; no leaves it as it was, yes opens the
    // day again (a change the log keeps) and makes the change.
    void changesOfAClosedDayAskFirst() {
        MainWindowFixture m(kClosesOn);
        m.main();
        CloseStore closes(m.p.store().session);
        // A close with nothing but its day is enough to make that day stand as closed.
        DayClose::Close c;
        c.figures.day = kToday;
        QVERIFY(closes.save(c));
        QTest::mouseClick(m.main().findChild<QPushButton*>("CmdSell"), Qt::LeftButton);
        auto* add = m.dialog<FrmInOut>();
        QVERIFY(add);
        add->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("5"));
        // The answer has to be set before the click, because the question comes up while the click
        // is being handled.
        Msg::answerNext(false);
        Driver::click(add, "CmdAdd");
        QCOMPARE(Msg::recorded().last().text, QStringLiteral("该日已结账，是否重新打开？"));
        QCOMPARE(m.p.column("SELECT count(*) FROM tb_jy"), QStringList{"3"});
        QVERIFY(closes.stands(kToday).value());
        // The refused dialog is still open with its amount, so the same button is simply pressed
        // again with the other answer.
        Msg::answerNext(true);
        Driver::click(add, "CmdAdd");
        QCOMPARE(m.p.column("SELECT count(*) FROM tb_jy"), QStringList{"4"});
        QVERIFY(!closes.stands(kToday).value());
        // The refused attempt leaves no line in the log, and the reopening is logged before the
        // entry that needed it.
        QCOMPARE(m.p.column("SELECT op FROM tb_log ORDER BY seq"),
                 (QStringList{"close", "reopen", "add"}));
        add->reject();

        // Another day is not asked about.
        const qsizetype asked = Msg::recorded().size();
        // The accepted change opened the 15th again, so it is closed once more. Otherwise no day
        // would be closed and the silence about the 14th would prove nothing.
        QVERIFY(closes.save(c));
        QVERIFY(openClosedDaysIsQuietFor(m, kToday.addDays(-1)));
        QCOMPARE(Msg::recorded().size(), asked);
    }

    // Which days an edit or a delete asks about, and what the answer leaves: the entry of the
    // 14th, moved to the 15th or not, with either day closed.
    void editsAndDeletesAskForTheirDays_data() {
        // Where "asked" is 0 the answer given is yes, yet the closed day must still stand: without
        // a question no day may be opened.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("moveBy"); // days the edit moves the entry
        QTest::addColumn<int>("closed"); // 14 or 15
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("changed");
        QTest::newRow("edit, its day closed, no") << "edit" << 0 << 14 << false << 1 << false;
        QTest::newRow("edit, its day closed, yes") << "edit" << 0 << 14 << true << 1 << true;
        QTest::newRow("edit, another day closed") << "edit" << 0 << 15 << true << 0 << true;
        QTest::newRow("edit to a closed day, no") << "edit" << 1 << 15 << false << 1 << false;
        QTest::newRow("edit from a closed day, yes") << "edit" << 1 << 14 << true << 1 << true;
        QTest::newRow("delete, its day closed, no") << "delete" << 0 << 14 << false << 1 << false;
        QTest::newRow("delete, its day closed, yes") << "delete" << 0 << 14 << true << 1 << true;
        QTest::newRow("delete, another day closed") << "delete" << 0 << 15 << true << 0 << true;
    }
    void editsAndDeletesAskForTheirDays() {
        QFETCH(QString, command);
        QFETCH(int, moveBy);
        QFETCH(int, closed);
        QFETCH(bool, answer);
        QFETCH(int, asked);
        QFETCH(bool, changed);
        MainWindowFixture m(kClosesOn);
        CloseStore closes(m.p.store().session);
        DayClose::Close c;
        c.figures.day = QDate(2026, 6, closed);
        QVERIFY(closes.save(c));
        // Time and amount together show any saved edit: the amount is set to 98 even in the rows
        // that leave the date alone.
        const QStringList before = m.p.column("SELECT Ptime || Pcon FROM tb_jy ORDER BY id");
        // Delete and edit act on the list's current entry. Row 2 is the third entry inserted.
        journalList(&m.main())->setCurrentIndex(journalRows(&m.main())->index(2, 0)); // the 14th
        const qsizetype shown = Msg::recorded().size();
        if (command == QLatin1String("delete")) {
            Msg::answerNext(true); // 是否删除本条记录？
            // Delete asks twice, first whether to delete at all and then about the closed day, so
            // the answers are queued in that order.
            Msg::answerNext(answer);
            m.main().cmdDelete();
        } else {
            m.main().cmdEdit();
            auto* edit = m.dialog<FrmEdit>();
            QVERIFY(edit);
            edit->findChild<QDateEdit*>("DtDate")->setDate(QDate(2026, 6, 14).addDays(moveBy));
            edit->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("98"));
            Msg::answerNext(answer);
            Driver::click(edit, "CmdSave");
            edit->reject();
        }
        // Counts only the question about the closed day, since the confirmation of a delete is
        // recorded too.
        int questions = 0;
        for (qsizetype i = shown; i < Msg::recorded().size(); ++i)
            questions += Msg::recorded()[i].text == QStringLiteral("该日已结账，是否重新打开？");
        QCOMPARE(questions, asked);
        QCOMPARE(m.p.column("SELECT Ptime || Pcon FROM tb_jy ORDER BY id") != before, changed);
        // The day stays closed unless the question was both asked and answered with yes.
        QCOMPARE(closes.stands(c.figures.day).value(), !(asked && answer));
    }

    // 月结: every day of the month with its figures, a closed one with what it saved, and
    // the month's totals; Enter on a day shows its close.
    void theMonthsDays() {
        MainWindowFixture m(kClosesOn);
        CloseStore closes(m.p.store().session);
        DayClose::Close c;
        // The figures are taken from the journal itself, so the saved close of the 14th holds its
        // sale of 99.00. With 9900 cents counted and no opening cash, the row shows no difference.
        c.figures =
            DayClose::figures(m.p.store().journal.loadJournal().value(), kToday.addDays(-1));
        c.counted = 9900;
        QVERIFY(closes.save(c));
        FrmClose* w = openClose(m.main());
        Driver::click(w, "CmdMonth");
        auto* month = w->findChild<FrmMonth*>();
        QVERIFY(month);
        const QStringList rows = rowsOf(month->findChild<QTreeWidget*>("LvDays"));
        // One row for each day of June, with or without entries, so the day of the month less one
        // is the row's index.
        QCOMPARE(rows.size(), 30);
        QCOMPARE(rows[13], QStringLiteral("2026-06-14 1 0.00 99.00 99.00 99.00 无差额 已结账"));
        QCOMPARE(rows[14], QStringLiteral("2026-06-15 2 8.00 45.00 37.00   未结账"));
        // The closed 14th and the open 15th both count: sold 99 + 45 = 144, bought 8, net 136.
        QCOMPARE(month->findChild<QLabel*>("LblTotals")->text(),
                 QStringLiteral("本月合计：3 笔，买入 8 元，卖出 144 元，净额 136 元"));
        // The month opens with the day of the close window as its current row.
        QCOMPARE(month->findChild<QTreeWidget*>("LvDays")->currentItem()->text(0),
                 QStringLiteral("2026-06-15"));
        month->findChild<QTreeWidget*>("LvDays")->setCurrentItem(
            month->findChild<QTreeWidget*>("LvDays")->topLevelItem(13));
        Driver::click(month, "CmdOpen");
        QCOMPARE(w->findChild<QDateEdit*>("DtpDay")->date(), kToday.addDays(-1));
        // Only the first three characters are compared, because the time of saving follows them.
        QCOMPARE(w->findChild<QLabel*>("LblState")->text().left(3), QStringLiteral("已结账"));
        Driver::click(month, "CmdBefore");
        w->reject();
    }

    // On A4 and on both rolls every line stays within the paper, and the text reads back.
    void printedWithinThePaper_data() {
        // A type of the program's own can be a data column only because Q_DECLARE_METATYPE at the
        // top makes it known to Qt's meta-type system.
        QTest::addColumn<CloseSlip::Paper>("paper");
        QTest::addColumn<double>("widthMm");
        QTest::newRow("A4") << CloseSlip::Paper::A4 << 210.0;
        QTest::newRow("80 mm") << CloseSlip::Paper::Roll80 << 80.0;
        QTest::newRow("58 mm") << CloseSlip::Paper::Roll58 << 58.0;
    }
    void printedWithinThePaper() {
        QFETCH(CloseSlip::Paper, paper);
        QFETCH(double, widthMm);
        DayClose::Close c;
        c.figures.day = kToday;
        // Large enough to strain the narrow roll. In cents, 123456789 − 800 = 123455989, the
        // 1234559.89 looked for below, and the 1234550.00 counted leaves it 9.89 short.
        c.figures.sold = 123456789;
        c.figures.bought = 800;
        c.counted = 123455000;
        c.note = QStringLiteral("早班交接时少了一张五十元的钞票，已问过店员，明天再核对一次");
        c.saved = QStringLiteral("2026-06-15 20:00:00");
        const CloseSlip::Content content{
            QStringLiteral("日结单 2026-06-15"),
            DayClose::lines(c, true),
            {{QStringLiteral("特级东北五常稻花香大米（十公斤装）"), 3, 0, 123456789},
             {QStringLiteral("面"), 1, 800, 0}}};
        QTemporaryDir dir;
        const QString path = dir.filePath("close.pdf");
        QVERIFY(CloseSlip::writePdf(path, paper, content));
        const PdfRead read = readPdf(path);
        // Points to millimetres, at 72 points and 25.4 mm to the inch: a page 595.28 points wide
        // gives 210. Rounding absorbs the fractions of a point.
        QCOMPARE(qRound(read.page.width() / 72 * 25.4), qRound(widthMm));
        // Long texts may break over lines and the layout pads with spaces, so all white space is
        // removed first. The expected texts are written without spaces for the same reason.
        const QString flat = QString(read.text).remove(QRegularExpression(QStringLiteral("\\s")));
        for (const char* expected : {"日结单2026-06-15", "应有现金", "1234559.89元", "短款",
                                     "稻花香", "明天再核对一次", "赊账卖出未收"})
            QVERIFY2(flat.contains(QString::fromUtf8(expected)), expected);
        // Keeps 2.5 mm, about 7.1 points, free at the right edge. On A4 that puts the limit near
        // 588 points.
        QVERIFY(rightmostWord(path) <= read.page.width() - 2.5 / 25.4 * 72);
    }

    // 存为 PDF never lands on the books, whatever the chooser's 替换？ was answered; onto a
    // file of the user's it replaces it whole, readable by the owner alone.
    void savedPdfSparesTheBooksAndIsTheOwnersAlone() {
        MainWindowFixture m(kClosesOn);
        FrmClose* w = openClose(m.main());
        QVERIFY(w);
        const QByteArray books = bytesOf(m.p.dataPath());
        QString target = m.p.dataPath();
        // The lambda holds `target` by reference, so assigning a new path later changes the
        // chooser's answer without setting it again.
        setSaveFileAnswer([&](const QString&) { return target; });
        // A failed QVERIFY returns from the test at once. The guard clears the answer even then,
        // so the lambda never outlives the local variable it refers to.
        const auto chooser = qScopeGuard([] { setSaveFileAnswer({}); });
        Driver::click(w, "CmdPdf");
        QVERIFY2(Msg::recorded().last().text.startsWith(QStringLiteral("存为 PDF 失败：")) &&
                     Msg::recorded().last().text.contains(QStringLiteral("是数据文件")),
                 qPrintable(Msg::recorded().last().text));
        QCOMPARE(bytesOf(m.p.dataPath()), books);
        QTemporaryDir dir;
        target = dir.filePath("close.pdf");
        QVERIFY(writeFile(target, "an earlier file"));
        // The earlier file is readable by others, so a save that merely kept its permissions would
        // be caught by the check below.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadOther));
        Driver::click(w, "CmdPdf");
        QVERIFY2(Msg::recorded().last().text.startsWith(QStringLiteral("已写入")),
                 qPrintable(Msg::recorded().last().text));
        QVERIFY(bytesOf(target).startsWith("%PDF"));
        QCOMPARE(permissionsOf(target), 0);
        // Hidden files are listed too, so a temporary file left beside the target would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("close.pdf")});
        w->reject();
    }

    // A print into a file (Qt's print dialog, 打印到文件) goes the same way: never onto the
    // books, and in the place of the file chosen only when whole, owner-only.
    void printIntoAFileSparesTheBooksAndReplacesWhole() {
        MainWindowFixture m(kClosesOn);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QByteArray books = bytesOf(m.p.dataPath());
        printer.setOutputFileName(m.p.dataPath());
        {
            // The block ends the PrintFile before the checks, so they see what is left once its
            // destructor has run.
            PrintFile file(&m.main(), m.p.store().session, &printer);
            QVERIFY(file.refused());
        }
        QVERIFY2(Msg::recorded().last().text.startsWith(QStringLiteral("打印失败：")) &&
                     Msg::recorded().last().text.contains(QStringLiteral("是数据文件")),
                 qPrintable(Msg::recorded().last().text));
        QCOMPARE(bytesOf(m.p.dataPath()), books);
        QTemporaryDir dir;
        const QString target = dir.filePath("close.pdf");
        QVERIFY(writeFile(target, "an earlier file"));
        printer.setOutputFileName(target);
        {
            PrintFile file(&m.main(), m.p.store().session, &printer);
            QVERIFY(!file.refused());
            QCOMPARE(bytesOf(target), QByteArray("an earlier file")); // until it is whole
            // Painting has to come after the PrintFile has accepted the target and before
            // finish(). The chosen file still holds its earlier content until then.
            CloseSlip::paint(printer, CloseSlip::Paper::A4, {QStringLiteral("日结单"), {}, {}});
            file.finish();
        }
        QVERIFY(bytesOf(target).startsWith("%PDF"));
        QCOMPARE(permissionsOf(target), 0);
        // Afterwards the printer must name the file the user chose, whatever was done with its
        // output in between.
        QCOMPARE(printer.outputFileName(), target);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("close.pdf")});
    }

    // The folder does not exist, so the write must come back as an error with its reason, even for
    // an empty slip.
    void closeOnTheWrongPathIsRefused() {
        const Status s =
            CloseSlip::writePdf(QStringLiteral("/nonexistent/close.pdf"), CloseSlip::Paper::A4, {});
        QVERIFY(!s);
        QVERIFY(s.error().contains(QStringLiteral("无法写入 PDF 文件")));
    }

private:
    // Declared under plain `private`, not `private slots`, so Qt Test does not run it as a test.
    static bool openClosedDaysIsQuietFor(MainWindowFixture& m, const QDate& day);
    TestClock m_clock;
};

bool TestClose::openClosedDaysIsQuietFor(MainWindowFixture& m, const QDate& day) {
    m.p.store();
    // True means the change may go ahead. The caller compares the number of recorded messages to
    // see that nothing was asked.
    return ::openClosedDays(&m.main(), m.p.store().session, {day});
}

// The .moc include after it is needed because a class with Q_OBJECT is defined in this .cpp.
// Without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestClose)
#include "tst_close.moc"
