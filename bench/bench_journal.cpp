// Measures the journal view against raw scans of the same file with the same engine:
//   LoadJournal into the list model      against  select * from tb_jy, all six columns read
//   the journal total                    against  select Pcon from tb_jy
// and the memory the loaded list holds, and the cost of a small operation once the key
// has been derived. Ratios are printed at the end.

#include "BenchData.h"
#include "FrmEdit.h"
#include "FrmFind.h"
#include "FrmInOut.h"
#include "FrmMain.h"
#include "Journal.h"
#include "JournalModel.h"
#include "Msg.h"
#include "Sqlite.h"
#include "Stores.h"
#include "WholeList.h"

#include <benchmark/benchmark.h>

#include "JournalView.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using BenchData::journalFile;

namespace {

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) {
                const std::string name = r.run_name.function_name + "/" + r.run_name.args;
                BenchData::record(name, r.GetAdjustedRealTime());
                BenchData::record(name + "/cpu", r.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

void rawScanAll(benchmark::State& state) {
    auto db = Db::openExisting(journalFile(int(state.range(0))), BenchData::key());
    for (auto _ : state) {
        Stmt q(*db, "select * from tb_jy");
        qint64 bytes = 0;
        while (q.step())
            for (int c = 0; c < 6; ++c)
                bytes += q.utf8(c).size();
        benchmark::DoNotOptimize(bytes);
    }
}

void loadJournal(benchmark::State& state) {
    const QString path = journalFile(int(state.range(0)));
    Stores store(path, BenchData::key());
    JournalModel model;
    (void)store.session.ConnectData();
    for (auto _ : state) {
        Result<Journal> j = store.journal.loadJournal();
        if (!j) {
            state.SkipWithError(qPrintable(j.error()));
            break;
        }
        model.setJournal(std::move(j).value());
    }
    const double memory = double(model.journal().memoryBytes());
    state.counters["rows"] = double(model.rowCount());
    state.counters["list_MiB"] = memory / (1 << 20);
    state.counters["file_MiB"] = double(BenchData::fileSize(path)) / (1 << 20);
    state.counters["list_per_file"] = memory / double(BenchData::fileSize(path));
}

void rawScanPcon(benchmark::State& state) {
    auto db = Db::openExisting(journalFile(int(state.range(0))), BenchData::key());
    for (auto _ : state) {
        Stmt q(*db, "select Pcon from tb_jy");
        qint64 bytes = 0;
        while (q.step())
            bytes += q.utf8(0).size();
        benchmark::DoNotOptimize(bytes);
    }
}

void journalTotal(benchmark::State& state) {
    Stores store(journalFile(int(state.range(0))), BenchData::key());
    (void)store.session.ConnectData();
    for (auto _ : state) {
        Result<qint64> total = store.journal.journalTotalCents();
        benchmark::DoNotOptimize(total.ok());
    }
}

// A month of a decade-long journal (about 1% of it), and a range that holds all of it.
const QDate kMonthFrom(2019, 1, 1), kMonthTo(2019, 1, 31);
const QDate kAllFrom(2000, 1, 1), kAllTo(2100, 1, 1);

void rawIndexedMonth(benchmark::State& state) {
    auto db = Db::openExisting(journalFile(int(state.range(0))), BenchData::key());
    qint64 rows = 0;
    for (auto _ : state) {
        Stmt q(*db, "select * from tb_jy where Ptime between ?1 and ?2");
        q.bind(1, QStringLiteral("2019-01-01 00:00:00"))
            .bind(2, QStringLiteral("2019-01-31 00:00:00"));
        rows = 0;
        qint64 bytes = 0;
        while (q.step()) {
            ++rows;
            for (int c = 0; c < 6; ++c)
                bytes += q.utf8(c).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = double(rows);
}

void query(benchmark::State& state, QDate from, QDate to) {
    Stores store(journalFile(int(state.range(0))), BenchData::key());
    JournalModel model;
    (void)store.session.ConnectData();
    for (auto _ : state) {
        Result<Journal> j = store.journal.findRange(from, to);
        if (!j) {
            state.SkipWithError(qPrintable(j.error()));
            break;
        }
        model.setJournal(std::move(j).value());
    }
    state.counters["rows"] = double(model.rowCount());
}

// One add through the new entry dialog, from the click on its add button to the new row
// and total in the main window. The journal is a working copy, so adds do not pile up
// in the cached file.
void addEntry(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.hdb"));
    if (!QFile::copy(journalFile(int(state.range(0))), path)) {
        state.SkipWithError("cannot copy the journal");
        return;
    }
    Stores store(path, BenchData::key());
    // An entry names its item: the list to pick from has one.
    if (!store.names.addItemName(EntryKind::Buy, QStringLiteral("大米"))) {
        state.SkipWithError("cannot add an item name");
        return;
    }
    FrmMain main(store);
    waitForWholeList(main);
    for (auto _ : state) {
        state.PauseTiming();
        main.cmdBuy();
        auto* dialog = main.findChild<FrmInOut*>();
        dialog->findChild<QLineEdit*>("TxtM")->setText(QStringLiteral("12.5"));
        auto* add = dialog->findChild<QPushButton*>("CmdAdd");
        state.ResumeTiming();
        QTest::mouseClick(add, Qt::LeftButton);
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(main.findChild<JournalView*>("Lv")->model()->rowCount());
}

// A working copy of the N-entry journal with its main window, for operations that change it.
struct WorkingCopy {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data.hdb"));
    bool ok = false;
    std::unique_ptr<Stores> store;
    std::unique_ptr<FrmMain> main;
    explicit WorkingCopy(int entries) {
        ok = QFile::copy(journalFile(entries), path);
        store = std::make_unique<Stores>(path, BenchData::key());
        main = std::make_unique<FrmMain>(*store);
        waitForWholeList(*main);
    }
    JournalView* list() const { return main->findChild<JournalView*>("Lv"); }
    void selectMiddle() const { list()->selectRow(list()->model()->rowCount() / 2); }
};

// One edit through the edit dialog, from the click on its save button to the changed row
// and total in the main window.
void editEntry(benchmark::State& state) {
    WorkingCopy w(int(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.selectMiddle();
        w.main->cmdEdit();
        auto* dialog = w.main->findChild<FrmEdit*>();
        dialog->findChild<QLineEdit*>("TxtM")->setText(QString::number(++i));
        auto* save = dialog->findChild<QPushButton*>("CmdSave");
        state.ResumeTiming();
        QTest::mouseClick(save, Qt::LeftButton);
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(w.list()->model()->rowCount());
}

// The same change in the store alone, without a window: what the engine costs.
void storeEdit(benchmark::State& state) {
    WorkingCopy w(int(state.range(0)));
    // The benchmark journals number their entries 1 to N: the middle one.
    const qint64 id = w.list()->model()->rowCount() / 2 + 1;
    qint64 cents = 0;
    for (auto _ : state) {
        const Result<JournalStore::Edited> r =
            w.store->journal.updateEntry(id, QStringLiteral("x"), ++cents, QString());
        benchmark::DoNotOptimize(r.ok());
    }
}

// One delete from the list's command, the question answered, to the list and total.
void deleteEntry(benchmark::State& state) {
    WorkingCopy w(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        w.selectMiddle();
        Msg::answerNext(true);
        state.ResumeTiming();
        w.main->cmdDelete();
    }
    state.counters["rows"] = double(w.list()->model()->rowCount());
}

// The query window opened from the main window, over every entry: the click on its
// query button to the listed rows and total.
void queryAllWindow(benchmark::State& state) {
    WorkingCopy w(int(state.range(0)));
    w.main->cmdFind();
    auto* find = w.main->findChild<FrmFind*>();
    find->findChild<QDateEdit*>("DtA")->setDate(kAllFrom);
    find->findChild<QDateEdit*>("DtB")->setDate(kAllTo);
    auto* run = find->findChild<QPushButton*>("Command2");
    for (auto _ : state)
        QTest::mouseClick(run, Qt::LeftButton);
    state.counters["rows"] = double(find->model()->rowCount());
}

qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> f = statm.readAll().split(' ');
    return f.size() > 1 ? f[1].toLongLong() * 4096 : 0;
}

// Memory of the process with the main window on a million entries, before and after a
// query of all of them (and of all buys).
void queryMemory() {
    WorkingCopy w(1000000);
    const qint64 before = residentBytes();
    w.main->cmdFind();
    auto* find = w.main->findChild<FrmFind*>();
    find->findChild<QDateEdit*>("DtA")->setDate(kAllFrom);
    find->findChild<QDateEdit*>("DtB")->setDate(kAllTo);
    QTest::mouseClick(find->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    const qint64 all = residentBytes();
    find->findChild<QComboBox*>("CmbLx")->setCurrentIndex(1);
    const qint64 buys = residentBytes();
    std::printf("memory with the main window, 1000000: %.1f MiB; after a query of all %.1f MiB "
                "(%.2fx, target <= 1.10); after all buys %.1f MiB (%.2fx)\n",
                double(before) / (1 << 20), double(all) / (1 << 20), double(all) / double(before),
                double(buys) / (1 << 20), double(buys) / double(before));
}

// One small operation twice in a run: the first pays for opening and keying the file,
// the second must not.
void keyDerivedOnce() {
    const QString path = journalFile(100000);
    Stores store(path, BenchData::key());
    QElapsedTimer t;
    t.start();
    const Result<bool> first = store.logon.checkLogon(QString());
    const double firstMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    const Result<bool> second = store.logon.checkLogon(QString());
    const double secondMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("password check, first in the run  %8.3f ms (%s)\n", firstMs,
                first ? "ok" : qPrintable(first.error()));
    std::printf("password check, second in the run %8.3f ms (%s)\n", secondMs,
                second ? "ok" : qPrintable(second.error()));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::startRecording();
    benchmark::Initialize(&argc, argv);
    for (int n : {1000, 100000, 1000000})
        journalFile(n); // made before any timing
    // Each change commits with a sync of the disk, whose time wanders by a millisecond:
    // the sizes take turns, five rounds, and the ratios compare medians.
    for (int round = 0; round < 5; ++round) {
        for (int n : {1000, 1000000}) {
            benchmark::RegisterBenchmark("AddEntry", addEntry)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(200);
            benchmark::RegisterBenchmark("EditEntry", editEntry)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(100);
            benchmark::RegisterBenchmark("StoreEdit", storeEdit)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(100);
            benchmark::RegisterBenchmark("DeleteEntry", deleteEntry)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(100);
        }
    }
    benchmark::RegisterBenchmark("QueryAllWindow", queryAllWindow)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);

    for (int n : {100000, 1000000}) {
        benchmark::RegisterBenchmark("RawScanAll", rawScanAll)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        benchmark::RegisterBenchmark("LoadJournal", loadJournal)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        benchmark::RegisterBenchmark("RawScanPcon", rawScanPcon)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        benchmark::RegisterBenchmark("JournalTotal", journalTotal)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
    }
    benchmark::RegisterBenchmark("RawIndexedMonth", rawIndexedMonth)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark("QueryMonth", query, kMonthFrom, kMonthTo)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark("QueryAll", query, kAllFrom, kAllTo)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    for (const char* n : {"100000", "1000000"}) {
        const std::string s = n;
        BenchData::printRatio(("LoadJournal vs raw scan, " + s).c_str(), "LoadJournal/" + s,
                              "RawScanAll/" + s, 1.3);
        BenchData::printRatio(("Journal total vs raw Pcon scan, " + s).c_str(), "JournalTotal/" + s,
                              "RawScanPcon/" + s, 1.5);
    }
    BenchData::printRatio("Query of ~1% vs raw indexed select, 1000000", "QueryMonth/1000000",
                          "RawIndexedMonth/1000000", 2.0);
    BenchData::printRatio("Query of all vs raw scan, 1000000", "QueryAll/1000000",
                          "RawScanAll/1000000", 1.3);
    BenchData::printRatio("Add at 1000000 vs add at 1000", "AddEntry/1000000", "AddEntry/1000",
                          1.2);
    BenchData::printRatio("Edit at 1000000 vs edit at 1000", "EditEntry/1000000", "EditEntry/1000",
                          1.2);
    BenchData::printRatio("Store edit alone at 1000000 vs at 1000", "StoreEdit/1000000",
                          "StoreEdit/1000", 1.2);
    BenchData::printRatio("Delete at 1000000 vs delete at 1000", "DeleteEntry/1000000",
                          "DeleteEntry/1000", 1.2);
    // The same, processor time only: what the program does, without waiting for the disk.
    BenchData::printRatio("  processor time alone, add", "AddEntry/1000000/cpu",
                          "AddEntry/1000/cpu", 1.2);
    BenchData::printRatio("  processor time alone, edit", "EditEntry/1000000/cpu",
                          "EditEntry/1000/cpu", 1.2);
    BenchData::printRatio("  processor time alone, delete", "DeleteEntry/1000000/cpu",
                          "DeleteEntry/1000/cpu", 1.2);
    BenchData::printRatio("Query window over all vs add, 1000000", "QueryAllWindow/1000000",
                          "AddEntry/1000000", 5.0);
    queryMemory();
    keyDerivedOnce();
    benchmark::Shutdown();
    return 0;
}
