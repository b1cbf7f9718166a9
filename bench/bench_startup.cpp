// From Enter at the logon to the main window showing its first rows, and on to every entry
// listed with the exact total, on a journal of N entries, against the engine itself opening the
// same file with the same key and reading every column of every row, in the same run.
//
//   build/bench/bench_startup [N ...]      (default: 1000 100000 1000000)
//
// Two kinds of figure for each N. In one process: the best of five logons, one after
// another in this process, whose heap is warm after the first. In fresh processes, as a
// user meets it: each run starts this program anew (the key derived anew, every page of
// memory new), in turn for the engine's read, for a logon with Enter pressed at once, and
// for one with Enter pressed half a second after the logon window showed (the start
// derives the key while the window waits); the medians of five are compared, in real
// time and in processor time from Enter on. The journals are the benchmark journals
// kept in the build folder (made on first use).

#include "BenchData.h"
#include "DataFile.h"
#include "FrmLogon.h"
#include "FrmMain.h"
#include "Msg.h"
#include "Sqlite.h"
#include "Startup.h"

#include "JournalView.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

constexpr int kRuns = 5;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// From Enter at the logon, Enter pressed `pauseMs` after the logon window showed (a user
// takes a while to type, and the start uses that while): to the main window painted with
// its first rows (`first`), and to every entry listed with the exact total (`full`); -1
// when the window did not show every entry. `cpu` is the processor time the process spent
// from Enter to the full list.
struct Logon {
    double first = -1, full = -1, cpu = 0;
};

