#pragma once

#include "JournalEntry.h"
#include "KindTotals.h"
#include "PodBuffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// The whole journal as the main list shows it, kept compact: all texts in one UTF-8 block,
// per entry its id, its kind and amount in cents as read, and where its five texts lie. Rows are
// the entries in list order; an entry changed in place gets its new texts at the end of the block,
// and a deleted one is only marked as gone, so neither moves the other entries' data.
class Journal {
public:
    enum Field { Time, Kind, Item, Amount, Remark, FieldCount };
    // An entry's quantity, unit and unit price, and its counterparty, whether it is on
    // credit ("1") and the payments against it, which few entries have: kept apart, by id.
    enum ExtraField { Quantity, Unit, Price, Party, Credit, Paid, ExtraCount };
    static constexpr int MeasureCount = 3; // the first three

    qsizetype size() const { return qsizetype(m_ids.size() - m_goneLiveBefore.size()); }
    qint64 id(qsizetype row) const { return m_ids[slot(row)]; }
    QByteArrayView utf8(qsizetype row, int field) const { return utf8At(slot(row), field); }
    QString text(qsizetype row, int field) const { return QString::fromUtf8(utf8(row, field)); }
    JournalEntry entry(qsizetype row) const;
    // Which of the two kinds the row's kind text names.
    KindCode kindCode(qsizetype row) const { return m_kinds[slot(row)]; }
    // The row's amount in cents; an amount that is no number counts as 0.
    qint64 cents(qsizetype row) const { return centsAt(slot(row)); }
    // Whether the row's amount is a number (files of earlier versions may hold any text).
    bool amountIsNumber(qsizetype row) const;
    // The row of the entry with this id, or -1.
    qsizetype rowOf(qint64 id) const;
    // One of the row's extra values as stored; empty when it has none.
    QByteArrayView measure(qsizetype row, int field) const { return measureOf(id(row), field); }
    QByteArrayView measureOf(qint64 id, int field) const;
    QByteArrayView measureAt(size_t place, int field) const {
        return measureOf(m_ids[place], field);
    }
    // Whether any entry has one of them.
    bool hasMeasures() const { return !m_measured.empty(); }
    // Calls f(id, fields) for each entry that has extra values, in the order of ids: a
    // pass over the few, not over every row. An entry deleted since may still be among
    // them; rowOf() tells.
    template <class F> void forEachMeasured(F&& f) const {
        for (const Measured& m : m_measured)
            f(m.id, [&](int field) { return textAt(m.fields[field]); });
    }
    // Gives the entry of this id its extra values (all empty: none); false (and nothing
    // changed) when they do not fit.
    bool setMeasure(qint64 id, const QByteArrayView (&fields)[ExtraCount]);

    // For a pass over every row: calls f(row, place) for each row in order, at a constant
    // cost per row however many entries were deleted, until f returns false. The readers
    // below take the place and spare the search for it.
    template <class F> void forEachRow(F&& f) const {
        size_t gone = 0;
        qsizetype row = 0;
        for (size_t place = 0; place < m_ids.size(); ++place) {
            if (gone < m_goneLiveBefore.size() && place == m_goneLiveBefore[gone] + gone) {
                ++gone;
                continue;
            }
            if (!f(row++, place))
                return;
        }
    }
    KindCode kindCodeAt(size_t place) const { return m_kinds[place]; }
    QByteArrayView utf8At(size_t place, int field) const;
    qint64 centsAt(size_t place) const;

    // False when the texts no longer fit the 4 GiB block; nothing is added then.
    bool fits(qsizetype addedBytes) const;
    bool append(qint64 id, const QByteArrayView (&fields)[FieldCount]);
    bool append(const JournalEntry& e);
    // Gives the row the entry's texts; false (and nothing changed) when they do not fit.
    bool replace(qsizetype row, const JournalEntry& e);
    void remove(qsizetype row);
    // Puts an entry back among the others in the order of ids, where a deleted entry of
    // that id still keeps its place, else in a new one. Returns its row, or -1 (and
    // nothing changed) when its texts do not fit.
    qsizetype insert(const JournalEntry& e);
    // Whether an entry of this id is listed, in a journal in the order of ids.
    bool listsInOrder(qint64 id) const;
    // The row an entry of this id would take among the others.
    qsizetype insertRow(qint64 id) const;

