// What the query window hands over: totals by kind, sums by month, and the CSV file.

#include "EntryKind.h"
#include "Files.h"
#include "Journal.h"
#include "JournalQuery.h"
#include "Money.h"
#include "Report.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

namespace {
Journal journalOf(const QList<JournalEntry>& entries) {
    Journal j;
    for (const JournalEntry& e : entries)
        j.append(e);
    return j;
}

JournalEntry entry(qint64 id, const char* time, const QString& kind, const char* amount,
                   const QString& item = QStringLiteral("苹果"), const QString& remark = {}) {
    return {id, QString::fromLatin1(time), kind, item, QString::fromLatin1(amount), remark};
}

// The totals counted afresh, row by row, the slow and obvious way.
struct Recount {
    qint64 buy = 0, sell = 0;
};
Recount recount(const JournalRows& rows) {
    Recount r;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const JournalEntry e = rows.journal().entry(rows.row(i));
        const qint64 c = Money::parseStored(e.amount.toUtf8());
        if (e.kind == kBuy)
            r.buy += c;
        else if (e.kind == kSell)
            r.sell += c;
    }
    return r;
}

void compareTotals(const KindTotals& t, const Recount& r) {
    QVERIFY(!t.overflowed());
    QCOMPARE(t.buyCents(), r.buy);
    QCOMPARE(t.sellCents(), r.sell);
    QCOMPARE(t.balanceCents(), r.sell - r.buy);
}

