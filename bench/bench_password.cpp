// What a logon password that keys the data file costs: the logon on a file keyed with the
// setting and on one keyed with the password, a refused password, and a change of
// password (which writes the whole file anew under the new key), on journals of N entries.
//
//   build/bench/bench_password [N ...]      (default: 0 1000 1000000)
//
// Each figure is the best of three runs on a copy of the benchmark journal.

#include "BenchData.h"
#include "DataFile.h"
#include "Stores.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 3;

struct Figures {
    double logonSetting = 1e300, changeToPassword = 1e300, logonPassword = 1e300, refused = 1e300,
           changePassword = 1e300;
};

void measure(int entries) {
    const QString source = entries > 0 ? BenchData::journalFile(entries) : QString();
    Figures best;
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir dir;
        const QString path = DataFile::pathIn(dir.path());
        if (source.isEmpty() ? !DataFile::create(path, BenchData::key())
                             : !QFile::copy(source, path))
            qFatal("cannot make %s", qPrintable(path));
        const QString one = QStringLiteral("第一个密码"), two = QStringLiteral("second one");
        {
            Stores store(path, BenchData::key());
            best.logonSetting = std::min(best.logonSetting, BenchData::timedMs([&] {
                                             return store.logon.checkLogon(QString()).value();
                                         }));
            best.changeToPassword =
                std::min(best.changeToPassword, BenchData::timedMs([&] {
                             return store.logon.changePassword(QString(), one, one).value() ==
                                    LogonStore::PasswordOutcome::Changed;
                         }));
        }
        {
            Stores store(path, BenchData::key());
            best.refused =
                std::min(best.refused,
                         BenchData::timedMs([&] { return !store.logon.checkLogon(two).value(); }));
        }
        {
            Stores store(path, BenchData::key());
            best.logonPassword =
                std::min(best.logonPassword,
                         BenchData::timedMs([&] { return store.logon.checkLogon(one).value(); }));
            best.changePassword =
                std::min(best.changePassword, BenchData::timedMs([&] {
                             return store.logon.changePassword(one, two, two).value() ==
                                    LogonStore::PasswordOutcome::Changed;
                         }));
        }
    }
    std::printf("%9d entries (%6.1f MiB): logon without password %7.1f ms, with password "
                "%7.1f ms, refused %7.1f ms; setting a password %8.1f ms, changing it %8.1f "
                "ms\n",
                entries, source.isEmpty() ? 0.0 : double(BenchData::fileSize(source)) / 1048576.0,
                best.logonSetting, best.logonPassword, best.refused, best.changeToPassword,
                best.changePassword);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {0, 1000, 1000000};
    for (int n : sizes)
        measure(n);
    return 0;
}
