// The program's own fault loop, in the way SQLite tests itself: each write operation runs
// once on a sound disk, which counts its writes, syncs, truncates, renames and links; then
// again and again with the disk failing at each of them in turn, once and for ever after,
// with ENOSPC and with EIO (faultfs.c, preloaded). After each run the next start must
// find exactly the state before the operation or the one after it, and the user must
// have been told which: "ok" only with the state after, an error only with the state
// before, and never the C library's "Unknown error".
//
//   fault_loop --worker FAULT_OP --faultfs LIBRARY --golden FOLDER
//              [--ops add,edit,...] [--sample K] [--full OPS] [--jobs J]
// --sample K tries K fault points of each operation, spread over them, instead of all;
// the operations named by --full are tried at every point all the same.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Options {
    QString worker, faultfs, golden;
    QStringList ops;
    int sample = 0;
    QStringList full; // operations whose every fault point is tried, sample or not
    int jobs = 4;
};

struct Outcome {
    int exitCode = -1;
    QString said; // what the operation told the user
};

const QStringList kAllOps = {"add",     "edit",     "delete",   "undo",      "redo",
                             "putback", "emptybin", "close",    "import",    "clearlog",
                             "backup",  "restore",  "password", "keymove",   "convert",
                             "init",    "csv",      "pdf",      "autobackup"};

bool copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo& f : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(f.fileName());
        if (f.isDir() ? !copyFolder(f.filePath(), target) : !QFile::copy(f.filePath(), target))
            return false;
    }
    return true;
}

Outcome runWorker(const Options& o, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(o.worker, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-2, QStringLiteral("timed out")};
    }
    Outcome out;
    out.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    out.said = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (out.exitCode != 0 && out.exitCode != 1)
        out.said += QStringLiteral(" [stderr: %1]").arg(err.right(2000));
    return out;
}

