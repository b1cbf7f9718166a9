#include "WriteTarget.h"

#include "Msg.h"
#include "OwnFiles.h"

#include <QPrinter>

Status refuseOwnFile(DataSession& session, const QString& target, const QString& what) {
    const Result<OwnFiles> own = OwnFiles::forSession(session);
    if (!own)
        return Error{own.error()}; // where the copies are is not known: nothing is written
    return own->refuse(target, what);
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
