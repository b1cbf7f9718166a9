// The query's list as an Excel workbook: real numbers and times, the three sheets with
// their Chinese names, and the same rows and cents as the CSV export.

#include "ExportFile.h"
#include "Fixture.h"
#include "JournalQuery.h"
#include "Report.h"
#include "Stores.h"
#include "XlsxExport.h"
#include "XlsxSheet.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

const QStringList kHeaders = {"编号", "时间", "类型", "品名", "金额", "备注"};

} // namespace

class TestXlsx : public QObject {
    Q_OBJECT
private slots:
    void workbookHoldsTheListItsItemsAndMonths() {
        ProgramDir p;
        p.exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz, Pqty, Punit, Pprice) VALUES "
               "('2026-06-15 09:30:05', '卖出', '米', '28.50', '=SUM(A1)', '2.5', '斤', '11.4'),"
               "('2026-07-01 10:00:00', '买入', '面', '1000.00', '', NULL, NULL, NULL),"
               "('2026/7/2', '卖出', '米', 'abc', '旧', NULL, NULL, NULL)");
        const Journal j = p.store().journal.loadJournal().value();
        const JournalRows rows(j);
        QStringList headers = kHeaders;
        headers << Report::measureHeaders();
        QTemporaryDir dir;
        const QString path = dir.filePath("导出.xlsx");
        const Result<bool> written = XlsxExport::write(
            {&rows, headers, {}, true, QDate(2026, 6, 1), QDate(2026, 7, 31)}, path);
        QVERIFY2(written.ok(), qPrintable(written.error()));
        QVERIFY(*written);
        QCOMPARE(QFile(path).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        const QByteArray book = bytesOf(path);
        const QList<QStringList> list = XlsxSheet::sheet(book, 1).value();
        QCOMPARE(list[0], headers);
        // A time as Excel's serial day, an amount as the number it is, a quantity and a
        // price as numbers, the unit and a formula-like remark as text.
        QCOMPARE(list[1].mid(0, 1), QStringList{"1"});
        QCOMPARE(list[1][1].left(11), QStringLiteral("46188.39589"));
        QCOMPARE(list[1].mid(2),
                 (QStringList{"卖出", "米", "28.5", "=SUM(A1)", "2.5", "斤", "11.4"}));
        QCOMPARE(list[2][4], QStringLiteral("1000"));
        QCOMPARE(list[3].mid(1, 4), (QStringList{"2026/7/2", "卖出", "米", "abc"}));
        QCOMPARE(list[5], (QStringList{"条数", "3"}));
        QCOMPARE(list[7], (QStringList{"卖出合计", "28.5"}));
        const QList<QStringList> items = XlsxSheet::sheet(book, 2).value();
        QCOMPARE(items[0].first(), QStringLiteral("物品名称"));
        QCOMPARE(items[1].mid(0, 3), (QStringList{"米", "2", "0"}));
        const QList<QStringList> months = XlsxSheet::sheet(book, 3).value();
        QCOMPARE(months, (QList<QStringList>{{"月份", "买入", "卖出", "结余"},
                                             {"2026-06", "0", "28.5", "28.5"},
                                             {"2026-07", "1000", "0", "-1000"}}));
        // The sheets' names, as a spreadsheet shows them.
        QProcess unzip;
        unzip.start("unzip", {"-p", path, "xl/workbook.xml"});
        if (unzip.waitForFinished() && unzip.exitCode() == 0) {
            const QString workbook = QString::fromUtf8(unzip.readAllStandardOutput());
            for (const char* name : {"收支明细", "按物品汇总", "按月汇总"})
                QVERIFY2(workbook.contains(QString::fromUtf8(name)), name);
        }
    }

    // LibreOffice, where it is installed, reads back the rows and cents of the CSV export.
    // Nothing of the workbook's making is left beside the target, whatever happens to it:
    // the writer's own file lies in the system's temporary folder, and what a killed export
    // left there goes at the next start, once no export can still be writing it.
    void aWorkbookLeavesNothingBehind() {
        ProgramDir p;
        p.addRaw(QStringLiteral("2026-06-15 09:30:05"), kSell, QStringLiteral("1.00"));
        const Journal j = p.store().journal.loadJournal().value();
        const JournalRows rows(j);
        QTemporaryDir dir;
        QVERIFY(
            *XlsxExport::write({&rows, kHeaders, {}, false, QDate(2026, 6, 1), QDate(2026, 6, 30)},
                               dir.filePath("a.xlsx")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.xlsx"});
        const QDateTime now = QDateTime::currentDateTime();
        const auto left = [&](const QString& name, int minutesOld) {
            QFile f(QDir::temp().filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write("PK") == 2 && f.flush() &&
                   f.setFileTime(now.addSecs(-60 * minutesOld), QFileDevice::FileModificationTime);
        };
        QVERIFY(left("quillory-export-Ab12Cd.xlsx", 30));
        QVERIFY(left("quillory-export-Xy34Zw.xlsx", 1)); // being written now
        ExportFile::removeLeftovers(now);
        QVERIFY(!QFileInfo::exists(QDir::temp().filePath("quillory-export-Ab12Cd.xlsx")));
        QVERIFY(QFile::remove(QDir::temp().filePath("quillory-export-Xy34Zw.xlsx")));
    }

    void aSpreadsheetReadsTheSameCents() {
        const QString office = QStandardPaths::findExecutable("soffice");
        if (office.isEmpty())
            QSKIP("LibreOffice is not installed here");
        ProgramDir p;
        for (int i = 0; i < 50; ++i)
            p.addRaw(QStringLiteral("2026-06-%1 09:00:00").arg(i % 28 + 1, 2, 10, QChar(u'0')),
                     i % 3 ? QStringLiteral("卖出") : QStringLiteral("买入"),
                     QStringLiteral("%1.%2").arg(i * 37).arg(i % 100, 2, 10, QChar(u'0')));
        const Journal j = p.store().journal.loadJournal().value();
        const JournalRows rows(j);
        QTemporaryDir dir;
        QVERIFY(
            XlsxExport::write({&rows, kHeaders, {}, false, QDate(2026, 6, 1), QDate(2026, 6, 30)},
                              dir.filePath("list.xlsx"))
                .value());
        QVERIFY(Report::writeCsv(rows, kHeaders, dir.filePath("list.csv")).value());
        QProcess convert;
        convert.setWorkingDirectory(dir.path());
        convert.start(
            office,
            {"--headless", "-env:UserInstallation=file://" + dir.filePath("lo"), "--convert-to",
             "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
             "--outdir", dir.filePath("out"), dir.filePath("list.xlsx")});
        QVERIFY(convert.waitForFinished(120000));
        const QString converted = dir.filePath("out/list-收支明细.csv");
        const QString single = dir.filePath("out/list.csv");
        const QByteArray fromSheet = bytesOf(QFile::exists(converted) ? converted : single);
        QVERIFY2(!fromSheet.isEmpty(), convert.readAllStandardError().constData());
        // Row by row: the number, the kind, the item and the cents of each.
        const auto cells = [](const QByteArray& csv) {
            QStringList out;
            for (const QByteArray& line : csv.split('\n')) {
                const QList<QByteArray> f = line.trimmed().split(',');
                if (f.size() >= 5 && !f[0].isEmpty() && f[0][0] >= '1' && f[0][0] <= '9')
                    out << QString::fromUtf8(f[0] + ' ' + f[2] + ' ' + f[3] + ' ' + f[4]);
            }
            return out;
        };
        QString csv = QString::fromUtf8(bytesOf(dir.filePath("list.csv")));
        QCOMPARE(cells(fromSheet), cells(csv.toUtf8()));
        QCOMPARE(cells(fromSheet).size(), 50);
    }
};

QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
