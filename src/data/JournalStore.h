#pragma once

#include "Credit.h"
#include "EntryKind.h"
#include "Journal.h"
#include "JournalEntry.h"
#include "Measure.h"
#include "Result.h"

#include <QDate>
#include <QString>

#include <optional>
#include <span>

class DataSession;

// The journal in the data file: reading it whole or by date range, its total, and adding,
// changing and deleting one entry. An operation that fails leaves the file as it was and
// says why.
class JournalStore {
public:
    explicit JournalStore(DataSession& session) : m_session(session) {}

    Result<Journal> loadJournal();
    Result<qint64> journalTotalCents();

    // The entries from midnight of `from` to midnight of `to`, both ends included, of one
    // kind or (no kind) of all, in the order they were made, with their exact total.
    Result<Journal> findRange(const QDate& from, const QDate& to,
                              std::optional<EntryKind> kind = std::nullopt);

    // Stores a new entry dated `date` (today when none) at the current time of day, to the
    // second; returns it as listed. An entry without an item name is refused, here and in
    // an edit. `line` is its quantity, unit and unit price, when it has them.
    Result<JournalEntry> addEntry(EntryKind kind, const QString& item, qint64 amountCents,
                                  const QString& remark, std::optional<QDate> date = std::nullopt,
                                  const Measure::Line& line = {}, const Credit::Terms& terms = {});
    // Changes the item, amount and remark of one entry. Its time stamp stays as it is, to
    // the second, unless `date` is another day than the entry's: the entry then moves to
    // that day at its own time of day. Nothing is written when the entry is gone or its
    // kind is neither buy nor sell. Its quantity, unit and price become `line`'s, its
    // counterparty and credit `terms`', or stay as they are without them; its payments stay.
    enum class EditOutcome { Saved, Gone, NotEditable };
    struct Edited {
        EditOutcome outcome;
        JournalEntry entry; // as now stored, when saved
    };
    Result<Edited> updateEntry(qint64 id, const QString& item, qint64 amountCents,
                               const QString& remark, std::optional<QDate> date = std::nullopt,
                               const std::optional<Measure::Line>& line = std::nullopt,
                               const std::optional<Credit::Terms>& terms = std::nullopt);
    // Records a payment of `cents` against an entry on credit, at the current time: never
    // more than is still owed on it. Returns the entry as now stored.
    Result<JournalEntry> pay(qint64 id, qint64 cents);
    // Records payments against several entries at once, as one change that one undo takes
    // back: all of them, or, when one is refused, none. Returns the entries as now stored.
    struct Part {
        qint64 id = 0;
        qint64 cents = 0;
    };
    Result<QList<JournalEntry>> pay(std::span<const Part> parts);
    Status deleteEntry(qint64 id);

    // Adds entries read from elsewhere (a bill), each with its own time stamp, kind, item,
    // amount and remark, in one transaction and as one change that one undo takes back;
    // the history names `source` beside each. The item names not listed yet go into the
    // lists of their kinds with them. Returns the entries as stored.
    struct Imported {
        EntryKind kind = EntryKind::Sell;
        QString time; // "yyyy-MM-dd HH:mm:ss"
        QString item;
        qint64 cents = 0;
        QString remark;
        QString party = {}; // the counterparty, where credit is recorded
    };
    Result<QList<JournalEntry>> importEntries(const QList<Imported>& entries, const QString& source,
                                              const QStringList& newBuyItems = {},
                                              const QStringList& newSellItems = {});

    // The unit of the newest entry of this item that names one; empty when none does.
    Result<QString> lastUnit(const QString& item);

    // The entries added in this run, newest first, as they were added.
    const QList<JournalEntry>& addedThisRun() const;

private:
    DataSession& m_session;
};
