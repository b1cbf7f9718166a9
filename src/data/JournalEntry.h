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

    bool operator==(const JournalEntry&) const = default;
};
