#include "Journal.h"

#include <limits>

QByteArrayView Journal::utf8(qsizetype row, int field) const {
    const size_t i = size_t(row) * FieldCount + size_t(field);
    const quint32 begin = i == 0 ? 0 : m_ends[i - 1];
    return QByteArrayView(m_text.data() + begin, qsizetype(m_ends[i] - begin));
}

JournalEntry Journal::entry(qsizetype row) const {
    return {id(row),         text(row, Time),   text(row, Kind),
            text(row, Item), text(row, Amount), text(row, Remark)};
}

bool Journal::fits(qsizetype addedBytes) const {
    return m_text.size() + size_t(addedBytes) <= std::numeric_limits<quint32>::max();
}

bool Journal::append(qint64 id, const QByteArrayView (&fields)[FieldCount]) {
    qsizetype added = 0;
    for (const auto& f : fields)
        added += f.size();
    if (!fits(added))
        return false;
    m_ids.push_back(id);
    for (const auto& f : fields) {
        m_text.append(f.data(), size_t(f.size()));
        m_ends.push_back(quint32(m_text.size()));
    }
    return true;
}

bool Journal::append(const JournalEntry& e) {
    const QByteArray t = e.time.toUtf8(), k = e.kind.toUtf8(), i = e.item.toUtf8(),
                     a = e.amount.toUtf8(), r = e.remark.toUtf8();
    const QByteArrayView fields[FieldCount] = {t, k, i, a, r};
    return append(e.id, fields);
}

void Journal::squeeze() {
    m_ids.squeeze();
    m_ends.squeeze();
    m_text.squeeze();
}

qsizetype Journal::memoryBytes() const {
    return qsizetype(m_ids.capacity() * sizeof(qint64) + m_ends.capacity() * sizeof(quint32) +
                     m_text.capacity());
}

void Journal::clear() {
    m_ids.clear();
    m_ends.clear();
    m_text.clear();
    m_totalCents = 0;
    m_totalOverflowed = false;
}

void Journal::reserve(qsizetype rows) {
    m_ids.reserve(size_t(rows));
    m_ends.reserve(size_t(rows) * FieldCount);
    m_text.reserve(size_t(rows) * 48); // a typical entry's texts; squeeze() trims the rest
}
