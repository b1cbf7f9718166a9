#pragma once

#include <QString>

// The two kinds of entry, as stored in Plx and shown in the lists.
inline const QString kBuy = QStringLiteral("买入");
inline const QString kSell = QStringLiteral("卖出");

// One row of the journal, as the windows hand it to the store.
struct JournalEntry {
    qint64 id = 0;
    QString time; // yyyy-MM-dd HH:mm:ss
    QString kind;
    QString item;
    QString amount; // as stored: "12.50"
    QString remark;
};
