// Printing a query of every entry of the benchmark journal of N entries (default 10^6):
//   - counting the report's pages, which decides whether a preview is offered at all;
//   - the preview as the query window opens it for a long report (its first 300 pages, in
//     Qt's preview widget), its memory beside the journal's, and what stays after it closed;
//   - writing every page straight into a PDF file: the time, and the memory while writing.
// Memory is the process's resident size; "journal" is after the journal has been read.
//
//   build/bench/bench_print [N] [PDF]   (QT_QPA_PLATFORM=offscreen where there is no screen)
//
// With PDF, the written file is kept there, to be looked at.

#include "BenchData.h"
#include "JournalModel.h"
#include "QueryReport.h"
#include "Stores.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    Stores store(BenchData::journalFile(n), BenchData::key());
    Result<Journal> journal = store.journal.loadJournal();
    if (!journal) {
        std::fprintf(stderr, "%s\n", qPrintable(journal.error()));
        return 1;
    }
    const JournalRows rows(std::move(*journal));
    const QueryReport report(rows, JournalModel().headers(), QStringLiteral("全部"),
                             QStringLiteral("所有交易"));
    malloc_trim(0);
    const double base = BenchData::residentMiB();
    std::printf("print of %d entries; journal in memory: %.1f MiB\n", n, base);

    QElapsedTimer t;
    int pages = 0;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        t.start();
        pages = report.pageCount(&printer);
        std::printf("  page count                %8.1f ms (%d pages)\n",
                    double(t.nsecsElapsed()) / 1e6, pages);
    }

    double previewPeak = 0;
    t.start();
    {
        // The printer keeps the previewed pages: it goes with the preview, as in the window.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&](QPrinter* device) { report.paint(device, {}, 300); });
        preview.updatePreview();
        previewPeak = BenchData::residentMiB();
        std::printf("  preview of %d pages       %8.1f ms, %.1f MiB (%.2fx the journal)\n",
                    std::min(pages, 300), double(t.nsecsElapsed()) / 1e6, previewPeak,
                    previewPeak / base);
    }
    malloc_trim(0);
    std::printf("  after the preview closed             %.1f MiB (%.2fx)\n",
                BenchData::residentMiB(), BenchData::residentMiB() / base);

    QTemporaryDir dir;
    const QString path =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("report.pdf"));
    double writePeak = BenchData::residentMiB();
    t.start();
    const Result<bool> written =
        report.writePdf(path, QStringLiteral("收支查询"), [&](qsizetype, qsizetype) {
            writePeak = std::max(writePeak, BenchData::residentMiB());
            return true;
        });
    if (!written || !*written) {
        std::fprintf(stderr, "the PDF was not written\n");
        return 1;
    }
    std::printf("  PDF of all %d pages    %8.1f ms, %.1f MiB file, at most %.1f MiB while "
                "writing (%.2fx)\n",
                pages, double(t.nsecsElapsed()) / 1e6, double(QFileInfo(path).size()) / 1048576.0,
                writePeak, writePeak / base);
    return 0;
}
