#include "JournalQuery.h"

#include "Money.h"

JournalSelection selectRange(const Journal& journal, const QDate& from, const QDate& to,
                             std::optional<EntryKind> kind) {
    JournalSelection s;
    s.m_journal = &journal;
    // Time stamps compare as bytes, as the engine compares them.
    const QByteArray lo = from.toString(QStringLiteral("yyyy-MM-dd")).toUtf8() + " 00:00:00";
    const QByteArray hi = to.toString(QStringLiteral("yyyy-MM-dd")).toUtf8() + " 00:00:00";
    const KindCode wanted = !kind                     ? KindCode::Other
                            : *kind == EntryKind::Buy ? KindCode::Buy
                                                      : KindCode::Sell;
    const bool everyTime = journal.size() > 0 && QByteArrayView(lo) <= journal.earliestTime() &&
                           journal.latestTime() <= QByteArrayView(hi);
    if (everyTime && !kind) {
        s.m_all = true;
        s.m_totalCents = journal.totalCents();
        s.m_totalOverflowed = journal.totalOverflowed();
        s.m_kindTotals = journal.kindTotals();
        return s;
    }
    qint64 total = 0;
    bool overflow = false;
    journal.forEachRow([&](qsizetype row, size_t place) {
        const KindCode rowKind = journal.kindCodeAt(place);
        if (kind && rowKind != wanted)
            return true;
        if (!everyTime) {
            const QByteArrayView t = journal.utf8At(place, Journal::Time);
            if (t < QByteArrayView(lo) || QByteArrayView(hi) < t)
                return true;
        }
        s.m_rows.push_back(quint32(row));
        const qint64 cents = journal.centsAt(place);
        overflow = overflow || !Money::addChecked(total, cents);
        s.m_kindTotals.count(rowKind, cents);
        return true;
    });
    s.m_totalOverflowed = overflow;
    s.m_totalCents = overflow ? 0 : total;
    s.m_rows.squeeze();
    return s;
}
