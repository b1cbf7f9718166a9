#include "WriteTarget.h"

#include "Msg.h"
#include "OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryFile>

#include <cstdio>
#include <utility>

Status refuseOwnFile(DataSession& session, const QString& target, const QString& what) {
    const Result<OwnFiles> own = OwnFiles::forSession(session);
    if (!own)
        return Error{own.error()}; // where the copies are is not known: nothing is written
    return own->refuse(target, what);
}

PrintFile::PrintFile(QWidget* window, DataSession& session, QPrinter* printer)
    : m_window(window), m_printer(printer), m_target(printer->outputFileName()) {
    if (m_target.isEmpty())
        return;
    m_refused = refusesPrintFile(window, session, printer);
    if (m_refused)
        return;
    // A name of its own beside the target, made new and private; the printer writes it.
    QTemporaryFile temp(m_target + QStringLiteral(".print-XXXXXX"));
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
    const QString temp = std::exchange(m_temp, QString());
    QFile written(temp);
    const bool whole = written.size() > 0 &&
                       written.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // rename() puts it in the place of the file there in one step.
    if (!whole || ::rename(QFile::encodeName(temp).constData(),
                           QFile::encodeName(m_target).constData()) != 0) {
        QFile::remove(temp);
        Msg::warn(m_window, QStringLiteral("打印失败：无法写入 %1，原来的文件没有改动。")
                                .arg(QDir::toNativeSeparators(m_target)));
    }
}

bool refusesPrintFile(QWidget* window, DataSession& session, const QPrinter* printer) {
    const QString file = printer->outputFileName();
    if (file.isEmpty())
        return false;
    const Status s = refuseOwnFile(session, file, QStringLiteral("打印"));
    if (!s)
        Msg::warn(window, QStringLiteral("打印失败：%1").arg(s.error()));
    return !s;
}
