// From Enter at the logon to the main window showing every entry and its total, on a
// journal of N entries, against the engine itself opening the same file with the same
// key and reading every column of every row, in the same run.
//
//   build/bench/bench_startup [N ...]      (default: 1000 100000 1000000)
//
// Each figure is the best of five runs; the journals are the benchmark journals kept in
// the build folder (made on first use).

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

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 5;

// Logon to a full main window; -1 when the window did not show every entry.
double startupMs(const QString& programDir, int entries) {
    QTemporaryDir lockDir;
    Startup startup(programDir, lockDir.path());
    if (!startup.start())
        return -1;
    auto* box = startup.logonWindow()->findChild<QLineEdit*>(QStringLiteral("TxtPwd"));
    QElapsedTimer t;
    t.start();
    QTest::keyClick(box, Qt::Key_Return); // logs on and builds the main window
    QCoreApplication::processEvents();    // lays it out and paints it
    const double ms = double(t.nsecsElapsed()) / 1e6;
    FrmMain* main = startup.mainWindow();
    if (!main)
        return -1;
    const auto* rows = main->findChild<JournalView*>(QStringLiteral("Lv"))->model();
    const QString total = main->findChild<QLabel*>(QStringLiteral("StaBar_2"))->text();
    if (rows->rowCount() != entries || !total.endsWith(QStringLiteral(" 元")))
        return -1;
    return ms;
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::startRecording();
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
        std::printf("logon to full main window, %7d entries: %9.1f ms; engine reading every "
                    "column %9.1f ms; ratio %.2f\n",
                    n, ours, engine, ours / engine);
    }
    return 0;
}
