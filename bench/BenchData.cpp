/*
 * Supplies the benchmarks with journal files of a chosen size and with the arithmetic for their
 * timings. A journal is generated once beside the executable and found again by its entry count; a
 * benchmark that writes takes a copy, which can then be given a change log and a bin. Timings
 * collect in one table for the whole process, and ratios come from its medians, so record() has to
 * run for both names before printRatio() can compare them.
 */
#include "BenchData.h"

#include "DataFile.h"
#include "Money.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace BenchData {

QByteArray key() {
    return DataFile::key();
}

QString journalFile(int entries) {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    QDir().mkpath(dir);
    const QString path = QStringLiteral("%1/journal-%2.hdb").arg(dir).arg(entries);
    // Only the entry count is in the name: after a change to the generator below, old files stay
    // in use until they are deleted.
    if (QFileInfo::exists(path))
        return path;
    std::fprintf(stderr, "making %s ...\n", qPrintable(path));
    const QString temp = path + QStringLiteral(".making");
    // A run cut short leaves its partial file under this name, never under the final one.
    QFile::remove(temp);
    if (!DataFile::create(temp, key()))
        qFatal("cannot make %s", qPrintable(temp));
    {
        // The enclosing block closes the statement, transaction and connection before the file is
        // renamed.
        auto db = Db::openExisting(temp, key());
        Transaction tx(*db);
        Stmt add(*db,
                 "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) VALUES (?1, ?2, ?3, ?4, ?5)");
        const QStringList names = {"苹果", "香蕉",   "梨",   "葡萄", "西瓜", "大米",
                                   "面粉", "食用油", "鸡蛋", "白菜", "土豆", "茶叶"};
        // The fixed seed gives the same journal each time it is made, so figures stay comparable.
        std::mt19937 rng(2046);
        // Ten years of trading, a few minutes apart.
        QDateTime t(QDate(2016, 1, 1), QTime(8, 0));
        for (int i = 0; i < entries; ++i) {
            // Steps of 60 to 459 seconds, so times rise strictly with the entry numbers.
            t = t.addSecs(60 + rng() % 400);
            // SQLite takes no new bindings on a stepped statement until it is reset.
            add.reset();
            add.bind(1, t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .bind(2, rng() % 2 ? QStringLiteral("买入") : QStringLiteral("卖出"))
                .bind(3, names[int(rng() % names.size())])
                .bind(4, Money::formatAmount(qint64(rng() % 500000)))
                .bind(5, rng() % 3 ? QString() : QStringLiteral("客户%1").arg(rng() % 1000));
            add.step();
        }
        tx.commit();
    }
    QFile::rename(temp, path);
    return path;
}

qint64 fileSize(const QString& path) {
    return QFileInfo(path).size();
}

namespace {
std::map<std::string, std::vector<double>>& samples() {
    // Made on first use and shared by record() and median().
    static std::map<std::string, std::vector<double>> s;
    return s;
}

std::optional<double> median(const std::string& name) {
    const auto found = samples().find(name);
    if (found == samples().end() || found->second.empty())
        return std::nullopt;
    // Sorts a copy, leaving the samples in the order they were recorded.
    std::vector<double> v = found->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // Five samples give v[2]; four give the mean of v[1] and v[2].
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
} // namespace

void record(const std::string& name, double ms) {
    samples()[name].push_back(ms);
}

void printRatio(const char* label, const std::string& ours, const std::string& base,
                double target) {
    const std::optional<double> a = median(ours), b = median(base);
    // A benchmark left out of the run has no samples; its ratio is skipped.
    if (!a || !b)
        return;
    const double ratio = *a / *b;
    std::printf("%-44s %10.3f ms / %10.3f ms = %5.2f  (target <= %.2f) %s\n", label, *a, *b, ratio,
                target, ratio <= target ? "ok" : "MISSED");
}

QString workingCopy(int entries, const QString& dir) {
    const QString path = dir + QStringLiteral("/data.hdb");
    // QFile::copy does not overwrite, so `dir` must not hold a data.hdb yet.
    if (!QFile::copy(journalFile(entries), path)) {
        std::fprintf(stderr, "cannot copy the journal of %d entries\n", entries);
        return QString();
    }
    return path;
}

bool addChangeLog(const QString& path, int changes, int binned) {
    try {
        auto db = Db::openExisting(path, key());
        Transaction tx(*db);
        // As the first change to a file of an earlier version makes them.
        Schema::upgrade(*db);
        // The multiplier scatters the edits: with 1000 entries, i = 1 picks id 920 and i = 2 picks
        // id 839. The join drops a record whose id is missing, so ids should run from 1 without
        // gaps.
        Stmt log(*db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                      "i < ?1) INSERT INTO tb_log (at, op, entry, state, was_there, was_time, "
                      "was_kind, was_item, was_amount, was_remark, now_there, now_time, now_kind, "
                      "now_item, now_amount, now_remark) SELECT '2025-01-01 08:00:00', 'edit', "
                      "j.id, 2, 1, j.Ptime, j.Plx, j.Pname, '1.00', j.Pbz, 1, j.Ptime, j.Plx, "
                      "j.Pname, j.Pcon, j.Pbz FROM n JOIN tb_jy j ON j.id = "
                      "1 + (n.i * 7919) % (SELECT max(id) FROM tb_jy)");
        log.bind(1, qint64(changes)).step();
        // Entries deleted after the last one: copies of the last ones, numbered beyond.
        Stmt bin(*db,
                 "INSERT INTO tb_bin SELECT id + (SELECT max(id) FROM tb_jy), Ptime, Plx, "
                 "Pname, Pcon, Pbz, '2025-06-01 08:00:00' FROM tb_jy WHERE id > (SELECT max(id) "
                 "FROM tb_jy) - ?1");
        // With 1000 entries and `binned` 3, entries 998 to 1000 are copied as 1998 to 2000, clear
        // of the journal's ids.
        bin.bind(1, qint64(binned)).step();
        tx.commit();
    } catch (const SqlError& e) {
        std::fprintf(stderr, "cannot add a change log to %s: %s\n", qPrintable(path),
                     qPrintable(e.detail()));
        return false;
    }
    return true;
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The kernel gives this figure in kB: "VmRSS: 20480 kB" becomes 20.0. Without /proc the result
    // is 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank without interpolating: of 100 values, p = 0.95 takes index 94.
    // `values` must not be empty, as size() - 1 would wrap around.
    return values[static_cast<size_t>(p * double(values.size() - 1) + 0.5)];
}

double timedMs(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    // Ends the process on failure, so no time of a failed operation reaches the figures.
    if (!work())
        qFatal("the benchmarked operation failed");
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace BenchData
