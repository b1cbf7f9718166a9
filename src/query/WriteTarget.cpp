/*
 * Keeps the query's output off the books' own files and lets a print into a file take its target's
 * place only once something has been painted. The PrintFile constructor checks the target and
 * points the printer at a temporary file; finish() puts that file in place, and the destructor
 * discards it if finish() never ran. A non-empty m_temp marks a redirect still to be undone.
 */
#include "WriteTarget.h"

#include "ExportFile.h"
#include "Msg.h"
#include "OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#include <utility>

Status refuseOwnFile(DataSession& session, const QString& target, const QString& what) {
    const Result<OwnFiles> own = OwnFiles::forSession(session);
    if (!own)
        return Error{own.error()}; // where the copies are is not known: nothing is written
    return own->refuse(target, what);
}

namespace {
// Whether a print into a file aims at one of the books' own files: then the user is told.
bool refusesPrintFile(QWidget* window, DataSession& session, const QPrinter* printer) {
    // Without an output file name the print does not go into a file, so there is no target to
    // check.
    const QString file = printer->outputFileName();
    if (file.isEmpty())
        return false;
    const Status s = refuseOwnFile(session, file, QStringLiteral("打印"));
    if (!s)
        Msg::warn(window, QStringLiteral("打印失败：%1").arg(s.error()));
    return !s;
}
} // namespace

PrintFile::PrintFile(QWidget* window, DataSession& session, QPrinter* printer)
    : m_window(window), m_printer(printer), m_target(printer->outputFileName()) {
    if (m_target.isEmpty())
        return;
    m_refused = refusesPrintFile(window, session, printer);
    if (m_refused)
        return;
    // A name of its own, made new and private; the printer writes it.
    QTemporaryFile temp(ExportFile::tempTemplate(QStringLiteral("pdf")));
    // The file must outlive this local object: the printer writes it after the constructor has
    // returned.
    temp.setAutoRemove(false);
    if (!temp.open()) {
        Msg::warn(window, QStringLiteral("打印失败：无法写入 %1（%2）")
                              .arg(QDir::toNativeSeparators(m_target), temp.errorString()));
        m_refused = true;
        return;
    }
    m_temp = temp.fileName();
    printer->setOutputFileName(m_temp);
}

PrintFile::~PrintFile() {
    if (!m_temp.isEmpty()) {
        QFile::remove(m_temp);
        m_printer->setOutputFileName(m_target);
    }
}

void PrintFile::finish() {
    if (m_temp.isEmpty())
        return;
    m_printer->setOutputFileName(m_target);
    // With m_temp emptied, a second finish() and the destructor do nothing.
    const QString temp = std::exchange(m_temp, QString());
    // Zero bytes count as no page painted, and the target is then left alone.
    const bool painted = QFileInfo(temp).size() > 0;
    const Status placed = painted ? ExportFile::placeWhole(temp, m_target)
                                  : Status(Error{QStringLiteral("没有画出任何一页")});
    QFile::remove(temp);
    if (!placed)
        Msg::warn(m_window, QStringLiteral("打印失败：无法写入 %1（%2），原来的文件没有改动。")
                                .arg(QDir::toNativeSeparators(m_target), placed.error()));
}