// RFC 4180, as a spreadsheet reads it: fields split at commas outside quotes, "" in quotes
// is one quote, records end at CR LF outside quotes.
QList<QStringList> parseCsv(const QByteArray& bytes) {
    QList<QStringList> records;
    QStringList record;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record << QString::fromUtf8(field);
            field.clear();
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            record << QString::fromUtf8(field);
            field.clear();
            records << record;
            record.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

// A text a spreadsheet would run as a formula is written with an apostrophe before it.
QString unneutralised(const QString& cell) {
    static const QString risky = QStringLiteral("=+-@\t\r");
    if (cell.size() > 1 && cell[0] == QLatin1Char('\'') && risky.contains(cell[1]))
        return cell.mid(1);
    return cell;
}

const QStringList kHeaders = {QStringLiteral("买卖编号"),  QStringLiteral("买卖时间"),
                              QStringLiteral("买入/卖出"), QStringLiteral("买卖名称"),
                              QStringLiteral("买卖金额"),  QStringLiteral("备注信息")};
} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    // Amounts that single precision cannot hold, or adds up wrong: 0.1 + 0.2, sums of many
    // cents, sums of ten digits and more.
    void totalsByKindAreExact() {
        Journal j = journalOf({
            entry(1, "2026-01-01 09:00:00", kBuy, "0.10"),
            entry(2, "2026-01-01 09:00:01", kBuy, "0.20"),
            entry(3, "2026-01-02 09:00:00", kSell, "16777217.01"),
            entry(4, "2026-01-03 09:00:00", kSell, "0.03"),
            entry(5, "2026-01-03 10:00:00", QStringLiteral("其他"), "5.00"),
            entry(6, "2026-02-01 09:00:00", kBuy, "99999999999.99"),
            entry(7, "2026-02-02 09:00:00", kSell, "-0.30"),
        });
        compareTotals(j.kindTotals(), recount(JournalRows(j)));
        QCOMPARE(j.kindTotals().buyCents(), 9999999999999 + 30);
        QCOMPARE(j.kindTotals().sellCents(), 1677721701 + 3 - 30);

        // The query's pass, over every row, a range and one kind.
        for (const auto& [from, to, kind] :
             {std::tuple{QDate(2025, 1, 1), QDate(2027, 1, 1), std::optional<EntryKind>()},
              std::tuple{QDate(2026, 1, 1), QDate(2026, 1, 3), std::optional<EntryKind>()},
              std::tuple{QDate(2026, 1, 1), QDate(2026, 3, 1), std::optional(EntryKind::Sell)}}) {
            const JournalSelection s = selectRange(j, from, to, kind);
            compareTotals(s.kindTotals(), recount(JournalRows(s)));
        }

        // Kept as rows change and go.
        j.replace(2, entry(3, "2026-01-02 09:00:00", kBuy, "0.07"));
        j.remove(0);
        compareTotals(j.kindTotals(), recount(JournalRows(j)));

        // Beyond what a total can hold: said so, never wrapped round.
        KindTotals t;
        t.count(kBuy.toUtf8(), std::numeric_limits<qint64>::max());
        t.count(kBuy.toUtf8(), 1);
        QVERIFY(t.overflowed());
    }

    void monthsOfTheRangeWithTheirSums() {
        const Journal j = journalOf({
            entry(1, "2025-12-31 23:59:59", kBuy, "1.00"), // before the range
            entry(2, "2026-01-05 10:00:00", kBuy, "10.10"),
            entry(3, "2026-01-31 23:59:59", kSell, "0.20"),
            entry(4, "2026-03-01 00:00:00", kSell, "3.00"),
            entry(5, "2026-03-15 00:00:00", kBuy, "0.01"),
            entry(6, "2026-03-20 00:00:00", QStringLiteral("其他"), "7.00"),
        });
        const JournalSelection s = selectRange(j, QDate(2026, 1, 1), QDate(2026, 4, 1));
        const QList<Report::Month> months =
            Report::monthly(JournalRows(s), QDate(2026, 1, 1), QDate(2026, 4, 1));
        QCOMPARE(months.size(), 4); // January to April, February and April empty
        const qint64 expected[4][2] = {{1010, 20}, {0, 0}, {1, 300}, {0, 0}};
        for (int m = 0; m < 4; ++m) {
            QCOMPARE(months[m].first, QDate(2026, m + 1, 1));
            QCOMPARE(months[m].totals.buyCents(), expected[m][0]);
            QCOMPARE(months[m].totals.sellCents(), expected[m][1]);
            QCOMPARE(months[m].totals.balanceCents(), expected[m][1] - expected[m][0]);
        }
        // Ten years: one group per month, across the turn of every year.
        QCOMPARE(Report::monthly(JournalRows(s), QDate(2016, 11, 30), QDate(2026, 11, 1)).size(),
                 121);
    }

    void csvParsesBackToTheSameRows() {
        const QList<JournalEntry> entries = {
            entry(1, "2026-01-01 09:00:00", kBuy, "12.50", QStringLiteral("苹果, 红富士"),
                  QStringLiteral("他说\"好\"")),
            entry(2, "2026-01-01 09:00:01", kSell, "0.30", QStringLiteral("香蕉"),
                  QStringLiteral("第一行\r\n第二行\n第三行")),
            entry(3, "2026-01-02 09:00:00", kSell, "1000000.00", QStringLiteral("🍎🧾"),
                  QStringLiteral("全角　空格　")),
            entry(4, "2026-01-02 09:00:01", kBuy, "7", QStringLiteral("-5 kg"),
                  QStringLiteral("=cmd|' /C calc'!A0")),
            entry(5, "2026-01-03 09:00:00", kBuy, "abc", QStringLiteral("@SUM(A1)"),
                  QStringLiteral("+1")),
            entry(6, "2026-01-03 09:00:01", kBuy, "-0.05", QString(), QString()),
        };
        const Journal j = journalOf(entries);
        const JournalSelection picked = selectRange(j, QDate(2026, 1, 1), QDate(2026, 1, 3));
        QTemporaryDir dir;
        const QString path = dir.filePath("收支查询_2026-01-01_2026-01-03.csv");
        const Result<bool> r = Report::writeCsv(JournalRows(picked), kHeaders, path);
        QVERIFY2(r, qPrintable(r.error()));
        QVERIFY(*r);

        const QByteArray bytes = bytesOf(path);
        QVERIFY(bytes.startsWith("\xef\xbb\xbf"));
        QVERIFY(bytes.endsWith("\r\n"));
        QList<QStringList> records = parseCsv(bytes.mid(3));
        // The header, the rows in the range, an empty line and the totals of those rows.
        QCOMPARE(records.size(), 1 + 4 + 1 + 4);
        QCOMPARE(records[5], QStringList{QString()});
        const QList<QStringList> totals = {{u"条数"_qs, u"4"_qs},
                                           {u"买入合计"_qs, u"19.50"_qs},
                                           {u"卖出合计"_qs, u"1000000.30"_qs},
                                           {u"结余"_qs, u"999980.80"_qs}};
        QCOMPARE(records.mid(6), totals);
        records.resize(5);
        QCOMPARE(records[0], kHeaders);
        const char* amounts[] = {"12.50", "0.30", "1000000.00", "7.00"};
        for (int i = 0; i < 4; ++i) {
            const QStringList& rec = records[i + 1];
            QCOMPARE(rec.size(), 6);
            QCOMPARE(rec[0], QString::number(i + 1));
            QCOMPARE(rec[1], entries[i].time);
            QCOMPARE(rec[2], entries[i].kind);
            QCOMPARE(unneutralised(rec[3]), entries[i].item);
            QCOMPARE(rec[4], QString::fromLatin1(amounts[i]));
            QCOMPARE(unneutralised(rec[5]), entries[i].remark);
        }
        // No text cell starts with what a spreadsheet runs.
        for (const QStringList& rec : records)
            for (int c : {3, 5})
                QVERIFY2(rec.value(c).isEmpty() ||
                             !QStringLiteral("=+-@").contains(rec.value(c).at(0)),
                         qPrintable(rec.value(c)));

        // An amount that is no number goes out as stored, not as the 0 it counts as.
        const QString all = dir.filePath("all.csv");
        QVERIFY(Report::writeCsv(JournalRows(j), kHeaders, all).value());
        const QList<QStringList> every = parseCsv(bytesOf(all).mid(3));
        QCOMPARE(every[5].value(4), u"abc"_qs);
        QCOMPARE(every[6].value(4), u"-0.05"_qs);
    }

    void failedOrCancelledExportLeavesNoFile() {
        Journal j;
        for (int i = 0; i < 50000; ++i) // more than one piece of the file
            j.append(entry(i + 1, "2026-01-01 09:00:00", kBuy, "1.00", QStringLiteral("苹果"),
                           QString(40, QLatin1Char('x'))));
        QTemporaryDir dir;
        // A folder that is not there.
        const QString nowhere = dir.filePath("missing/out.csv");
        const Result<bool> failed = Report::writeCsv(JournalRows(j), kHeaders, nowhere);
        QVERIFY(!failed);
        QVERIFY2(failed.error().contains(nowhere), qPrintable(failed.error()));
        QVERIFY(!QFileInfo::exists(nowhere));

        // Cancelled midway: an older file of that name stays as it was, nothing else is left.
        const QString path = dir.filePath("out.csv");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older");
        }
        int calls = 0;
        const Result<bool> cancelled =
            Report::writeCsv(JournalRows(j), kHeaders, path, [&](qsizetype done, qsizetype all) {
                ++calls;
                return done < all / 2;
            });
        QVERIFY(cancelled);
        QVERIFY(!*cancelled);
        QVERIFY(calls >= 1);
        QCOMPARE(bytesOf(path), QByteArray("older"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});
    }

    // A disk that fills up under a short export: the last bytes are still in Qt's buffer
    // when the file is committed. The export fails, says so, and the older file stays.
    // With quantities the CSV carries them after the remark, the quantity and price as
    // numbers and the unit as text; an entry without them leaves the three fields empty.
    void csvCarriesQuantities() {
        JournalEntry measured = entry(1, "2026-01-01 08:00:00", kBuy, "160.00", u"大米"_qs);
        measured.quantity = QStringLiteral("2.5");
        measured.unit = QStringLiteral("=袋");
        measured.price = QStringLiteral("64.00");
        const Journal j = journalOf({measured, entry(2, "2026-01-01 09:00:00", kSell, "3.00")});
        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        QVERIFY(Report::writeCsv(JournalRows(j), kHeaders + Report::measureHeaders(), path, {}, {},
                                 true)
                    .value());
        const QList<QByteArray> lines = bytesOf(path).split('\n');
        QCOMPARE(lines[0].trimmed(),
                 QByteArray("\xef\xbb\xbf") + kHeaders.join(',').toUtf8() + ",数量,单位,单价");
        QCOMPARE(lines[1], u"1,2026-01-01 08:00:00,买入,大米,160.00,,2.5,'=袋,64.00\r"_qs.toUtf8());
        QCOMPARE(lines[2], u"2,2026-01-01 09:00:00,卖出,苹果,3.00,,,,\r"_qs.toUtf8());
    }

    // The full disk is a limit on the size of the files this process writes.
    void exportOntoAFullDiskFailsAndKeepsTheOlderFile() {
        Journal j;
        for (int i = 0; i < 100; ++i)
            j.append(JournalEntry{i + 1, QStringLiteral("2026-01-01 08:00:00"), kBuy,
                                  QStringLiteral("苹果"), QStringLiteral("1.00"),
                                  QStringLiteral("备注")});
        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        QVERIFY(writeFile(path, "older"));
        QVERIFY(Report::writeCsv(JournalRows(j), kHeaders, path).value());
        const qint64 whole = QFileInfo(path).size();
        QCOMPARE(permissionsOf(path), 0); // the user's alone
        QVERIFY2(whole > 4096 && whole < 16384, qPrintable(QString::number(whole)));
        QVERIFY(writeFile(path, "older"));

        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit small = before;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Result<bool> r = Report::writeCsv(JournalRows(j), kHeaders, path);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);

        QVERIFY(!r);
        QVERIFY2(!r.error().isEmpty(), "the failure is said");
        QCOMPARE(bytesOf(path), QByteArray("older"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});
    }
};

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