Logon logonTimes(const QString& programDir, int entries, int pauseMs = 0) {
    QTemporaryDir lockDir;
    Startup startup(programDir, lockDir.path());
    if (!startup.start())
        return {};
    auto* box = startup.logonWindow()->findChild<QLineEdit*>(QStringLiteral("TxtPwd"));
    if (pauseMs > 0)
        QTest::qWait(pauseMs);
    const double cpu0 = cpuMs();
    QElapsedTimer t;
    t.start();
    QTest::keyClick(box, Qt::Key_Return); // logs on and builds the main window
    QCoreApplication::processEvents();    // lays it out and paints it
    Logon times;
    times.first = double(t.nsecsElapsed()) / 1e6;
    FrmMain* main = startup.mainWindow();
    if (!main)
        return {};
    const auto* rows = main->findChild<JournalView*>(QStringLiteral("Lv"))->model();
    const QLabel* total = main->findChild<QLabel*>(QStringLiteral("StaBar_2"));
    if (rows->rowCount() == 0 && entries > 0)
        return {};
    // The rest is read in turns of the event loop, as the program's own loop takes them.
    while (total->text().endsWith(QStringLiteral("正在统计…")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    times.full = double(t.nsecsElapsed()) / 1e6;
    times.cpu = cpuMs() - cpu0;
    if (rows->rowCount() != entries || !total->text().endsWith(QStringLiteral(" 元")))
        return {};
    return times;
}

double startupMs(const QString& programDir, int entries, int pauseMs = 0) {
    return logonTimes(programDir, entries, pauseMs).full;
}

// The engine alone: open, key, prove the key, read all five columns of every row.
double engineMs(const QString& path) {
    QElapsedTimer t;
    t.start();
    auto db = Db::openExisting(path, DataFile::key());
    Stmt q(*db, "SELECT Ptime, Plx, Pname, Pcon, Pbz FROM tb_jy");
    qint64 bytes = 0;
    while (q.step())
        for (int c = 0; c < 5; ++c)
            bytes += q.utf8(c).size();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return bytes >= 0 ? ms : -1;
}

// One measurement in this fresh process: "logon DIR N PAUSE" or "engine DIR"; prints the
// milliseconds to the first rows and to the full list, and the processor milliseconds.
int child(const QStringList& a) {
    Logon times;
    if (a[2] == QLatin1String("logon")) {
        times = logonTimes(a[3], a[4].toInt(), a[5].toInt());
    } else {
        const double cpu0 = cpuMs();
        times.full = times.first = engineMs(DataFile::pathIn(a[3]));
        times.cpu = cpuMs() - cpu0;
    }
    if (times.full < 0)
        return 1;
    std::printf("%f %f %f\n", times.first, times.full, times.cpu);
    return 0;
}

struct Timing {
    double firstMs = 0, ms = 0, cpuMs = 0;
};

std::optional<Timing> inFreshProcess(const QStringList& args) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 3)
        return std::nullopt;
    return Timing{f[0].toDouble(), f[1].toDouble(), f[2].toDouble()};
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::startRecording();
    if (app.arguments().value(1) == QLatin1String("--child"))
        return child(app.arguments());
    QList<int> sizes;
    for (const QString& a : app.arguments().mid(1))
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {1000, 100000, 1000000};
    for (int n : sizes) {
        const QString journal = BenchData::journalFile(n);
        QTemporaryDir dir;
        const QString data = DataFile::pathIn(dir.path());
        if (!QFile::copy(journal, data)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(journal));
            return 1;
        }
        double ours = 1e18, engine = 1e18;
        for (int run = 0; run < kRuns; ++run) {
            const double e = engineMs(data);
            const double s = startupMs(dir.path(), n);
            if (s < 0) {
                std::fprintf(stderr, "the main window did not show all %d entries: %s\n", n,
                             Msg::recorded().isEmpty() ? ""
                                                       : qPrintable(Msg::recorded().last().text));
                return 1;
            }
            ours = std::min(ours, s);
            engine = std::min(engine, e);
        }
        std::printf("in one process:     logon to full main window, %7d entries: %9.1f ms; "
                    "engine reading every column %9.1f ms; ratio %.2f\n",
                    n, ours, engine, ours / engine);
        {
            // The same journal with a change log of 10^5 records and a bin of 10^4 entries
            // beside it: the start reads nothing of them. Taken in turn with the plain file.
            QTemporaryDir logged;
            const QString withLog = DataFile::pathIn(logged.path());
            if (!QFile::copy(journal, withLog) || !BenchData::addChangeLog(withLog, 100000, 10000))
                return 1;
            double plain = 1e18, logs = 1e18;
            for (int run = 0; run < kRuns; ++run) {
                plain = std::min(plain, startupMs(dir.path(), n));
                const double l = startupMs(logged.path(), n);
                if (l < 0) {
                    std::fprintf(stderr, "the main window did not show the %d entries\n", n);
                    return 1;
                }
                logs = std::min(logs, l);
            }
            std::printf("in one process:     with a change log of 100000 and a bin of 10000: "
                        "%9.1f ms; without %9.1f ms; ratio %.3f (target 1.05)\n",
                        logs, plain, logs / plain);
        }
        // Enter at once, and Enter half a second after the logon window showed, as a user
        // who types no password presses it at the earliest.
        QList<double> logonMs, logonCpu, pausedMs, pausedCpu, engineRead, engineCpu, firstMs,
            pausedFirstMs;
        for (int run = 0; run < kRuns; ++run) {
            const auto e = inFreshProcess({QStringLiteral("engine"), dir.path()});
            const auto s = inFreshProcess(
                {QStringLiteral("logon"), dir.path(), QString::number(n), QStringLiteral("0")});
            const auto p = inFreshProcess(
                {QStringLiteral("logon"), dir.path(), QString::number(n), QStringLiteral("500")});
            if (!e || !s || !p) {
                std::fprintf(stderr, "a fresh process did not finish its run\n");
                return 1;
            }
            logonMs << s->ms;
            firstMs << s->firstMs;
            pausedFirstMs << p->firstMs;
            logonCpu << s->cpuMs;
            pausedMs << p->ms;
            pausedCpu << p->cpuMs;
            engineRead << e->ms;
            engineCpu << e->cpuMs;
        }
        const double eMs = median(engineRead), eCpu = median(engineCpu);
        std::printf("in fresh processes, %7d entries: engine reading every column %9.1f ms "
                    "(processor %9.1f ms)\n",
                    n, eMs, eCpu);
        std::printf("  logon, Enter at once:      first rows %7.1f ms (target 200); full list "
                    "%9.1f ms (processor %9.1f ms); ratio %.2f (target 1.3; processor %.2f)\n",
                    median(firstMs), median(logonMs), median(logonCpu), median(logonMs) / eMs,
                    median(logonCpu) / eCpu);
        std::printf("  logon, Enter after 0.5 s:  first rows %7.1f ms (target 200); full list "
                    "%9.1f ms (processor %9.1f ms); ratio %.2f (target 1.3; processor %.2f)\n",
                    median(pausedFirstMs), median(pausedMs), median(pausedCpu),
                    median(pausedMs) / eMs, median(pausedCpu) / eCpu);
    }
    return 0;
}
