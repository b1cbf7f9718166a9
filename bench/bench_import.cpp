// A WeChat Pay bill of N rows (default 10^4) imported into a journal of 10^6 entries: read,
// planned (orders imported before looked for in the journal in memory) and written in one
// transaction, then undone in one step. Medians of three, each into a fresh copy of the
// journal.
//
//   build/bench/bench_import [N]

#include "BenchData.h"
#include "Bill.h"
#include "BillImport.h"
#include "ChangeLog.h"
#include "DataSession.h"
#include "JournalStore.h"
#include "SampleBill.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QByteArray csv = sampleWeChatBill(n);
    std::vector<double> planning, writing, undoing;
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir dir;
        const QString path = BenchData::workingCopy(1000000, dir.path());
        if (path.isEmpty())
            return 1;
        DataSession session(path, BenchData::key());
        JournalStore store(session);
        const Result<Journal> j = store.loadJournal();
        if (!j)
            return 1;
        QElapsedTimer t;
        t.start();
        const Result<Bill::Bill> bill = Bill::read(csv);
        if (!bill)
            return 1;
        const BillImport::Plan plan = BillImport::plan(*bill, BillImport::ItemFrom::Goods,
                                                       BillImport::importedOrders(*j), {}, {});
        planning.push_back(double(t.nsecsElapsed()) / 1e6);
        QList<JournalStore::Imported> rows;
        for (const BillImport::Planned& e : plan.rows)
            if (e.skipped.isEmpty())
                rows.append({e.kind, e.time, e.item, e.cents, e.remark});
        t.start();
        const Result<QList<JournalEntry>> added = store.importEntries(
            rows, QStringLiteral("bill.csv"), plan.newBuyItems, plan.newSellItems);
        if (!added || added->size() != n)
            return 1;
        writing.push_back(double(t.nsecsElapsed()) / 1e6);
        // And one undo takes the whole bill back.
        t.start();
        const Result<ChangeLog::Step> undone = ChangeLog(session).undo();
        if (!undone || undone->entries.size() != size_t(n))
            return 1;
        undoing.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double read = BenchData::percentile(planning, 0.5),
                 write = BenchData::percentile(writing, 0.5);
    std::printf("bill of %d rows at 10^6 entries: read and planned %.0f ms, written %.0f ms, "
                "together %.0f ms (target 2000); undone in %.0f ms\n",
                n, read, write, read + write, BenchData::percentile(undoing, 0.5));
    return 0;
}
