// 日结 over a journal of N entries (default 10^6), spread over three years, one in fifty on
// credit and one in a hundred paid: from the command to the window painted, with the
// journal in memory as the main window holds it, then the month's view. Each figure is
// the median of five.
//
//   build/bench/bench_close [N]      (QT_QPA_PLATFORM=offscreen where there is no screen)

#include "BenchData.h"
#include "Credit.h"
#include "DataFile.h"
#include "DataSession.h"
#include "FrmClose.h"
#include "FrmMonth.h"
#include "Journal.h"
#include "OptionStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    Journal journal;
    journal.reserve(n);
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0));
    const qint64 span = 3LL * 365 * 86400;
    for (int i = 0; i < n; ++i) {
        const QDateTime at = first.addSecs(span * i / n);
        JournalEntry e{i + 1,
                       at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       i % 3 ? QStringLiteral("卖出") : QStringLiteral("买入"),
                       QStringLiteral("物品%1").arg(i % 40),
                       QStringLiteral("%1.%2").arg(i % 5000).arg(i % 90 + 10),
                       QString()};
        if (i % 50 == 0) {
            e.party = QStringLiteral("客户%1").arg(i % 200);
            e.credit = QStringLiteral("1");
        }
        if (i % 100 == 0)
            e.paid = Credit::stored(
                {{at.addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), 100}});
        journal.append(e);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.hdb"));
    if (!DataFile::create(path, DataFile::key()))
        return 1;
    DataSession session(path, DataFile::key());
    if (!OptionStore(session).setRecordsCredit(true))
        return 1;
    const QDate day(2025, 6, 15);
    std::vector<double> window, month;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        FrmClose close(session, journal, day, nullptr);
        close.show();
        QApplication::processEvents(); // painted
        window.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        FrmMonth days(session, journal, day, nullptr);
        days.show();
        QApplication::processEvents();
        month.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("日结 at %d entries: median %.1f ms (target 100); 月结: median %.1f ms\n", n,
                BenchData::percentile(window, 0.5), BenchData::percentile(month, 0.5));
    return 0;
}
