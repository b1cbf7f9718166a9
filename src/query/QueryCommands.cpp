#include "QueryCommands.h"

#include "DataSession.h"
#include "FrmChart.h"
#include "FrmItems.h"
#include "JournalModel.h"
#include "LongWork.h"
#include "Msg.h"
#include "PrintPreview.h"
#include "QueryReport.h"
#include "Report.h"
#include "SaveFile.h"
#include "WriteTarget.h"
#include "XlsxExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>

#include <memory>

namespace {
// Reports longer than this are written to a PDF file, or only this much is previewed.
constexpr int kPreviewPages = 300;
} // namespace

QStringList QueryCommands::Listed::allHeaders() const {
    QStringList all = headers;
    if (measures) { // after the remark, as the list shows them
        const QStringList names = Report::measureHeaders();
        for (qsizetype i = 0; i < names.size(); ++i)
            all.insert(JournalModel::ColQuantity + i, names[i]);
    }
    return all;
}

QString QueryCommands::Listed::range() const {
    return QStringLiteral("%1 至 %2")
        .arg(from.toString(QStringLiteral("yyyy-MM-dd")),
             to.toString(QStringLiteral("yyyy-MM-dd")));
}

QueryCommands::QueryCommands(QWidget* window, DataSession& session)
    : m_window(window), m_session(session) {}

namespace {
// Where the last export or print of this run went: the next one starts there.
QString& lastFolder() {
    static QString folder;
    return folder;
}
} // namespace

QString QueryCommands::chooseTarget(const Listed& listed, const QString& title, const QString& what,
                                    const QString& suffix, const QString& filter) {
    const QString name = QStringLiteral("收支查询_%1_%2.%3")
                             .arg(listed.from.toString(QStringLiteral("yyyy-MM-dd")),
                                  listed.to.toString(QStringLiteral("yyyy-MM-dd")), suffix);
    // The user's documents at first, then where the last one went.
    const QString folder = !QFileInfo(lastFolder()).isDir()
                               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : lastFolder();
    const QString path = chooseSaveFile(m_window, title, QDir(folder).filePath(name), filter);
    if (path.isEmpty())
        return path;
    // The chooser has asked whether to replace the file, but no answer may turn the books
    // or one of their copies into a spreadsheet or a PDF.
    if (const Status s = refuseOwnFile(m_session, path, what); !s) {
        Msg::warn(m_window, QStringLiteral("%1失败：%2").arg(what, s.error()));
        return QString();
    }
    lastFolder() = QFileInfo(path).absolutePath();
    return path;
}

