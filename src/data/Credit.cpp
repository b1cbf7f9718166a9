/*
 * Turns an entry's payments into JSON text and back, and works out from them what is still owed.
 * paidCents() sums what read() accepts, and owedCents() takes that sum from the entry's amount.
 * open() gathers the result by counterparty and unpaid() over a list of rows, both leaving out
 * rows that owe nothing. spread() needs no journal: it divides one payment over amounts already
 * worked out.
 */
#include "Credit.h"

#include "Money.h"

#include <algorithm>
#include <limits>

#include <QDate>
#include <QTime>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace Credit {

namespace {
// "yyyy-MM-dd HH:mm:ss" of a real day and time of day; read without the time zone, which
// the system would look up on the disk for every payment.
bool isStamp(const QString& at) {
    static const QString shape = QStringLiteral("0000-00-00 00:00:00");
    if (at.size() != shape.size())
        return false;
    // A 0 in the shape takes an ASCII digit, any other character only itself. isDigit() alone
    // would also pass the digits of other scripts.
    for (qsizetype i = 0; i < at.size(); ++i)
        if (shape[i] == u'0' ? !at[i].isDigit() || at[i].unicode() > '9' : at[i] != shape[i])
            return false;
    const auto n = [&](qsizetype from, qsizetype len) { return at.mid(from, len).toInt(); };
    // The shape lets 2026-02-29 through; the calendar test refuses it.
    return QDate::isValid(n(0, 4), n(5, 2), n(8, 2)) &&
           QTime::isValid(n(11, 2), n(14, 2), n(17, 2));
}
} // namespace

QString stored(const std::vector<Payment>& payments) {
    if (payments.empty())
        return QString();
    QJsonArray all;
    for (const Payment& p : payments)
        all.append(QJsonArray{p.at, double(p.cents)});
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

std::optional<std::vector<Payment>> read(QByteArrayView utf8) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8.toByteArray(), &error);
    // An empty text, which stored() gives for no payments, is no JSON and ends here too, so
    // paidCents() tests for it first.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    std::vector<Payment> out;
    for (const QJsonValue& v : doc.array()) {
        // A value that is no array becomes an empty one and fails the size test. One bad pair
        // refuses the whole text.
        const QJsonArray pair = v.toArray();
        if (pair.size() != 2 || !pair[0].isString() || !pair[1].isDouble())
            return std::nullopt;
        // Cents are whole numbers well within a double's exact range.
        const double cents = pair[1].toDouble();
        // The range is tested first because casting a double too large for qint64 is undefined.
        // The last test refuses fractions: 12.5 casts to 12.
        if (cents < 1 || cents > 1e15 || cents != double(qint64(cents)))
            return std::nullopt;
        const QString at = pair[0].toString();
        if (!isStamp(at))
            return std::nullopt;
        out.push_back({at, qint64(cents)});
    }
    return out;
}

qint64 paidCents(QByteArrayView utf8) {
    if (utf8.isEmpty())
        return 0;
    // A file the program wrote holds no more than its entry's amount; anything else is
    // held at the largest sum instead of wrapping round.
    qint64 sum = 0;
    for (const Payment& p : read(utf8).value_or(std::vector<Payment>()))
        if (__builtin_add_overflow(sum, p.cents, &sum))
            return std::numeric_limits<qint64>::max();
    return sum;
}

qint64 owedCents(const Journal& journal, qsizetype row) {
    if (journal.measure(row, Journal::Credit) != QByteArrayView("1"))
        return 0;
    // Below 0 when the payments exceed the amount; open() and unpaid() skip such rows.
    return journal.cents(row) - paidCents(journal.measure(row, Journal::Paid));
}

QList<Party> open(const Journal& journal) {
    QList<Party> out;
    if (!journal.hasMeasures())
        return out;
    // Holds each name's index in the list, not a pointer, since appending may move the parties.
    QHash<QString, qsizetype> at;
    journal.forEachRow([&](qsizetype row, size_t) {
        const qint64 owed = owedCents(journal, row);
        if (owed <= 0)
            return true;
        const QString name = QString::fromUtf8(journal.measure(row, Journal::Party));
        auto found = at.constFind(name);
        if (found == at.cend()) {
            found = at.insert(name, out.size());
            out.append(Party{name, 0, 0, false, {}});
        }
        Party& p = out[*found];
        if (!Money::addChecked(journal.kindCode(row) == KindCode::Sell ? p.receivable : p.payable,
                               owed))
            p.overflowed = true;
        // Listed even when the sum overflowed, so the party's rows stay complete.
        p.open.push_back({row, owed});
        return true;
    });
    return out;
}

Unpaid unpaid(const JournalRows& rows) {
    Unpaid u;
    const Journal& j = rows.journal();
    if (!j.hasMeasures())
        return u;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype row = rows.row(i);
        const qint64 owed = owedCents(j, row);
        if (owed > 0 &&
            !Money::addChecked(j.kindCode(row) == KindCode::Sell ? u.receivable : u.payable, owed))
            u.overflowed = true;
    }
    return u;
}

std::vector<qint64> spread(std::span<const qint64> owed, qint64 cents) {
    qint64 total = 0;
    // An amount below 0 counts as 0 here and in the loop below, keeping its place in the result.
    for (const qint64 o : owed)
        if (!Money::addChecked(total, std::max<qint64>(o, 0)))
            return {}; // more than any payment could be
    if (cents <= 0 || cents > total)
        return {};
    std::vector<qint64> parts;
    parts.reserve(owed.size());
    // Owed 500, 300 and 400, a payment of 600 gives 500, 100 and 0. The test above ensures that
    // nothing of it is left over.
    for (const qint64 o : owed) {
        const qint64 part = std::min(cents, std::max<qint64>(o, 0));
        parts.push_back(part);
        cents -= part;
    }
    return parts;
}

} // namespace Credit
