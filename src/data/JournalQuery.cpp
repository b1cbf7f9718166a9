/*
 * Picks journal rows by date range, kind and text, and works out totals, running balances and time
 * order for the picked rows. A selection holds a pointer to its journal and row numbers in it, so
 * the journal must outlive it and rows must not shift meanwhile. Both select functions walk the
 * journal once with forEachRow() and feed a builder, except that a query which takes everything
 * copies the journal's own totals.
 */
#include "JournalQuery.h"

#include "Money.h"

#include <algorithm>
#include <numeric>

// Adds picked rows one by one, with their totals.
class JournalSelectionBuilder {
public:
    explicit JournalSelectionBuilder(const Journal& journal) { m_s.m_journal = &journal; }
    void add(qsizetype row, size_t place) {
        const Journal& j = *m_s.m_journal;
        m_s.m_rows.push_back(quint32(row));
        // Read from the text and not taken from the stored cents, because only the text tells a
        // zero amount from one that is no number.
        const std::optional<qint64> read = Money::readStored(j.utf8At(place, Journal::Amount));
        const qint64 cents = read.value_or(0);
        m_overflow = m_overflow || !Money::addChecked(m_total, cents);
        m_s.m_kindTotals.count(j.kindCodeAt(place), cents);
        if (!read)
            m_s.m_kindTotals.countNotNumber();
    }
    // Moves the selection out, so the builder is spent after this call.
    JournalSelection done() {
        m_s.m_totalOverflowed = m_overflow;
        m_s.m_totalCents = m_overflow ? 0 : m_total;
        m_s.m_rows.squeeze();
        return std::move(m_s);
    }

private:
    JournalSelection m_s;
    qint64 m_total = 0;
    bool m_overflow = false;
};

namespace {
// An empty filter matches every entry. Initials are tried on the item name only, and hasMeasures()
// spares the search by id for each row when no entry has extra values.
bool matches(const Journal& journal, size_t place, const TextFilter& filter) {
    const QByteArrayView item = journal.utf8At(place, Journal::Item);
    return filter.isEmpty() || filter.foundIn(item) ||
           filter.foundIn(journal.utf8At(place, Journal::Remark)) || filter.initialsIn(item) ||
           // The counterparty too, of a journal that names any.
           (journal.hasMeasures() && filter.foundIn(journal.measureAt(place, Journal::Party)));
}
} // namespace

JournalSelection selectRange(const Journal& journal, const QDate& from, const QDate& to,
                             std::optional<EntryKind> kind, const TextFilter& filter) {
    // Time stamps compare as bytes, as the engine compares them.
    const QByteArray lo = from.toString(QStringLiteral("yyyy-MM-dd")).toUtf8() + " 00:00:00";
    const QByteArray hi = to.toString(QStringLiteral("yyyy-MM-dd")).toUtf8() + " 00:00:00";
    // Other is only a filler for no kind; the loop tests kind before it looks at wanted.
    const KindCode wanted = !kind                     ? KindCode::Other
                            : *kind == EntryKind::Buy ? KindCode::Buy
                                                      : KindCode::Sell;
    // The journal's time range may be wider than its rows, never narrower. At worst this is false
    // without need and each row is checked. An empty journal has no stamps to compare, hence the
    // size test.
    const bool everyTime = journal.size() > 0 && QByteArrayView(lo) <= journal.earliestTime() &&
                           journal.latestTime() <= QByteArrayView(hi);
    // No row numbers are listed here; m_all stands for every row.
    if (everyTime && !kind && filter.isEmpty()) {
        JournalSelection s;
        s.m_journal = &journal;
        s.m_all = true;
        s.m_totalCents = journal.totalCents();
        s.m_totalOverflowed = journal.totalOverflowed();
        s.m_kindTotals = journal.kindTotals();
        return s;
    }
    JournalSelectionBuilder picked(journal);
    journal.forEachRow([&](qsizetype row, size_t place) {
        const KindCode rowKind = journal.kindCodeAt(place);
        // Comparing two codes is cheap, so it goes before the tests that read texts.
        if (kind && rowKind != wanted)
            return true;
        if (!everyTime) {
            const QByteArrayView t = journal.utf8At(place, Journal::Time);
            if (t < QByteArrayView(lo) || QByteArrayView(hi) < t)
                return true;
        }
        if (matches(journal, place, filter))
            picked.add(row, place);
        return true;
    });
    return picked.done();
}

// Narrows rows already picked. They must be in ascending order: for 2, 5, 7 the pass skips 0 and
// 1, takes 2 and then waits for 5. A row listed after a higher one would be passed by and never
// met.
JournalSelection selectMatching(const JournalRows& rows, const TextFilter& filter) {
    const Journal& journal = rows.journal();
    JournalSelectionBuilder picked(journal);
    // The places of the listed rows: one pass over the journal, in step with the rows.
    qsizetype next = 0;
    const qsizetype count = rows.size();
    journal.forEachRow([&](qsizetype row, size_t place) {
        if (next >= count)
            return false;
        if (rows.row(next) != row)
            return true;
        ++next;
        if (matches(journal, place, filter))
            picked.add(row, place);
        return true;
    });
    return picked.done();
}

// Gives the balance after each row, that row included, in the order listed. Rows are looked up by
// number and not in a pass, so any order works. One overflow on the way returns an empty list
// instead of a partly filled one.
std::vector<qint64> runningBalances(const JournalRows& rows) {
    const Journal& journal = rows.journal();
    std::vector<qint64> balances(static_cast<size_t>(rows.size()));
    KindTotals sum;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype row = rows.row(i);
        sum.count(journal.kindCode(row), journal.cents(row));
        if (sum.overflowed())
            return {};
        balances[size_t(i)] = sum.balanceCents();
    }
    return balances;
}

void JournalSelection::sortByTime() {
    if (!m_journal)
        return;
    const Journal& journal = *m_journal;
    // The row numbers are copied out first, as a selection of everything has no list of its own to
    // sort.
    std::vector<quint32> order(static_cast<size_t>(size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(row(qsizetype(i)));
    const auto earlier = [&](quint32 a, quint32 b) {
        return journal.utf8(a, Journal::Time) < journal.utf8(b, Journal::Time);
    };
    // Entries are mostly made in time order: sorted only when they are not.
    if (std::is_sorted(order.begin(), order.end(), earlier))
        return;
    // Stable, so entries with the same time stamp keep the order they were listed in.
    std::stable_sort(order.begin(), order.end(), earlier);
    m_rows.clear();
    m_rows.append(order.data(), order.size());
    // The order now lives in m_rows, so the selection no longer stands for the journal's own
    // order. The totals stay right, since the rows are the same.
    m_all = false;
}
