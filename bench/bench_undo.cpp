// Undo and redo against the change they take back, side by side, on a journal of 10^6
// entries with a change log of 10^5 records and a bin of 10^5 entries: each step is the
// store's write and the main list following it in place, from the call to the list and
// its total up to date. Rounds take the three in turn on a random entry (an edit, its
// undo, its redo; a delete, its undo, its redo), so that a slow spell of the disk falls on
// all of them; the medians are compared. Then the bin of BIN entries opens and paints, in
// turn with the query window listing as many entries read from the file, and the memory
// the open bin holds is taken; the bin lists its rows a page at a time and reads their
// values as they are shown, so the way down to its last row and every listed row's values
// read once (as a screen reader's review of the whole list does) are timed as well.
//
//   build/bench/bench_undo [ENTRIES] [ROUNDS] [BIN]      (10^6, 40 and 10^5 when not given)

#include "BenchData.h"
#include "FrmBin.h"
#include "FrmFind.h"
#include "JournalKeeper.h"
#include "JournalModel.h"
#include "Msg.h"
#include "Stores.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

double msOf(const std::function<bool()>& step) {
    QElapsedTimer t;
    t.start();
    if (!step()) {
        std::fprintf(stderr, "a step failed\n");
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

bool stepped(JournalKeeper& keeper, ChangeLog::Direction d) {
    const Result<JournalKeeper::Stepped> s = keeper.step(d);
    return s && s->step.outcome == ChangeLog::Step::Done && s->list.ok();
}

// Opens the window, lets it lay out and paint, and closes it.
double openedMs(const std::function<QWidget*()>& open) {
    QElapsedTimer t;
    t.start();
    QWidget* w = open();
    if (!w) {
        std::fprintf(stderr, "the window did not open\n");
        std::exit(1);
    }
    w->show();
    QCoreApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    delete w;
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::startRecording();
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 40;
    const int binned = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 100000;

    QTemporaryDir dir;
    const QString path = BenchData::workingCopy(entries, dir.path());
    if (path.isEmpty() || !BenchData::addChangeLog(path, 100000, binned))
        return 1;
    Stores s(path, BenchData::key());
    JournalKeeper keeper(s.session);
    if (!keeper.load())
        return 1;

    std::map<std::string, std::vector<double>> ms;
    QRandomGenerator rng(2046);
    for (int round = 0; round < rounds; ++round) {
        const Journal& j = keeper.model()->journal();
        const qsizetype row = qsizetype(rng.bounded(quint32(j.size())));
        const JournalEntry e = j.entry(row);
        ms["edit"].push_back(msOf([&] {
            const auto edited = s.journal.updateEntry(e.id, e.item, 100 + round, e.remark);
            return edited && keeper.changeEntry(edited->entry, row).ok();
        }));
        ms["undo edit"].push_back(
            msOf([&] { return stepped(keeper, ChangeLog::Direction::Undo); }));
        ms["redo edit"].push_back(
            msOf([&] { return stepped(keeper, ChangeLog::Direction::Redo); }));
        ms["delete"].push_back(msOf([&] { return keeper.deleteEntry(e.id, row).ok(); }));
        ms["undo delete"].push_back(
            msOf([&] { return stepped(keeper, ChangeLog::Direction::Undo); }));
        ms["redo delete"].push_back(
            msOf([&] { return stepped(keeper, ChangeLog::Direction::Redo); }));
        // The entry comes back for the next rounds, in its place.
        if (!stepped(keeper, ChangeLog::Direction::Undo))
            return 1;
    }
    const auto median = [&](const char* name) { return BenchData::percentile(ms[name], 0.5); };
    std::printf("%d entries, a change log of 100000 and more, %d rounds, median ms:\n", entries,
                rounds);
    for (const char* name :
         {"edit", "undo edit", "redo edit", "delete", "undo delete", "redo delete"})
        std::printf("  %-12s %8.2f  (95th percentile %8.2f)\n", name, median(name),
                    BenchData::percentile(ms[name], 0.95));
    std::printf("undo of an edit / the edit   %.2f (target 1.2)\n",
                median("undo edit") / median("edit"));
    std::printf("redo of an edit / the edit   %.2f (target 1.2)\n",
                median("redo edit") / median("edit"));
    std::printf("undo of a delete / the delete %.2f\n", median("undo delete") / median("delete"));
    std::printf("redo of a delete / the delete %.2f\n", median("redo delete") / median("delete"));

    // The bin against the query window listing as many entries read from the file, and
    // the memory the open bin holds.
    QTemporaryDir queryDir;
    const QString queried = BenchData::workingCopy(binned, queryDir.path());
    if (queried.isEmpty())
        return 1;
    Stores q(queried, BenchData::key());
    std::vector<double> bin, find, toEnd, everyRow, binMiB;
    int listed = 0;
    QString binCount;
    for (int run = 0; run < 5; ++run) {
        malloc_trim(0);
        const double before = BenchData::residentMiB();
        bin.push_back(openedMs([&]() -> QWidget* {
            auto* w = new FrmBin(s.session);
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            if (!w->reload())
                return nullptr;
            binCount = w->findChild<QLabel*>("LblCount")->text();
            binMiB.push_back(BenchData::residentMiB() - before);
            return w;
        }));
        FrmBin shown(s.session);
        shown.setAttribute(Qt::WA_DeleteOnClose, false);
        if (!shown.reload())
            return 1;
        shown.show();
        QCoreApplication::processEvents();
        auto* lv = shown.findChild<QAbstractItemView*>("LvBin");
        // As far down as End and Page Down take a user: every page listed.
        toEnd.push_back(msOf([&] {
            do
                lv->scrollToBottom();
            while (lv->model()->canFetchMore({}));
            lv->viewport()->repaint();
            return true;
        }));
        everyRow.push_back(msOf([&] {
            const QAbstractItemModel* m = lv->model();
            for (int row = 0; row < m->rowCount(); ++row)
                for (int c = 0; c < m->columnCount(); ++c)
                    if (m->index(row, c).data(Qt::AccessibleTextRole).isNull())
                        return false;
            return true;
        }));
        find.push_back(openedMs([&]() -> QWidget* {
            auto* w = new FrmFind(q.session, JournalSnapshot(), nullptr);
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->findChild<QDateEdit*>("DtA")->setDate(QDate(1990, 1, 1));
            w->findChild<QDateEdit*>("DtB")->setDate(QDate(2100, 1, 1));
            if (!w->query(std::nullopt))
                return nullptr;
            listed = w->model()->rowCount();
            return w;
        }));
    }
    std::printf("the bin (%s) opens in %.1f ms holding %.1f MiB (medians of 5); the query "
                "window lists %d in %.1f ms; ratio %.2f (target 1)\n",
                qPrintable(binCount), BenchData::percentile(bin, 0.5),
                BenchData::percentile(binMiB, 0.5), listed, BenchData::percentile(find, 0.5),
                BenchData::percentile(bin, 0.5) / BenchData::percentile(find, 0.5));
    std::printf("in the open bin: every page listed down to its last row %.1f ms; every "
                "listed row's values read %.1f ms (medians)\n",
                BenchData::percentile(toEnd, 0.5), BenchData::percentile(everyRow, 0.5));
    return 0;
}
