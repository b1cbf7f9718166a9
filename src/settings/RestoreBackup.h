#pragma once

#include "Result.h"

#include <QString>

class FileOperations;
class QWidget;

// Restores the data file from the backup at `source`, as the settings window and the logon
// window do: on a worker behind the busy box, asking from there for the backup's password
// when no key the program knows opens it, and asking before anything is replaced whether
// to go on, with what the restore changes. The error says why not.
Status restoreFromBackup(QWidget* window, FileOperations& files, const QString& source);
