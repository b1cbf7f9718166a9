#pragma once

#include "KindTotals.h"

#include <QString>

#include <optional>

class Db;

// What a copy of the data file holds, as a restore tells it before it replaces anything:
// how many entries, their exact sums, the newest entry's time and whether the logon asks
// for a password.
struct CopySummary {
    qint64 entries = 0;
    KindTotals totals;
    // The sum of every amount, as the main window's total counts it; none when it does not
    // fit in a total.
    std::optional<qint64> totalCents = 0;
    QString newest;           // the newest entry's time stamp as stored; empty when there is none
    bool passwordRow = false; // the password row holds a password (not the "none set" mark)

    // Reads it from an open file; an engine failure throws.
    static CopySummary read(Db& db);
    // Whether the file's first password row holds a password (anything but the "none set"
    // mark; a Null too), as the logon judges it. An engine failure throws.
    static bool passwordRowIn(Db& db);
    // Only the count of entries and the newest one's time, which the indexes give at once.
    static CopySummary count(Db& db);
    // The same entries and sums: what a verified copy must show against its source.
    bool sameFigures(const CopySummary& other) const;
};
