// What taking a query's answer away costs, on the benchmark journal of N entries:
//   - the export of every row as CSV against the query that lists them, both as the file
//     query (the engine reading the range) and as the query of the journal in memory;
//   - the query's pass with the totals bought and sold against the same pass with its one
//     total only (the pass as it was before the totals by kind).
//
//   build/bench/bench_report [N]      (default: 1000000)
//
// Each figure is the best of five runs.

#include "BenchData.h"
#include "Journal.h"
#include "JournalModel.h"
#include "JournalQuery.h"
#include "Money.h"
#include "PodBuffer.h"
#include "Report.h"
#include "Stores.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 5;

double bestMs(const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The query's pass without the totals by kind: the range test, the list of picked rows and
// the exact total, reading the rows the same way.
qint64 totalOnly(const Journal& journal, const QByteArray& lo, const QByteArray& hi,
                 qsizetype* picked) {
    PodBuffer<quint32> rows;
    qint64 total = 0;
    bool overflow = false;
    for (qsizetype row = 0; row < journal.size(); ++row) {
        const QByteArrayView t = journal.utf8(row, Journal::Time);
        if (t < QByteArrayView(lo) || QByteArrayView(hi) < t)
            continue;
        rows.push_back(quint32(row));
        overflow = overflow || !Money::addChecked(total, journal.cents(row));
    }
    rows.squeeze();
    *picked = qsizetype(rows.size());
    return overflow ? 0 : total;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    const QString path = BenchData::journalFile(entries);
    Stores store(path, BenchData::key());
    Result<Journal> loaded = store.journal.loadJournal();
    if (!loaded)
        qFatal("%s", qPrintable(loaded.error()));
    const Journal& journal = *loaded;
    const QDate from(2000, 1, 1), to(2100, 1, 1); // every entry

    qsizetype fileRows = 0;
    const double fileQuery = bestMs([&] {
        Result<Journal> found = store.journal.findRange(from, to);
        fileRows = found ? found->size() : -1;
    });
    qsizetype memoryRows = 0;
    const double memoryQuery = bestMs([&] {
        JournalModel model;
        model.setSelection(selectRange(journal, from, to));
        memoryRows = model.rowCount();
    });
    QTemporaryDir dir;
    const QString csv = dir.filePath("export.csv");
    const QStringList headers = JournalModel().headers();
    const double exportMs = bestMs([&] {
        if (!Report::writeCsv(JournalRows(journal), headers, csv))
            qFatal("export failed");
    });

    // A range that holds all but the last entries, so that the pass looks at every row.
    const QByteArray lo = "2000-01-01 00:00:00";
    const QByteArray hi = journal.utf8(journal.size() - 2, Journal::Time).toByteArray();
    const QDate end =
        QDate::fromString(QString::fromLatin1(hi.left(10)), QStringLiteral("yyyy-MM-dd"));
    const QByteArray endText = end.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + " 00:00:00";
    qsizetype basePicked = 0, kindPicked = 0;
    const double baseline = bestMs([&] { totalOnly(journal, lo, endText, &basePicked); });
    const double withKinds = bestMs([&] {
        const JournalSelection s = selectRange(journal, from, end);
        kindPicked = s.size();
    });

    // The same pass over a journal that has had entries deleted since it was read: each
    // row is then found past the gone ones.
    Result<Journal> changed = store.journal.loadJournal();
    if (!changed)
        qFatal("%s", qPrintable(changed.error()));
    for (int i = 0; i < 100; ++i)
        changed->remove(changed->size() * i / 100);
    qsizetype afterDeletesPicked = 0;
    const double afterDeletes = bestMs([&] {
        const JournalSelection s = selectRange(*changed, from, end);
        afterDeletesPicked = s.size();
    });

    std::printf("%d entries\n", entries);
    std::printf("  file query of every row      %8.1f ms (%lld rows)\n", fileQuery,
                qlonglong(fileRows));
    std::printf("  memory query of every row    %8.1f ms (%lld rows)\n", memoryQuery,
                qlonglong(memoryRows));
    std::printf("  export of every row as CSV   %8.1f ms (%.1f MiB)\n", exportMs,
                double(BenchData::fileSize(csv)) / 1048576.0);
    std::printf("  export / file query          %8.2f   (target <= 2)\n", exportMs / fileQuery);
    std::printf("  export / memory query        %8.2f\n", exportMs / memoryQuery);
    std::printf("  query pass, one total        %8.1f ms (%lld rows)\n", baseline,
                qlonglong(basePicked));
    std::printf("  query pass, totals by kind   %8.1f ms (%lld rows)\n", withKinds,
                qlonglong(kindPicked));
    std::printf("  by kind / one total          %8.2f   (target <= 1.1)\n", withKinds / baseline);
    std::printf("  the same after 100 deletes   %8.1f ms (%lld rows, %.2f of before)\n",
                afterDeletes, qlonglong(afterDeletesPicked), afterDeletes / withKinds);
    return 0;
}
