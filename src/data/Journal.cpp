/*
 * Holds journal entries as parallel arrays over one text block and keeps their totals in step with
 * each change. Callers speak of rows, the arrays are indexed by place, and the list of gone
 * entries translates between the two. Adding, replacing and inserting first check that all texts
 * fit, then write texts and offsets, then store the extra values by id. Amounts are counted out
 * before an entry changes or goes and counted in once it is written. The binary searches by id
 * rely on entries standing in ascending order of ids.
 */
#include "Journal.h"

#include "Money.h"

#include <limits>

// An entry's texts lie back to back, so only the first needs a stored start; the others begin
// where the one before ends. For s = 2 and field = 1, i is 11 and the text runs from m_ends[10] to
// m_ends[11]. The view points into m_text and must not be kept while the block grows.
QByteArrayView Journal::utf8At(size_t s, int field) const {
    const size_t i = s * FieldCount + size_t(field);
    const quint32 begin = field == 0 ? m_starts[s] : m_ends[i - 1];
    return QByteArrayView(m_text.data() + begin, qsizetype(m_ends[i] - begin));
}

qint64 Journal::centsAt(size_t place) const {
    return m_cents[place];
}

// The stored cents cannot answer this, as 0 stands both for a zero amount and for no number; the
// text is read again.
bool Journal::amountIsNumber(qsizetype row) const {
    return Money::readStored(utf8(row, Amount)).has_value();
}

JournalEntry Journal::entry(qsizetype row) const {
    const qint64 i = id(row);
    return {i,
            text(row, Time),
            text(row, Kind),
            text(row, Item),
            text(row, Amount),
            text(row, Remark),
            QString::fromUtf8(measureOf(i, Quantity)),
            QString::fromUtf8(measureOf(i, Unit)),
            QString::fromUtf8(measureOf(i, Price)),
            QString::fromUtf8(measureOf(i, Party)),
            QString::fromUtf8(measureOf(i, Credit)),
            QString::fromUtf8(measureOf(i, Paid))};
}

QByteArrayView Journal::measureOf(qint64 id, int field) const {
    const auto at = std::lower_bound(m_measured.begin(), m_measured.end(), id,
                                     [](const Measured& m, qint64 i) { return m.id < i; });
    if (at == m_measured.end() || at->id != id)
        return {};
    return textAt(at->fields[field]);
}

bool Journal::setMeasure(qint64 id, const QByteArrayView (&fields)[ExtraCount]) {
    qsizetype bytes = 0;
    for (const auto& f : fields)
        bytes += f.size();
    if (!fits(bytes))
        return false;
    // Entries come in the order of ids as a journal is read: most go at the end.
    auto at = !m_measured.empty() && m_measured.back().id < id
                  ? m_measured.end()
                  : std::lower_bound(m_measured.begin(), m_measured.end(), id,
                                     [](const Measured& m, qint64 i) { return m.id < i; });
    const bool known = at != m_measured.end() && at->id == id;
    // An entry without extra values gets no record at all, and one that loses them gives its
    // record up.
    if (bytes == 0) {
        if (known)
            m_measured.erase(at);
        return true;
    }
    if (!known)
        at = m_measured.insert(at, Measured{id, {}});
    for (int f = 0; f < ExtraCount; ++f) {
        const quint32 begin = quint32(m_text.size());
        m_text.append(fields[f].data(), size_t(fields[f].size()));
        // A known entry's spans are overwritten; its former texts stay in the block with nothing
        // pointing at them.
        at->fields[f] = Span{begin, quint32(m_text.size())};
    }
    return true;
}

qsizetype Journal::rowOf(qint64 id) const {
    // Entries are listed in the order of ids, as read and as added: a binary search finds
    // one. A journal in another order (the bin's) is searched row by row.
    size_t at = 0, goneBefore = 0;
    const qsizetype sorted = placeFor(id, at, goneBefore);
    if (at < m_ids.size() && m_ids[at] == id && !isGone(at, goneBefore))
        return sorted;
    // Reached for an id that is not listed too, so a miss costs a pass over all rows.
    qsizetype found = -1;
    forEachRow([&](qsizetype row, size_t place) {
        if (m_ids[place] == id)
            found = row;
        return found < 0;
    });
    return found;
}

bool Journal::fits(qsizetype addedBytes) const {
    return m_text.size() + size_t(addedBytes) <= std::numeric_limits<quint32>::max();
}

// Writes the entry's texts at the end of the block and points slot s at them. It neither checks
// the room nor touches the totals; callers do both. widenTimes() comes last because it reads the
// offsets set here.
void Journal::place(size_t s, const QByteArrayView (&fields)[FieldCount]) {
    m_starts[s] = quint32(m_text.size());
    m_kinds[s] = kindCodeOf(fields[Kind]);
    for (int f = 0; f < FieldCount; ++f) {
        m_text.append(fields[f].data(), size_t(fields[f].size()));
        m_ends[s * FieldCount + size_t(f)] = quint32(m_text.size());
    }
    m_cents[s] = Money::parseStored(fields[Amount]);
    widenTimes(s);
}

