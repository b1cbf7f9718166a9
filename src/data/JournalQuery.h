#pragma once

#include "EntryKind.h"
#include "Journal.h"
#include "KindTotals.h"
#include "PodBuffer.h"
#include "TextFilter.h"

#include <QDate>

#include <optional>

// Rows of a loaded journal that a query picked, by reference: the journal must outlive
// the selection and stay unchanged while it is shown.
class JournalSelection {
public:
    const Journal* journal() const { return m_journal; }
    qsizetype size() const { return m_all ? m_journal->size() : qsizetype(m_rows.size()); }
    // The journal row of the i-th picked row.
    qsizetype row(qsizetype i) const { return m_all ? i : qsizetype(m_rows[size_t(i)]); }
    qint64 totalCents() const { return m_totalCents; }
    bool totalOverflowed() const { return m_totalOverflowed; }
    // Bought, sold and the balance of the picked rows, counted in the same pass.
    const KindTotals& kindTotals() const { return m_kindTotals; }
    qsizetype memoryBytes() const { return qsizetype(m_rows.capacity() * sizeof(quint32)); }
    // Lists the picked rows by their time stamps; rows of the same second keep their order
    // (the order they were made in).
    void sortByTime();

private:
    friend JournalSelection selectRange(const Journal&, const QDate&, const QDate&,
                                        std::optional<EntryKind>, const TextFilter&);
    friend class JournalSelectionBuilder;
    const Journal* m_journal = nullptr;
    bool m_all = false; // every row, without a list of them
    PodBuffer<quint32> m_rows;
    qint64 m_totalCents = 0;
    bool m_totalOverflowed = false;
    KindTotals m_kindTotals;
};

// What a list shows, for taking it away (export, print, chart): the rows of a journal,
// all of them or those a selection picked, by reference.
class JournalRows {
public:
    explicit JournalRows(const Journal& journal) : m_journal(&journal) {}
    explicit JournalRows(const JournalSelection& selection)
        : m_journal(selection.journal()), m_selection(&selection) {}

    const Journal& journal() const { return *m_journal; }
    qsizetype size() const { return m_selection ? m_selection->size() : m_journal->size(); }
    // The journal row of the i-th listed row.
    qsizetype row(qsizetype i) const { return m_selection ? m_selection->row(i) : i; }
    const KindTotals& kindTotals() const {
        return m_selection ? m_selection->kindTotals() : m_journal->kindTotals();
    }

private:
    const Journal* m_journal;
    const JournalSelection* m_selection = nullptr;
};

// The entries from midnight of `from` to midnight of `to`, both ends included, of one kind
// or (no kind) of all, in list order, with their exact total: what the store's query of
// the file gives, taken from the journal already in memory. With a filter, only those
// whose item name, remark or counterparty holds its text.
JournalSelection selectRange(const Journal& journal, const QDate& from, const QDate& to,
                             std::optional<EntryKind> kind = std::nullopt,
                             const TextFilter& filter = TextFilter());
// The rows listed in `rows` that `filter` finds, in their order: a search typed on from
// the one that listed them needs to look at those alone.
JournalSelection selectMatching(const JournalRows& rows, const TextFilter& filter);

// The balance (sold less bought) of the listed rows up to each one, in the order they are
// listed, one per listed row; empty when a sum runs out of range.
std::vector<qint64> runningBalances(const JournalRows& rows);