void QueryCommands::exportList(const Listed& listed) {
    const QString path = chooseTarget(listed, QStringLiteral("导出查询结果"),
                                      QStringLiteral("导出"), QStringLiteral("csv"),
                                      QStringLiteral("CSV 文件 (*.csv);;Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return;
    const JournalRows rows = listed.rows;
    LongWork work(m_window, QStringLiteral("正在导出…"), rows.size());
    const std::vector<qint64> balances =
        listed.balances ? runningBalances(rows) : std::vector<qint64>();
    // A name ending in .xlsx gets a workbook: the list, the totals by item and by month.
    const bool excel = path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    const Result<bool> written = excel
                                     ? XlsxExport::write({&rows, listed.allHeaders(), balances,
                                                          listed.measures, listed.from, listed.to},
                                                         path, work.progress())
                                     : Report::writeCsv(rows, listed.allHeaders(), path,
                                                        work.progress(), balances, listed.measures);
    tellWritten(QStringLiteral("导出"), written,
                QStringLiteral("已导出 %1 条记录：%2").arg(rows.size()).arg(path));
}

void QueryCommands::tellWritten(const QString& what, const Result<bool>& written,
                                const QString& done) {
    // One value carries three outcomes: an error, false for a cancelled run, true for a written
    // file. The error is tested first, since `*written` has a value only without one.
    if (!written)
        Msg::warn(m_window, QStringLiteral("%1失败：%2").arg(what, written.error()));
    else if (!*written)
        Msg::show(m_window, QStringLiteral("%1已取消，没有写入文件。").arg(what), Msg::kTitleInfo,
                  Msg::Icon::Information);
    else
        Msg::show(m_window, done, Msg::kTitleInfo, Msg::Icon::Information);
}

void QueryCommands::printList(const Listed& listed) {
    QueryReport report(listed.rows, listed.allHeaders(), listed.range(), listed.kind);
    report.setMeasures(listed.measures);
    if (listed.balances)
        report.setBalances(runningBalances(listed.rows));
    report.setSearch(listed.search);
    // The printer keeps the pages a preview painted until it goes.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setDocName(QStringLiteral("收支查询"));
    // A preview keeps every page in memory: tens of thousands of pages would take more than
    // the machine has. Such a report goes straight into a PDF file, page by page, or only
    // its first pages are previewed.
    const int pages = report.pageCount(printer.get());
    int limit = 0;
    if (pages > kPreviewPages) {
        if (Msg::ask(m_window,
                     QStringLiteral("这份报表共有 %1 页，预览这么多页要占用很多内存和时间。\n"
                                    "是否直接把它写成 PDF 文件（之后可以打印它）？\n"
                                    "选“否”则只预览前 %2 页。")
                         .arg(pages)
                         .arg(kPreviewPages),
                     Msg::kTitleInfo)) {
            writePdf(listed, report, pages);
            return;
        }
        limit = kPreviewPages;
    }
    {
        QPrintPreviewDialog preview(printer.get(), m_window);
        preview.setObjectName(QStringLiteral("PrintPreview"));
        prepareForKeyboard(&preview);
        preview.setWindowTitle(
            limit
                ? QStringLiteral("打印预览 - 收支查询（前 %1 页，共 %2 页）").arg(limit).arg(pages)
                : QStringLiteral("打印预览 - 收支查询"));
        QObject::connect(
            &preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* device) {
                // Into a file: never one of the books', and in its place only when whole.
                PrintFile file(&preview, m_session, device);
                if (file.refused())
                    return;
                LongWork work(&preview, QStringLiteral("正在排版…"), listed.rows.size());
                if (!report.paint(device, work.progress(), limit))
                    Msg::show(&preview, QStringLiteral("排版已取消，预览只有前面几页。"),
                              Msg::kTitleInfo, Msg::Icon::Information);
                file.finish();
            });
        preview.exec();
    }
    printer.reset();
    giveBackFreedMemory();
}

// `pages` is the caller's count and serves only the closing message; the report breaks its pages
// again for the PDF device.
void QueryCommands::writePdf(const Listed& listed, const QueryReport& report, int pages) {
    const QString path =
        chooseTarget(listed, QStringLiteral("写成 PDF 文件"), QStringLiteral("写 PDF"),
                     QStringLiteral("pdf"), QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    LongWork work(m_window, QStringLiteral("正在写 PDF…"), listed.rows.size());
    tellWritten(QStringLiteral("写 PDF "),
                report.writePdf(path, QStringLiteral("收支查询"), work.progress()),
                QStringLiteral("已写入 %1 页：%2").arg(pages).arg(path));
}

void QueryCommands::itemTotals(const Listed& listed) {
    const JournalRows rows = listed.rows;
    const QList<Report::ItemTotal> totals = Report::totalsByItem(rows, listed.measures);
    QString caption = QStringLiteral("%1  %2").arg(listed.range(), listed.kind);
    if (!listed.search.isEmpty())
        caption += QStringLiteral("  查找：%1").arg(listed.search);
    FrmItems items(totals, rows.size(), rows.kindTotals(), listed.sums, caption, m_window,
                   listed.measures);
    items.guardPrintsWith(m_session);
    QObject::connect(&items, &FrmItems::exportWanted, &items, [&] {
        const QString path =
            chooseTarget(listed, QStringLiteral("导出按物品汇总"), QStringLiteral("导出"),
                         QStringLiteral("csv"), QStringLiteral("CSV 文件 (*.csv)"));
        if (path.isEmpty())
            return;
        tellWritten(
            QStringLiteral("导出"),
            Report::writeItemCsv(totals, rows.size(), rows.kindTotals(), path, listed.measures),
            QStringLiteral("已导出 %1 个物品：%2").arg(totals.size()).arg(path));
    });
    items.exec();
}

void QueryCommands::chartList(const Listed& listed) {
    // The rows may begin later or end earlier than the range that was asked for, so the range is
    // passed along with them.
    FrmChart chart(Report::monthly(listed.rows, listed.from, listed.to),
                   QStringLiteral("%1  %2").arg(listed.range(), listed.kind), m_window);
    chart.exec();
}
