// Delete, and the undo and redo of that delete, of an entry near the top of the main
// window's list of N entries, with the list on screen: from the command to the list
// painted. Rows after the entry are renumbered; what the list repaints of them is what
// grows, or not, with N. Then a put-back of one entry from near the top of a bin of N
// entries, the bin on screen.
//
//   build/bench/bench_delete [N ...]      (default: 1000 1000000)

#include "BenchData.h"
#include "FrmBin.h"
#include "FrmMain.h"
#include "JournalView.h"
#include "Msg.h"
#include "Stores.h"
#include "WholeList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

void measure(int entries, int rounds) {
    QTemporaryDir dir;
    const QString path = BenchData::workingCopy(entries, dir.path());
    Stores store(path, BenchData::key());
    FrmMain main(store);
    waitForWholeList(main);
    main.show();
    QApplication::processEvents();
    auto* list = main.findChild<JournalView*>("Lv");
    std::vector<double> del, undo, redo;
    for (int i = 0; i < rounds; ++i) {
        list->selectRow(5);
        Msg::answerNext(true);
        del.push_back(BenchData::timedMs([&] {
            main.cmdDelete();
            QApplication::processEvents();
            return true;
        }));
        undo.push_back(BenchData::timedMs([&] {
            main.cmdUndo();
            QApplication::processEvents();
            return true;
        }));
        redo.push_back(BenchData::timedMs([&] {
            main.cmdRedo();
            QApplication::processEvents();
            return true;
        }));
    }
    std::printf(
        "%8d entries: delete %6.1f ms, undo of it %6.1f ms, redo %6.1f ms (medians of %d)\n",
        entries, BenchData::percentile(del, 0.5), BenchData::percentile(undo, 0.5),
        BenchData::percentile(redo, 0.5), rounds);
}

void measureBin(int entries, int rounds) {
    QTemporaryDir dir;
    // The bin's entries are copies of the journal's: a journal as large as the bin.
    const QString path = BenchData::workingCopy(entries, dir.path());
    if (!BenchData::addChangeLog(path, 0, entries))
        return;
    Stores store(path, BenchData::key());
    FrmBin bin(store);
    if (!bin.reload())
        return;
    bin.show();
    QApplication::processEvents();
    auto* list = bin.findChild<JournalView*>("LvBin");
    auto* restore = bin.findChild<QAbstractButton*>("CmdRestore");
    std::vector<double> back;
    for (int i = 0; i < rounds; ++i) {
        list->selectRow(5);
        back.push_back(BenchData::timedMs([&] {
            restore->click();
            QApplication::processEvents();
            return true;
        }));
    }
    std::printf("%8d in the bin: a put-back %6.1f ms (median of %d)\n", entries,
                BenchData::percentile(back, 0.5), rounds);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::startRecording();
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 1000000};
    for (int n : sizes)
        measure(n, 15);
    for (int n : sizes)
        measureBin(n, 9);
    return 0;
}
