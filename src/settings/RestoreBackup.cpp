#include "RestoreBackup.h"

#include "BusyWork.h"
#include "FileOperations.h"
#include "Msg.h"

Status restoreFromBackup(QWidget* window, FileOperations& files, const QString& source) {
    // Asked from the worker when no known key opens the backup; the box opens here.
    const auto askPassword = [window] {
        return BusyWork::askFromWorker([window] {
            return Msg::askPassword(window, QStringLiteral("请输入备份文件的密码："),
                                    Msg::kTitleInfo);
        });
    };
    // Nothing is replaced before the user has heard what changes: 否 keeps the data.
    const auto confirm = [window](const FileOperations::Preview& preview) {
        return BusyWork::askFromWorker([&] {
            return Msg::ask(window, preview.question(), Msg::kTitleInfo, Msg::Default::No);
        });
    };
    // A large backup takes a while to copy; the box lets the user give it up.
    return BusyWork::runCancellable(
        window, QStringLiteral("正在恢复数据，请稍候……"), [&](const std::atomic<bool>& cancel) {
            return files.restoreFrom(source, askPassword, &cancel, confirm);
        });
}
