// What a backup costs now that it reads every value by a restore's rules before it copies:
// the backup of a journal of N entries against a plain copy of the same file.
//
//   build/bench/bench_backup [N ...]      (default: 1000 1000000)
//
// Each figure is the best of three runs.

#include "BenchData.h"
#include "Stores.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

void measure(int entries) {
    QTemporaryDir dir;
    const QString data = BenchData::workingCopy(entries, dir.path());
    double backup = 1e300, copy = 1e300;
    Stores store(data, BenchData::key());
    if (!store.logon.checkLogon(QString()).value())
        qFatal("cannot log on");
    for (int run = 0; run < 3; ++run) {
        const QString a = QDir(dir.path()).filePath(QStringLiteral("b%1.hdb").arg(run));
        const QString b = QDir(dir.path()).filePath(QStringLiteral("c%1.hdb").arg(run));
        backup = std::min(backup, BenchData::timedMs([&] { return store.files.backupTo(a).ok(); }));
        copy = std::min(copy, BenchData::timedMs([&] { return QFile::copy(data, b); }));
    }
    std::printf("%8d entries (%6.1f MiB): backup %8.1f ms, a plain copy of the file %7.1f ms\n",
                entries, double(BenchData::fileSize(data)) / (1 << 20), backup, copy);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLatin1(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 1000000};
    for (int n : sizes)
        measure(n);
    return 0;
}
