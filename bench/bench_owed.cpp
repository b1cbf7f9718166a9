// 应收应付 over N open entries on credit (default 10^5) among 200 counterparties, a third
// of them partly paid: from the command to the window painted, with the journal in
// memory as the main window holds it. Each figure is the median of five.
//
//   build/bench/bench_owed [N]      (QT_QPA_PLATFORM=offscreen where there is no screen)

#include "BenchData.h"
#include "Credit.h"
#include "DataFile.h"
#include "DataSession.h"
#include "FrmOwed.h"
#include "Journal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    Journal journal;
    for (int i = 0; i < n; ++i) {
        JournalEntry e{i + 1,
                       QStringLiteral("2026-01-01 08:00:00"),
                       i % 2 ? QStringLiteral("卖出") : QStringLiteral("买入"),
                       QStringLiteral("大米"),
                       QStringLiteral("100.00"),
                       QString()};
        e.party = QStringLiteral("客户%1").arg(i % 200);
        e.credit = QStringLiteral("1");
        if (i % 3 == 0)
            e.paid = Credit::stored({{QStringLiteral("2026-01-02 08:00:00"), 2500}});
        journal.append(e);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.hdb"));
    if (!DataFile::create(path, DataFile::key()))
        return 1;
    DataSession session(path, DataFile::key());
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        FrmOwed window(session, journal, nullptr);
        window.show();
        QApplication::processEvents(); // painted
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("应收应付 of %d open entries: median %.1f ms (target 200)\n", n,
                BenchData::percentile(times, 0.5));
    return 0;
}
