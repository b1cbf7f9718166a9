#pragma once

#include "EntryKind.h"

#include <QString>

// One row of the journal, as the windows hand it to the store.
struct JournalEntry {
    qint64 id = 0;
    QString time; // yyyy-MM-dd HH:mm:ss
    QString kind; // as stored; kindFromText() tells which kind it is
    QString item;
    QString amount; // as stored: "12.50"
    QString remark;
    // The quantity, its unit and the unit price, as stored (Measure); all empty for an entry
    // of the amount alone.
    QString quantity = {};
    QString unit = {};
    QString price = {};
    // Its counterparty, "1" when it is on credit (unpaid when made), and the payments
    // against it as stored (Credit); all empty for an entry paid at once.
    QString party = {};
    QString credit = {};
    QString paid = {};

    bool operator==(const JournalEntry&) const = default;
};
