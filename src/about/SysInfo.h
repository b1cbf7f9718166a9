#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class Registry;

// Reads one registry value into keyVal; false (and keyVal empty) when it is not there.
bool GetKeyValue(const Registry& registry, const QString& keyRoot, const QString& keyName,
                 const QString& subKeyRef, QString& keyVal);

// Where to look for the system-information tool and how to start it.
struct SysInfoSources {
    const Registry& registry;
    // Folders searched for a known system-information program where there is no registry.
    QStringList path;
    // Starts a program directly (no shell); false when it could not be started.
    std::function<bool(const QString& program)> start;
};

// The programs tried on systems without the registry entries, in this order.
QStringList knownSysInfoPrograms();

// Starts the system-information tool; false when none is there or it would not start.
bool startSysInfoFrom(const SysInfoSources& sources);

// The same on this machine; tells the user when the tool is not available.
void StartSysInfo(QWidget* parent);
