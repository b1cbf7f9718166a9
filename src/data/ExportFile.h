#pragma once

#include "Result.h"

#include <QDateTime>
#include <QString>

// A file for the user (a workbook, a print into a file) that a writer of its own makes
// under a name of its own: made in the system's temporary folder, never beside the user's
// files, and put whole in the place of its target. What a writer killed midway leaves there
// goes at the next start.
namespace ExportFile {

// The template of such a file's name, with `suffix` ("xlsx", "pdf").
QString tempTemplate(const QString& suffix);

// Puts a copy of `written` in the place of `target` whole, through a file beside it,
// readable by the owner alone; the file at `target` stays as it was when that fails.
Status placeWhole(const QString& written, const QString& target);

// Removes what a writer killed midway left in the system's temporary folder, once it is
// older than any export in progress could be: another run of the program may be exporting.
void removeLeftovers(const QDateTime& now);

} // namespace ExportFile
