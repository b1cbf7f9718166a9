// Works on a data file the way the program does, so that a script can kill it with
// SIGKILL in the middle and then look at what a new start finds.
//
//   fault_worker make N            a copy of the N-entry benchmark journal, printed as a path
//   fault_worker restore DATA SRC  restores SRC over DATA for ever (each with a safety copy)
//   fault_worker wipe DATA         one initialisation (safety copy, then the wipe)
//   fault_worker check DATA        what a start finds: leftovers removed, then
//                                  "integrity=ok rows=N cents=S left=K" (K: files other
//                                  than data.hdb and whole safety copies)
//
// The database password is QUILLORY_DB_KEY or the default, as for the program.

#include "BenchData.h"
#include "DataFile.h"
#include "Sqlite.h"
#include "Stores.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

int check(const QString& data) {
    DataFile::removeLeftovers(data);
    QString integrity;
    try {
        auto db = Db::openExisting(data, DataFile::key());
        Stmt q(*db, "PRAGMA integrity_check");
        while (q.step())
            integrity += q.text(0);
    } catch (const SqlError& e) {
        integrity = e.detail();
    }
    Stores store(data, DataFile::key());
    const Result<Journal> j = store.journal.loadJournal();
    if (!j) {
        std::printf("integrity=%s load failed: %s\n", qPrintable(integrity), qPrintable(j.error()));
        return 1;
    }
    qsizetype left = 0;
    const QDir folder = QFileInfo(data).dir();
    for (const QString& f : folder.entryList(QDir::Files))
        left += f != QFileInfo(data).fileName();
    const QDir copies(DataFile::safetyCopyFolder(data));
    for (const QString& f : copies.entryList(QDir::Files))
        left += !f.endsWith(QLatin1String(".hdb"));
    std::printf("integrity=%s rows=%lld cents=%lld left=%lld\n", qPrintable(integrity),
                static_cast<long long>(j->size()), static_cast<long long>(j->totalCents()),
                static_cast<long long>(left));
    return integrity == QLatin1String("ok") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString mode = a.value(1);
    if (mode == QLatin1String("make") && a.size() == 3) {
        std::printf("%s\n", qPrintable(BenchData::journalFile(a[2].toInt())));
        return 0;
    }
    if (mode == QLatin1String("check") && a.size() == 3)
        return check(a[2]);
    if (mode == QLatin1String("wipe") && a.size() == 3) {
        Stores store(a[2], DataFile::key());
        std::printf("ready\n");
        std::fflush(stdout);
        const Status s = store.files.wipeAll();
        std::printf("%s\n", s ? "wiped" : qPrintable(s.error()));
        return s ? 0 : 1;
    }
    if (mode == QLatin1String("restore") && a.size() == 4) {
        Stores store(a[2], DataFile::key());
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            if (const Status s = store.files.restoreFrom(a[3]); !s) {
                std::fprintf(stderr, "%s\n", qPrintable(s.error()));
                return 1;
            }
        }
    }
    std::fprintf(stderr, "usage: fault_worker make N | restore DATA SOURCE | wipe DATA | "
                         "check DATA\n");
    return 2;
}