// Every row is still listed when the sum no longer fits; only the total is lost. An
// amount that is no number counts as 0, and is counted as such.
void Journal::count(KindCode kind, QByteArrayView amount, bool add) {
    count(kind, Money::readStored(amount), add);
}

void Journal::count(KindCode kind, std::optional<qint64> read, bool add) {
    const qint64 cents = read.value_or(0);
    // Once set, the flag stays until clear(), and the short circuit then leaves m_totalCents
    // alone. Replacing 12.50 by 10.00 runs this twice, with -1250 and then with 1000.
    m_totalOverflowed = m_totalOverflowed || !Money::addChecked(m_totalCents, add ? cents : -cents);
    m_kindTotals.count(kind, cents, add);
    if (!read)
        m_kindTotals.countNotNumber(add);
}

void Journal::count(qsizetype row, bool add) {
    count(kindCode(row), utf8(row, Amount), add);
}

// Remembers where the stamps lie instead of copying them, which works because texts never move
// within the block. The range only grows: removing the earliest entry does not narrow it.
void Journal::widenTimes(size_t s) {
    const Span t{m_starts[s], m_ends[s * FieldCount + Time]};
    if (!m_haveTimes) {
        m_earliest = m_latest = t;
        m_haveTimes = true;
        return;
    }
    // A journal is read mostly in the order of time: one comparison for most rows. One
    // later than the latest is not before the earliest.
    if (textAt(m_latest) < textAt(t))
        m_latest = t;
    else if (textAt(t) < textAt(m_earliest))
        m_earliest = t;
}

// The entry goes to the end whatever its id, so keeping the order of ids is up to the caller.
bool Journal::append(qint64 id, const QByteArrayView (&fields)[FieldCount]) {
    qsizetype added = 0;
    for (const auto& f : fields)
        added += f.size();
    if (!fits(added))
        return false;
    // As place() does, written straight at the end: this runs once per row of a load.
    m_ids.push_back(id);
    m_kinds.push_back(kindCodeOf(fields[Kind]));
    m_starts.push_back(quint32(m_text.size()));
    for (const auto& f : fields) {
        m_text.append(f.data(), size_t(f.size()));
        m_ends.push_back(quint32(m_text.size()));
    }
    // Read once for both the stored cents and the totals, which also need to know whether it was a
    // number.
    const std::optional<qint64> cents = Money::readStored(fields[Amount]);
    m_cents.push_back(cents.value_or(0));
    widenTimes(m_ids.size() - 1);
    count(m_kinds[m_kinds.size() - 1], cents, true);
    return true;
}

namespace {
// Owns the UTF-8 copies that the callers' views point into, so it has to live until the texts are
// in the block.
struct Utf8Fields {
    QByteArray t, k, i, a, r, q, u, p, party, credit, paid;
    explicit Utf8Fields(const JournalEntry& e)
        : t(e.time.toUtf8()), k(e.kind.toUtf8()), i(e.item.toUtf8()), a(e.amount.toUtf8()),
          r(e.remark.toUtf8()), q(e.quantity.toUtf8()), u(e.unit.toUtf8()), p(e.price.toUtf8()),
          party(e.party.toUtf8()), credit(e.credit.toUtf8()), paid(e.paid.toUtf8()) {}
    qsizetype bytes() const {
        return t.size() + k.size() + i.size() + a.size() + r.size() + q.size() + u.size() +
               p.size() + party.size() + credit.size() + paid.size();
    }
};
} // namespace

bool Journal::append(const JournalEntry& e) {
    const Utf8Fields u(e);
    // Checked for all eleven texts at once, so that setMeasure() cannot run out of room after the
    // entry itself was added.
    if (!fits(u.bytes()))
        return false;
    const QByteArrayView fields[FieldCount] = {u.t, u.k, u.i, u.a, u.r};
    const QByteArrayView measure[ExtraCount] = {u.q, u.u, u.p, u.party, u.credit, u.paid};
    return append(e.id, fields) && setMeasure(e.id, measure);
}

bool Journal::replace(qsizetype row, const JournalEntry& e) {
    const Utf8Fields u(e);
    if (!fits(u.bytes()))
        return false;
    const QByteArrayView fields[FieldCount] = {u.t, u.k, u.i, u.a, u.r};
    const QByteArrayView measure[ExtraCount] = {u.q, u.u, u.p, u.party, u.credit, u.paid};
    const size_t s = slot(row);
    // Has to come before place(), which overwrites the offsets that the old amount is read
    // through.
    count(row, false);
    // Extra values are filed by id; under a changed id the old record would be left without its
    // entry.
    if (m_ids[s] != e.id)
        setMeasure(m_ids[s], {});
    m_ids[s] = e.id;
    place(s, fields); // the old texts stay behind, unused, until the next load
    setMeasure(e.id, measure);
    count(row, true);
    return true;
}

void Journal::remove(qsizetype row) {
    count(row, false);
    // The gone entries after this one have one row fewer before them.
    const size_t at = slot(row) - size_t(row);
    m_goneLiveBefore.insert(at, quint32(row));
    for (size_t i = at + 1; i < m_goneLiveBefore.size(); ++i)
        --m_goneLiveBefore[i];
}