    // The exact total of all amounts in cents, kept as rows come, change and go; 0 when
    // the total is out of range.
    qint64 totalCents() const { return m_totalOverflowed ? 0 : m_totalCents; }
    // The amounts add up (or once added up) beyond what a total can hold; every row is
    // still there. Only reading the journal anew counts again.
    bool totalOverflowed() const { return m_totalOverflowed; }
    // The totals bought and sold, kept the same way.
    const KindTotals& kindTotals() const { return m_kindTotals; }

    // Time stamps no entry lies before or after (they may be wider after changes); a query
    // whose range holds both takes every row without looking at each.
    QByteArrayView earliestTime() const { return textAt(m_earliest); }
    QByteArrayView latestTime() const { return textAt(m_latest); }

    // Hands back the spare room that growing left behind.
    void squeeze();
    qsizetype memoryBytes() const;
    void clear();
    // Room for about this many rows, to spare the growing on a large load; squeeze()
    // once it is done.
    void reserve(qsizetype rows);

private:
    // Rows are the entries still there, in the order they came. A deleted entry keeps its
    // place among the entries and goes into a short ascending list of the gone ones, each
    // known by how many entries still there come before it. A row's place is the row plus
    // the number of gone entries with at most that many before them.
    size_t slot(qsizetype row) const {
        if (m_goneLiveBefore.size() == 0)
            return size_t(row);
        const quint32* first = m_goneLiveBefore.data();
        const quint32* last = first + m_goneLiveBefore.size();
        return size_t(row) + size_t(std::upper_bound(first, last, quint32(row)) - first);
    }
    void place(size_t slot, const QByteArrayView (&fields)[FieldCount]);
    // Where an entry of this id goes (`at`, its place), how many gone entries lie before
    // that place, and the row it takes.
    qsizetype placeFor(qint64 id, size_t& at, size_t& goneBefore) const;
    // Whether the entry at place `at`, with that many gone ones before it, is gone.
    bool isGone(size_t at, size_t goneBefore) const;
    // Where a text lies in the block; it stays there until the journal is cleared.
    struct Span {
        quint32 begin = 0, end = 0;
    };
    QByteArrayView textAt(Span t) const {
        return QByteArrayView(m_text.data() + t.begin, qsizetype(t.end - t.begin));
    }
    void mapAhead(bool on);
    // Takes in the time stamp of the entry in this slot.
    void widenTimes(size_t slot);
    void count(qsizetype row, bool add);
    void count(KindCode kind, QByteArrayView amount, bool add);
    void count(KindCode kind, std::optional<qint64> cents, bool add);

    PodBuffer<qint64> m_ids;             // per entry
    PodBuffer<KindCode> m_kinds;         // per entry: its kind text, as a code
    PodBuffer<qint64> m_cents;           // per entry: its amount in cents, 0 for no number
    PodBuffer<quint32> m_starts;         // per entry: where its first text begins
    PodBuffer<quint32> m_ends;           // FieldCount per entry: where each text ends
    PodBuffer<quint32> m_goneLiveBefore; // per deleted entry: the rows before it, ascending
    PodBuffer<char> m_text;
    // The entries that have a quantity, unit or price, in the order of their ids.
    struct Measured {
        qint64 id;
        Span fields[ExtraCount];
    };
    std::vector<Measured> m_measured;
    Span m_earliest, m_latest;
    bool m_haveTimes = false;
    qint64 m_totalCents = 0;
    bool m_totalOverflowed = false;
    KindTotals m_kindTotals;
};
