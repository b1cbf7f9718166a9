// The program's own copy of a journal of N entries, made while the main window works: how
// long the copy and its check take beside a plain copy of the file; how long the window's
// thread is ever kept from its events meanwhile (a Down key sent to the list every 10 ms,
// the gap between the ticks and each key's handling timed); how long an entry stored in the
// middle of the copy waits for it; and how much the end of a run is delayed, with a copy in
// progress and after a change.
//
//   build/bench/bench_autobackup [N]      (default 1000000)

#include "BackupSchedule.h"
#include "BenchData.h"
#include "Clock.h"
#include "FrmMain.h"
#include "JournalView.h"
#include "Msg.h"
#include "Stores.h"
#include "WholeList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::startRecording();
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = BenchData::workingCopy(entries, dir.path());
    if (path.isEmpty())
        return 1;
    QElapsedTimer plain;
    plain.start();
    if (!QFile::copy(path, dir.filePath(QStringLiteral("plain.hdb"))))
        return 1;
    const double plainMs = msSince(plain);
    QFile::remove(dir.filePath(QStringLiteral("plain.hdb")));

    Stores store(path, BenchData::key());
    FrmMain main(store);
    waitForWholeList(main);
    main.show();
    QApplication::processEvents();
    JournalView* list = main.findChild<JournalView*>("Lv");
    list->setFocus();
    BackupSchedule& backups = main.backups();

    // Each copy gets a second of its own on the program's clock.
    QDateTime now = Clock::now();
    Clock::setSource([&] { return now; });

    std::vector<double> gaps, keys;
    double writeMs = -1;
    QElapsedTimer copy, tick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gaps.push_back(msSince(tick));
        tick.restart();
        QElapsedTimer k;
        k.start();
        QTest::keyClick(list, Qt::Key_Down);
        keys.push_back(msSince(k));
        // One entry stored while the copy is under way: it waits for the copy's read.
        if (writeMs < 0 && copy.elapsed() > 40) {
            QElapsedTimer w;
            w.start();
            if (!store.journal.addEntry(EntryKind::Sell, QStringLiteral("梨"), 100, {}))
                std::printf("the entry stored during the copy failed\n");
            writeMs = msSince(w);
        }
    });
    bool ok = false;
    QString said;
    QObject::connect(&backups, &BackupSchedule::finished, [&](bool good, const QString& m) {
        ok = good;
        said = m;
    });
    copy.start();
    tick.start();
    ticker.start();
    backups.makeNow();
    while (backups.busy())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double copyMs = msSince(copy);
    ticker.stop();
    std::printf("%d entries (%.1f MiB): the copy with its check %.0f ms (a plain copy of the file "
                "%.0f ms) - %s\n",
                entries, double(BenchData::fileSize(path)) / (1 << 20), copyMs, plainMs,
                ok ? qPrintable(said) : qPrintable(QStringLiteral("FAILED: ") + said));
    const double worstGap = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    const double worstKey = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
    std::printf("meanwhile: %zu ticks of 10 ms, the longest gap %.1f ms (p95 %.1f); Down keys "
                "handled in at most %.1f ms; an entry stored during the copy took %.1f ms\n",
                gaps.size(), worstGap, gaps.empty() ? 0 : BenchData::percentile(gaps, 0.95),
                worstKey, writeMs);

    // The end of a run: with a copy in progress (and nothing changed since it began), and
    // after a change with none in progress.
    now = now.addSecs(1);
    backups.makeNow();
    QElapsedTimer end;
    end.start();
    backups.endOfRun();
    const double inProgressMs = msSince(end);
    if (!store.journal.addEntry(EntryKind::Sell, QStringLiteral("梨"), 100, {}))
        std::printf("the entry before the end failed\n");
    now = now.addSecs(1);
    end.restart();
    backups.endOfRun();
    std::printf("the end of a run waits %.0f ms for the copy in progress; after a change it "
                "makes one in %.0f ms\n",
                inProgressMs, msSince(end));
    return ok && backups.lastFailure().isEmpty() ? 0 : 1;
}
