#pragma once

#include "JournalEntry.h"
#include "PodBuffer.h"

#include <QByteArrayView>
#include <QString>

// The whole journal as the main list shows it, kept compact: all texts of all rows in one
// UTF-8 block, five end offsets and the entry's id per row. A million entries take about
// as much memory as the data file holds on disk.
class Journal {
public:
    enum Field { Time, Kind, Item, Amount, Remark, FieldCount };

    qsizetype size() const { return qsizetype(m_ids.size()); }
    qint64 id(qsizetype row) const { return m_ids[size_t(row)]; }
    QByteArrayView utf8(qsizetype row, int field) const;
    QString text(qsizetype row, int field) const { return QString::fromUtf8(utf8(row, field)); }
    JournalEntry entry(qsizetype row) const;

    // False when the texts no longer fit the 4 GiB block; nothing is added then.
    bool fits(qsizetype addedBytes) const;
    bool append(qint64 id, const QByteArrayView (&fields)[FieldCount]);
    bool append(const JournalEntry& e);

    // The exact total of all amounts in cents; an amount that is no number counts as 0.
    // 0 when the total is out of range.
    qint64 totalCents() const { return m_totalCents; }
    void setTotalCents(qint64 cents) {
        m_totalCents = cents;
        m_totalOverflowed = false;
    }
    // The amounts add up beyond what a total can hold; every row is still there.
    bool totalOverflowed() const { return m_totalOverflowed; }
    void setTotalOverflowed() {
        m_totalCents = 0;
        m_totalOverflowed = true;
    }

    // Hands back the spare room that growing left behind.
    void squeeze();
    qsizetype memoryBytes() const;
    void clear();
    // Room for about this many rows, to spare the growing on a large load.
    void reserve(qsizetype rows);

private:
    PodBuffer<qint64> m_ids;
    PodBuffer<quint32> m_ends; // FieldCount per row
    PodBuffer<char> m_text;
    qint64 m_totalCents = 0;
    bool m_totalOverflowed = false;
};
