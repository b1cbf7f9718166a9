/*
 * Finds a system-information program and starts it, trying two registry entries first and then the
 * known program names on the search path. The search takes its registry, folders and starter from
 * the caller; StartSysInfo() fills them in for this machine and shows a message when the result is
 * false. The first program found decides: if it does not start, no later one is tried.
 */
#include "SysInfo.h"

#include "Msg.h"
#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool GetKeyValue(const Registry& registry, const QString& keyRoot, const QString& keyName,
                 const QString& subKeyRef, QString& keyVal) {
    const std::optional<QString> v = registry.value(keyRoot, keyName, subKeyRef);
    keyVal = v.value_or(QString());
    return v.has_value();
}

QStringList knownSysInfoPrograms() {
    return {QStringLiteral("kinfocenter"), QStringLiteral("gnome-system-monitor"),
            QStringLiteral("hardinfo"), QStringLiteral("hardinfo2"),
            QStringLiteral("xfce4-taskmanager")};
}

bool startSysInfoFrom(const SysInfoSources& s) {
    const QString root = QStringLiteral("HKEY_LOCAL_MACHINE");
    QString value;
    // This entry is started as it stands, while the next one names only the folder.
    if (GetKeyValue(s.registry, root, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), value))
        return s.start(value);
    if (GetKeyValue(s.registry, root, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                    QStringLiteral("MSINFO"), value)) {
        const QString program = QDir(value).filePath(QStringLiteral("MSINFO32.EXE"));
        // A folder without the program in it falls through to the search by name.
        if (QFileInfo(program).isFile())
            return s.start(program);
    }
    // Without the registry, the first known tool found on the path.
    for (const QString& name : knownSysInfoPrograms()) {
        const QString program = QStandardPaths::findExecutable(name, s.path);
        if (!program.isEmpty())
            return s.start(program);
    }
    return false;
}

void StartSysInfo(QWidget* parent) {
    NativeRegistry registry;
    const QStringList path =
        QString::fromLocal8Bit(qgetenv("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // Detached, so the tool goes on running after this program ends.
    const SysInfoSources sources{registry, path, [](const QString& program) {
                                     return QProcess::startDetached(program, {});
                                 }};
    if (!startSysInfoFrom(sources))
        Msg::show(parent, QStringLiteral("此时系统信息不可用"), Msg::kAppTitle, Msg::Icon::None);
}
