// Works on a data file for ever, or until one operation is done, and is killed by a test;
// the test then looks at what is left of the data file. Each moment the data layer names
// (Phase) is told on standard output as "phase NAME"; with QUILLORY_STOP_AT=NAME (or
// NAME#N, the Nth time) set, the worker says "stopped NAME" there and waits to be killed.
//   store_worker restore  DATA KEY A B     restores backups A and B in turn
//   store_worker password DATA KEY P Q     logs on with P or Q, then changes between them
//   store_worker init     DATA KEY P       logs on with P and initialises the data file
//   store_worker logon    DATA KEY P       logs on with P (converting a file of an earlier
//                                          format), then says "done"
//   store_worker changes  DATA KEY SEED  adds, edits, deletes, undoes, redoes and puts back
//                                          from the bin at random, for ever
//   store_worker autobackup DATA KEY      makes the program's own copies, one a second of
//                                          its clock from 2026-06-01, for ever
//   store_worker wal      DATA KEY P       as another program might: puts the file (keyed
//                                          with P, or KEY for an empty P) in WAL mode, adds
//                                          an entry and dies, so the entry is only in the log

#include "AutoBackup.h"
#include "FileKey.h"
#include "Phase.h"
#include "Sqlite.h"
#include "Stores.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {
// Where to stop: a moment's name, and how many times it must come first.
QByteArray g_stopAt;
int g_stopTimes = 1;

void onPhase(const char* name) {
    std::printf("phase %s\n", name);
    if (g_stopAt == name && --g_stopTimes == 0) {
        std::printf("stopped %s\n", name);
        std::fflush(stdout);
        for (;;)
            pause();
    }
    std::fflush(stdout);
}

void ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

int failed(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

template <class T> Status only(const Result<T>& r) {
    if (!r)
        return Error{r.error()};
    return Done{};
}

bool logOn(Stores& store, const QString& password) {
    const Result<bool> r = store.logon.checkLogon(password);
    return r && *r;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QList<QByteArray> stop = qgetenv("QUILLORY_STOP_AT").split('#');
    g_stopAt = stop.value(0);
    g_stopTimes = stop.size() > 1 ? stop[1].toInt() : 1;
    Phase::listen(onPhase);
    if (a.size() < 4)
        return 2;
    const QString& mode = a[1];
    Stores store(a[2], a[3].toUtf8());
    if (mode == QLatin1String("restore") && a.size() == 6) {
        ready();
        for (int i = 0;; ++i)
            if (const Status s = store.files.restoreFrom(a[4 + i % 2]); !s)
                return failed(s.error());
    }
    if (mode == QLatin1String("password") && a.size() == 6) {
        int current = logOn(store, a[4]) ? 4 : logOn(store, a[5]) ? 5 : 0;
        if (!current)
            return failed(QStringLiteral("neither password logs on"));
        ready();
        for (;;) {
            const int next = current == 4 ? 5 : 4;
            const auto r = store.logon.changePassword(a[current], a[next], a[next]);
            if (!r || *r != LogonStore::PasswordOutcome::Changed)
                return failed(r ? QStringLiteral("refused") : r.error());
            current = next;
        }
    }
    if (mode == QLatin1String("autobackup") && a.size() == 4) {
        AutoBackup own(a[2], a[3].toUtf8());
        ready();
        for (QDateTime t(QDate(2026, 6, 1), QTime(9, 0));; t = t.addSecs(1))
            if (const Result<AutoBackup::Copy> c = own.makeCopy(t); !c)
                return failed(c.error());
    }
    if (mode == QLatin1String("logon") && a.size() == 5) {
        ready();
        if (!logOn(store, a[4]))
            return failed(QStringLiteral("the password does not log on"));
        if (!store.logon.logonNotice().isEmpty())
            return failed(store.logon.logonNotice());
        std::printf("done\n");
        return 0;
    }
    if (mode == QLatin1String("changes") && a.size() == 5) {
        QRandomGenerator rng(a[4].toUInt());
        ready();
        for (int i = 0;; ++i) {
            const Result<Journal> j = store.journal.loadJournal();
            if (!j)
                return failed(j.error());
            const qint64 id = j->size() ? j->id(qsizetype(rng.bounded(quint32(j->size())))) : 0;
            Status s = Done{};
            switch (rng.bounded(6)) {
            case 0:
                s = only(store.journal.addEntry(EntryKind::Sell, QStringLiteral("米"),
                                                rng.bounded(1, 9999), QString::number(i)));
                break;
            case 1:
                if (id)
                    s = only(store.journal.updateEntry(id, QStringLiteral("改"),
                                                       rng.bounded(1, 9999), {}));
                break;
            case 2:
                if (id)
                    s = store.journal.deleteEntry(id);
                break;
            case 3:
                s = only(store.changes.undo());
                break;
            case 4:
                s = only(store.changes.redo());
                break;
            default:
                if (const Result<ChangeLog::Bin> bin = store.changes.bin(); bin && bin->size())
                    s = only(store.changes.putBack({bin->id(0)}));
                break;
            }
            if (!s)
                return failed(s.error());
        }
    }
    if (mode == QLatin1String("wal") && a.size() == 5) {
        try {
            const auto db = Db::openExisting(a[2], a[4].isEmpty() ? a[3].toUtf8()
                                                                  : FileKey::forFile(a[2], a[4]));
            db->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                     "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
                     "VALUES ('2026-02-01 10:00:00', '买入', 'x', '1.00', 'wal')");
            std::printf("done\n");
            std::fflush(stdout);
            std::_Exit(0); // the connection still open: no checkpoint, the entry stays in the log
        } catch (const SqlError& e) {
            return failed(e.detail());
        }
    }
    if (mode == QLatin1String("init") && a.size() == 5) {
        if (!logOn(store, a[4]))
            return failed(QStringLiteral("the password does not log on"));
        ready();
        const Status s = store.files.wipeAll();
        return s ? 0 : failed(s.error());
    }
    return 2;
}
