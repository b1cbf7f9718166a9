// Works on a data file the way the program does, so that a script can kill it with
// SIGKILL in the middle and then look at what a new start finds.
//
//   fault_worker make N            a copy of the N-entry benchmark journal, printed as a path
//   fault_worker restore DATA SRC  restores SRC over DATA for ever (each with a safety copy)
//   fault_worker wipe DATA         one initialisation (safety copy, then the wipe)
//   fault_worker wal DATA K        as another program might: puts DATA in WAL mode, adds
//                                  K entries of 1.00 and dies, leaving them in the log
//   fault_worker password DATA P   logs on, then sets the logon password P
//   fault_worker check DATA [P]    what a start finds: leftovers removed, then
//                                  "integrity=ok rows=N cents=S left=K" (K: files other
//                                  than data.hdb and whole safety copies); P is the
//                                  password when the setting's key does not open it
//
// The database password is QUILLORY_DB_KEY or the default, as for the program.

#include "BenchData.h"
#include "DataFile.h"
#include "FileKey.h"
#include "Sqlite.h"
#include "Stores.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

int check(const QString& data, const QString& password) {
    DataFile::removeLeftovers(data);
    // Keyed with the password once it is set; the logon then takes it, and before only the
    // empty one.
    const bool keyed = !password.isEmpty() && !DataFile::opensWith(data, DataFile::key());
    const QByteArray key = keyed ? FileKey::forFile(data, password) : DataFile::key();
    QString integrity;
    try {
        auto db = Db::openExisting(data, key);
        Stmt q(*db, "PRAGMA integrity_check");
        while (q.step())
            integrity += q.text(0);
    } catch (const SqlError& e) {
        integrity = e.detail();
    }
    Stores store(data, DataFile::key());
    if (const Result<bool> in = store.logon.checkLogon(keyed ? password : QString()); !in || !*in) {
        std::printf("integrity=%s logon failed: %s\n", qPrintable(integrity),
                    qPrintable(in ? QStringLiteral("password refused") : in.error()));
        return 1;
    }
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
    if (mode == QLatin1String("check") && (a.size() == 3 || a.size() == 4))
        return check(a[2], a.value(3));
    if (mode == QLatin1String("wal") && a.size() == 4) {
        try {
            const auto db = Db::openExisting(a[2], DataFile::key());
            db->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
            for (int i = 0; i < a[3].toInt(); ++i)
                db->exec("INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
                         "VALUES ('2026-02-01 10:00:00', '买入', 'x', '1.00', 'wal')");
            std::fflush(stdout);
            std::_Exit(0); // the connection still open: no checkpoint, the entries stay in the log
        } catch (const SqlError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.detail()));
            return 1;
        }
    }
    if (mode == QLatin1String("password") && a.size() == 4) {
        Stores store(a[2], DataFile::key());
        std::printf("ready\n");
        std::fflush(stdout);
        const Result<bool> in = store.logon.checkLogon(QString());
        const auto changed = in && *in ? store.logon.changePassword(QString(), a[3], a[3])
                                       : Result<LogonStore::PasswordOutcome>(Error{
                                             in ? QStringLiteral("logon refused") : in.error()});
        std::printf("%s\n", changed ? "changed" : qPrintable(changed.error()));
        return changed && *changed == LogonStore::PasswordOutcome::Changed ? 0 : 1;
    }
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
                         "wal DATA K | password DATA P | check DATA [P]\n");
    return 2;
}
