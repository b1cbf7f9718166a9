// Runs the restore fuzz target (fuzz_restore.cpp) once on every file of the folders named,
// as the test fuzz_corpus does with the corpus kept in the repository; or, with --seeds
// FOLDER, writes the seeds the corpus grew from: plain databases of the program's schema.

#include "Schema.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>

// Drives the fuzz target without a fuzzing engine, in one process that either writes seeds or
// replays inputs, as the arguments say. To write seeds, one SQL script is put together from the
// schema's tables and fixed rows, then run on a new file. In a replay the target's return value is
// ignored: a broken input shows by the process aborting, and whatever the target keeps in statics
// carries over from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Rows of every kind a column holds, as the program writes them.
const char* const kRows =
    "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (3, '2026-01-02 10:00:00', "
    "'买入', '面''粉', '12.50', NULL);"
    "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (7, '2026-01-03 11:30:05', "
    "'卖出', NULL, '0.10', '备　注');"
    "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (8, '2026-01-03 11:30:06', "
    "'卖出', 'x', 'abc', '');"
    "INSERT INTO tb_buy VALUES ('面粉'); INSERT INTO tb_sell VALUES ('馒头');"
    "UPDATE tb_sysinf SET sysvalue = '1' WHERE syskey = 'boolbuy';"
    "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, was_kind, "
    "was_item, was_amount, was_remark, now_there, now_time, now_kind, now_item, now_amount, "
    "now_remark) VALUES (1, '2026-01-02 10:00:00', 'add', 3, NULL, 2, 0, NULL, NULL, "
    "NULL, NULL, NULL, 1, '2026-01-02 10:00:00', '买入', '面''粉', '12.50', NULL);"
    "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, was_kind, "
    "was_item, was_amount, was_remark, now_there, now_time, now_kind, now_item, now_amount, "
    "now_remark) VALUES (2, '2026-01-02 10:01:00', 'delete', 5, NULL, 0, 1, "
    "'2026-01-01 09:00:00', '卖出', '馒头', '3.00', 'x', 0, NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, was_kind, "
    "was_item, was_amount, was_remark, now_there, now_time, now_kind, now_item, now_amount, "
    "now_remark) VALUES (4, '2026-01-02 10:02:00', 'undo', 3, 1, NULL, 1, "
    "'2026-01-02 10:00:00', '买入', '面''粉', '12.50', NULL, 0, NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO tb_bin (id, Ptime, Plx, Pname, Pcon, Pbz, deleted) VALUES (5, '2026-01-01 "
    "09:00:00', '卖出', '馒头', '3.00', 'x', "
    "'2026-01-02 10:01:00');";

bool writeSeed(const QString& path, int version, bool rows) {
    // sqlite3_open reuses a file that exists, so without this the script would run on top of an
    // old seed's tables and rows.
    QFile::remove(path);
    sqlite3* db = nullptr;
    // The page size takes effect only while the database is still empty, so it leads the script;
    // 512 is the smallest SQLite allows.
    QByteArray sql = "PRAGMA page_size = 512;";
    for (const Schema::Table& t : Schema::tables())
        if (t.since <= version)
            sql += Schema::createStatements(t);
    // Every seed gets these rows, and before kRows, whose UPDATE of 'boolbuy' would otherwise
    // match nothing.
    sql += "INSERT INTO tb_pwd VALUES ('*initmark*');"
           "INSERT INTO tb_sysinf VALUES ('booladd', '0'), ('boolbuy', '0'), ('datapath', '');";
    // kRows also fills tb_log and tb_bin, so version 1 gets a single tb_jy row instead.
    if (rows)
        sql += version >= 2 ? kRows
                            : "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (1, "
                              "'2026-01-02 10:00:00', '买入', 'x', '1.00', NULL);";
    sql += "PRAGMA user_version = " + QByteArray::number(version) + ";VACUUM;";
    const bool done = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on failure too: a failed open usually still leaves a handle to free, and closing null
    // does nothing.
    sqlite3_close(db);
    return done;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Needs exactly one folder: "--seeds" alone falls through and is taken as a folder to replay.
    if (a.size() == 3 && a[1] == QLatin1String("--seeds")) {
        const QDir to(a[2]);
        const bool done = writeSeed(to.filePath("empty-v2"), 2, false) &&
                          writeSeed(to.filePath("rows-v2"), 2, true) &&
                          writeSeed(to.filePath("rows-v1"), 1, true);
        return done ? 0 : 1;
    }
    int runs = 0;
    for (qsizetype i = 1; i < a.size(); ++i)
        for (const QFileInfo& f : QDir(a[i]).entryInfoList(QDir::Files, QDir::Name)) {
            QFile in(f.filePath());
            // One unreadable file ends the run, so a corpus read only in part cannot pass.
            if (!in.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray bytes = in.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   size_t(bytes.size()));
            ++runs;
        }
    std::printf("%d inputs replayed\n", runs);
    // No input at all is a failure, so a mistyped or empty folder does not pass as a good run.
    return runs ? 0 : 1;
}
