// "Restore from these bytes", for libFuzzer: the input is a plain SQLite database (the
// seeds hold the program's schema with rows of every kind), encrypted the way a backup is
// and then restored; and the same encrypted in the format of earlier versions and logged
// on to as the data file, which converts it. Whatever the bytes, nothing may crash, and
// what the program accepts it must keep: a restored or converted file loads, backs up,
// and that backup restores again.
//
// Built with clang and -fsanitize=fuzzer by scripts/fuzz.sh; built with the tests as
// fuzz_replay, which runs every file of the corpus once (the test fuzz_corpus).

#include "DataFile.h"
#include "Sqlite.h"
#include "Stores.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A raw key with its salt: no key is derived in a run, which keeps a run fast.
const QByteArray kKey = "x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe"
                        "000102030405060708090a0b0c0d0e0f'";

[[noreturn]] void broken(const char* what, const QString& why) {
    std::fprintf(stderr, "fuzz_restore: %s: %s\n", what, qPrintable(why));
    std::abort();
}

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// The program's own data file to restore over, made once.
const QString& templateFile() {
    static const QString path = [] {
        const QString p = scratch().filePath("template.hdb");
        if (Status s = DataFile::create(p, kKey); !s)
            broken("cannot make the data file", s.error());
        return p;
    }();
    return path;
}

// With QUILLORY_FUZZ_TELL set, what became of an input.
void tell(const char* what, const Status& s) {
    if (qEnvironmentVariableIsSet("QUILLORY_FUZZ_TELL"))
        std::fprintf(stderr, "%s: %s\n", what, s ? "done" : qPrintable(s.error()));
}

// The plain database in `plain`, exported encrypted into `target`; false when the bytes
// are no database the engine can export.
bool encrypt(const QString& plain, const QString& target, bool legacy) {
    QFile::remove(target);
    sqlite3* db = nullptr;
    bool done = false;
    if (sqlite3_open_v2(QFile::encodeName(plain).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        // The plain file is the fuzzer's: none of its schema's code runs here either.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        const QByteArray sql = "ATTACH '" + QFile::encodeName(target) + "' AS enc KEY \"" + kKey +
                               "\";" + (legacy ? "PRAGMA enc.cipher_compatibility = 3;" : "") +
                               "SELECT sqlcipher_export('enc'); DETACH enc;";
        char* why = nullptr;
        done = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &why) == SQLITE_OK;
        if (why)
            tell("export", Error{QString::fromUtf8(why)});
        sqlite3_free(why);
    }
    sqlite3_close(db);
    return done;
}

// What the program accepted it must keep: the file loads, backs up and restores again.
void keeps(Stores& s, const QString& folder, const char* after) {
    const Result<Journal> j = s.journal.loadJournal();
    if (!j)
        broken(after, QStringLiteral("the journal does not load: ") + j.error());
    const QString backup = QDir(folder).filePath("again.hdb");
    QFile::remove(backup);
    if (Status b = s.files.backupTo(backup); !b)
        broken(after, QStringLiteral("its backup fails: ") + b.error());
    if (Status r = s.files.restoreFrom(backup); !r)
        broken(after, QStringLiteral("its backup does not restore: ") + r.error());
}

void restore(const QString& folder, const QString& plain) {
    const QString source = QDir(folder).filePath("source.hdb");
    if (!encrypt(plain, source, false))
        return;
    const QString data = DataFile::pathIn(folder);
    QFile::remove(data);
    QFile::copy(templateFile(), data);
    Stores s(data, kKey);
    if (!s.logon.checkLogon(QString()).value())
        broken("restore", QStringLiteral("the data file does not log on"));
    const Status restored = s.files.restoreFrom(source);
    tell("restore", restored);
    if (restored)
        keeps(s, folder, "a restore");
}

void convert(const QString& folder, const QString& plain) {
    const QString data = DataFile::pathIn(folder);
    QDir(QDir(folder).filePath("backups")).removeRecursively();
    if (!encrypt(plain, data, true))
        return;
    Stores s(data, kKey);
    const Result<bool> logon = s.logon.checkLogon(QString());
    const bool converted =
        logon && *logon && s.logon.logonNotice().isEmpty() && !s.session.legacyFormat();
    tell("conversion", converted                          ? Status(Done{})
                       : !logon                           ? Status(Error{logon.error()})
                       : !s.logon.logonNotice().isEmpty() ? Status(Error{s.logon.logonNotice()})
                                                          : Status(Error{"refused"}));
    if (converted)
        keeps(s, folder, "a conversion");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int quiet = [] {
        DataSession::setBusyTimeoutMs(0);
        return 0;
    }();
    Q_UNUSED(quiet);
    const QString folder = scratch().filePath("run");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString plain = QDir(folder).filePath("plain.db");
    QFile f(plain);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        broken("scratch", f.errorString());
    f.close();
    restore(folder, plain);
    convert(folder, plain);
    return 0;
}
