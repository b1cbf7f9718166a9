#pragma once

#include "Journal.h"
#include "JournalQuery.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// Sales and purchases on credit: the payments against an entry, what is still owed on it,
// and what each counterparty owes the shop or is owed by it.
namespace Credit {

// Whom an entry is with, and whether it is on credit (not paid when made).
struct Terms {
    QString party;
    bool onCredit = false;
    bool operator==(const Terms&) const = default;
};

struct Payment {
    QString at; // yyyy-MM-dd HH:mm:ss
    qint64 cents = 0;
    bool operator==(const Payment&) const = default;
};

// The stored form of an entry's payments, oldest first: a JSON array of [time, cents]
// pairs, "[["2026-01-02 10:00:00",1250]]"; empty for none.
QString stored(const std::vector<Payment>& payments);
// The payments of a stored form; none for a text that is no such array (each payment has
// a time stamp and more than 0 cents).
std::optional<std::vector<Payment>> read(QByteArrayView utf8);
// Their sum; 0 for a text that is none.
qint64 paidCents(QByteArrayView utf8);

// What is still owed on the journal's row: its amount less its payments when it is on
// credit, else 0.
qint64 owedCents(const Journal& journal, qsizetype row);

// A counterparty's open entries (on credit, not paid in full), oldest first, and what they
// come to: owed to the shop for sales (receivable), by the shop for purchases (payable).
struct Party {
    QString name;
    qint64 receivable = 0, payable = 0;
    bool overflowed = false; // a sum ran past 64 bits: out of range, never wrapped
    struct Open {
        qsizetype row;
        qint64 owed;
    };
    std::vector<Open> open; // their rows in the journal, and what each still owes
};
// Every counterparty with an open entry, in the order of their first open entry.
QList<Party> open(const Journal& journal);

// A payment of `cents` spread over entries that still owe `owed` (oldest first): what goes
// against each, in the same order, paying the oldest in full first. Empty when `cents` is
// not above 0 or more than they owe together.
std::vector<qint64> spread(std::span<const qint64> owed, qint64 cents);

// What is still owed on the listed rows: to the shop for sales, by it for purchases.
struct Unpaid {
    qint64 receivable = 0, payable = 0;
    bool overflowed = false; // a sum ran past 64 bits: out of range, never wrapped
};
Unpaid unpaid(const JournalRows& rows);

} // namespace Credit