QProcessEnvironment plainEnv() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LD_PRELOAD");
    // A build with AddressSanitizer wants its runtime first; the preloaded disk comes first.
    env.insert("ASAN_OPTIONS",
               env.value("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    return env;
}

QProcessEnvironment faultEnv(const Options& o, const QString& folder) {
    QProcessEnvironment env = plainEnv();
    env.insert("LD_PRELOAD", o.faultfs);
    env.insert("QUILLORY_FAULT_DIR", QDir(folder).canonicalPath());
    return env;
}

struct Run {
    int point;
    const char* error;
    bool always;
};

// Points 1..n, or k of them spread from the first to the last.
QList<int> pointsOf(int n, int k) {
    QList<int> points;
    if (k <= 0 || k >= n) {
        for (int i = 1; i <= n; ++i)
            points << i;
        return points;
    }
    for (int j = 0; j < k; ++j) {
        const int i = 1 + int(qint64(j) * (n - 1) / qMax(1, k - 1));
        if (!points.contains(i))
            points << i;
    }
    return points;
}

// Runs one operation through the loop; returns the number of failures.
int loop(const Options& o, const QString& op, const QString& scratch) {
    QElapsedTimer clock;
    clock.start();
    const QString base = QDir(scratch).filePath(op);
    const QString templ = base + "/template";
    if (const Outcome set = runWorker(o, {"setup", templ, op, o.golden}, plainEnv());
        set.exitCode != 0) {
        std::printf("%s: cannot set up: %s\n", qPrintable(op), qPrintable(set.said));
        return 1;
    }
    const auto stateOf = [&](const QString& folder) {
        return runWorker(o, {"state", folder, op}, plainEnv()).said;
    };
    const QString before = base + "/before";
    copyFolder(templ, before);
    const QString oldState = stateOf(before);

    const QString counted = base + "/count";
    copyFolder(templ, counted);
    QProcessEnvironment env = faultEnv(o, counted);
    const QString report = base + "/count.txt";
    env.insert("QUILLORY_FAULT_REPORT", report);
    const Outcome clean = runWorker(o, {"run", counted, op}, env);
    if (clean.exitCode != 0) {
        std::printf("%s: fails on a sound disk: %s\n", qPrintable(op), qPrintable(clean.said));
        return 1;
    }
    QFile r(report);
    const int points = r.open(QIODevice::ReadOnly) ? r.readAll().trimmed().toInt() : 0;
    const QString newState = stateOf(counted);
    if (newState == oldState) {
        std::printf("%s: changes nothing on a sound disk\n", qPrintable(op));
        return 1;
    }

    std::vector<Run> runs;
    for (int point : pointsOf(points, o.full.contains(op) ? 0 : o.sample))
        for (const char* error : {"ENOSPC", "EIO"})
            for (bool always : {false, true})
                runs.push_back({point, error, always});
    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};
    std::mutex print;
    const auto work = [&] {
        for (size_t i; (i = next++) < runs.size();) {
            const Run& run = runs[i];
            const QString folder = base + QStringLiteral("/run-%1").arg(i);
            copyFolder(templ, folder);
            QProcessEnvironment e = faultEnv(o, folder);
            e.insert("QUILLORY_FAULT_AT", QString::number(run.point));
            e.insert("QUILLORY_FAULT_ERRNO", QLatin1String(run.error));
            if (run.always)
                e.insert("QUILLORY_FAULT_ALWAYS", "1");
            const Outcome out = runWorker(o, {"run", folder, op}, e);
            const QString found = stateOf(folder);
            QString wrong;
            if (out.exitCode != 0 && out.exitCode != 1)
                wrong = QStringLiteral("crashed or hung");
            else if (out.exitCode == 0 && found != newState)
                wrong = QStringLiteral("said ok, but the state is not the new one");
            else if (out.exitCode == 1 && found != oldState)
                wrong = QStringLiteral("said it failed, but the state is not the old one");
            else if (out.said.contains(QLatin1String("Unknown error")))
                wrong = QStringLiteral("told the user \"Unknown error\"");
            if (!wrong.isEmpty()) {
                ++failures;
                const std::lock_guard<std::mutex> lock(print);
                std::printf("FAIL %s at %d %s%s: %s\n  said: %s\n  found: %s\n  old:   %s\n"
                            "  new:   %s\n",
                            qPrintable(op), run.point, run.error, run.always ? " for ever" : "",
                            qPrintable(wrong), qPrintable(out.said), qPrintable(found),
                            qPrintable(oldState), qPrintable(newState));
            } else {
                QDir(folder).removeRecursively();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < o.jobs; ++j)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    std::printf("%-9s %4d fault points, %4zu runs, %d failures (%.1f s)\n", qPrintable(op), points,
                runs.size(), failures.load(), double(clock.elapsed()) / 1000);
    std::fflush(stdout);
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    o.ops = kAllOps;
    const QStringList a = app.arguments();
    for (qsizetype i = 1; i + 1 < a.size(); i += 2) {
        const QString& flag = a[i];
        const QString& value = a[i + 1];
        if (flag == QLatin1String("--worker"))
            o.worker = value;
        else if (flag == QLatin1String("--faultfs"))
            o.faultfs = value;
        else if (flag == QLatin1String("--golden"))
            o.golden = value;
        else if (flag == QLatin1String("--ops"))
            o.ops = value.split(QLatin1Char(','));
        else if (flag == QLatin1String("--sample"))
            o.sample = value.toInt();
        else if (flag == QLatin1String("--full"))
            o.full = value.split(QLatin1Char(','));
        else if (flag == QLatin1String("--jobs"))
            o.jobs = qMax(1, value.toInt());
    }
    if (o.worker.isEmpty() || o.faultfs.isEmpty() || o.golden.isEmpty()) {
        std::fprintf(stderr, "usage: fault_loop --worker FAULT_OP --faultfs LIBRARY --golden "
                             "FOLDER [--ops a,b] [--sample K] [--jobs J]\n");
        return 2;
    }
    QTemporaryDir scratch;
    int failures = 0;
    for (const QString& op : o.ops)
        failures += loop(o, op, scratch.path());
    std::printf("%d failures\n", failures);
    return failures ? 1 : 0;
}