qsizetype Journal::placeFor(qint64 id, size_t& at, size_t& goneBefore) const {
    const qint64* ids = m_ids.data();
    at = size_t(std::lower_bound(ids, ids + m_ids.size(), id) - ids);
    // The gone entries before the place.
    goneBefore = 0;
    // Gone entry g lies at place m_goneLiveBefore[g] + g: the live entries before it plus the gone
    // ones. With the list 1, 1 and at = 4 both are passed, which gives row 2.
    while (goneBefore < m_goneLiveBefore.size() && m_goneLiveBefore[goneBefore] + goneBefore < at)
        ++goneBefore;
    return qsizetype(at - goneBefore);
}

bool Journal::listsInOrder(qint64 id) const {
    size_t at = 0, goneBefore = 0;
    placeFor(id, at, goneBefore);
    return at < m_ids.size() && m_ids[at] == id && !isGone(at, goneBefore);
}

// Takes goneBefore as placeFor() set it; then the next gone entry is the only one that can lie at
// this place.
bool Journal::isGone(size_t at, size_t goneBefore) const {
    return goneBefore < m_goneLiveBefore.size() && m_goneLiveBefore[goneBefore] + goneBefore == at;
}

qsizetype Journal::insertRow(qint64 id) const {
    size_t at = 0, goneBefore = 0;
    return placeFor(id, at, goneBefore);
}

qsizetype Journal::insert(const JournalEntry& e) {
    const Utf8Fields u(e);
    if (!fits(u.bytes()))
        return -1;
    const QByteArrayView fields[FieldCount] = {u.t, u.k, u.i, u.a, u.r};
    size_t at = 0, goneBefore = 0;
    const qsizetype row = placeFor(e.id, at, goneBefore);
    // A deleted entry of this id still holds its place, so it is filled again and no array has to
    // shift.
    const bool revive = at < m_ids.size() && m_ids[at] == e.id && isGone(at, goneBefore);
    if (!revive && at < m_ids.size() && m_ids[at] == e.id)
        return -1; // listed already
    const size_t firstAfter = goneBefore;
    if (revive) {
        m_goneLiveBefore.erase(goneBefore);
    } else {
        m_ids.insert(at, e.id);
        m_kinds.insert(at, KindCode{});
        m_cents.insert(at, 0);
        m_starts.insert(at, 0);
        for (int f = 0; f < FieldCount; ++f)
            m_ends.insert(at * FieldCount, 0);
    }
    // The gone entries after it have one row more before them.
    for (size_t i = firstAfter; i < m_goneLiveBefore.size(); ++i)
        ++m_goneLiveBefore[i];
    place(at, fields);
    const QByteArrayView measure[ExtraCount] = {u.q, u.u, u.p, u.party, u.credit, u.paid};
    setMeasure(e.id, measure);
    count(row, true);
    return row;
}

// Trims capacity only: texts left behind by replaced entries stay in the block until clear().
void Journal::squeeze() {
    mapAhead(false);
    m_ids.squeeze();
    m_kinds.squeeze();
    m_cents.squeeze();
    m_starts.squeeze();
    m_ends.squeeze();
    m_goneLiveBefore.squeeze();
    m_text.squeeze();
    m_measured.shrink_to_fit();
}

// Counts capacity and not size, so room reserved but not yet filled shows here too.
qsizetype Journal::memoryBytes() const {
    return qsizetype(m_ids.capacity() * sizeof(qint64) + m_kinds.capacity() +
                     m_cents.capacity() * sizeof(qint64) + m_starts.capacity() * sizeof(quint32) +
                     m_ends.capacity() * sizeof(quint32) +
                     m_goneLiveBefore.capacity() * sizeof(quint32) + m_text.capacity() +
                     m_measured.capacity() * sizeof(Measured));
}

void Journal::clear() {
    m_ids.clear();
    m_kinds.clear();
    m_cents.clear();
    m_starts.clear();
    m_ends.clear();
    m_goneLiveBefore.clear();
    m_text.clear();
    m_measured.clear();
    m_earliest = m_latest = Span();
    // The next entry then sets both ends of the time range afresh. The overflow flag is also reset
    // only here.
    m_haveTimes = false;
    m_totalCents = 0;
    m_totalOverflowed = false;
    m_kindTotals = KindTotals();
}

void Journal::reserve(qsizetype rows) {
    m_ids.reserve(size_t(rows));
    m_kinds.reserve(size_t(rows));
    m_cents.reserve(size_t(rows));
    m_starts.reserve(size_t(rows));
    m_ends.reserve(size_t(rows) * FieldCount);
    m_text.reserve(size_t(rows) * 48); // a typical entry's texts; squeeze() trims the rest
    mapAhead(true);                    // all filled next, in one go
}

void Journal::mapAhead(bool on) {
    m_ids.mapAhead(on);
    m_cents.mapAhead(on);
    m_starts.mapAhead(on);
    m_ends.mapAhead(on);
    m_text.mapAhead(on);
}
