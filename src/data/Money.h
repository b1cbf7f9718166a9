#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Amounts are held in whole cents (fen) so that totals are exact.
namespace Money {

enum class Sign { PlusOnly, MinusAllowed };

// An amount typed by the user: digits with at most one point and at least one digit,
// at most 12 digits before the point (and a leading minus where allowed). Rounded to
// cents half away from zero. Nothing else is an amount.
std::optional<qint64> parseTyped(const QString& text, Sign sign = Sign::PlusOnly);

// An amount as typed, or a sum that gives one: numbers as parseTyped() takes them, joined
// by + - * / (and × ÷, x or X for times), with a minus before a number, spaces anywhere and
// full-width characters as their plain ones. Worked out exactly (no floating point) and only then
// rounded to cents half away from zero; the same limits and sign rule as parseTyped().
// Nothing else is an amount: division by zero, a dangling operator, a number too large.
std::optional<qint64> evaluateTyped(const QString& text, Sign sign = Sign::PlusOnly);

// Whether the text is a sum to work out rather than a plain amount.
bool isSum(const QString& text);

// A stored amount, read leniently: anything that is not a plain decimal counts as 0.
qint64 parseStored(QByteArrayView utf8);
// The same, with no value for a stored text that is not a number (files of earlier
// versions hold what was typed): those are told to the user, not only counted as 0.
std::optional<qint64> readStored(QByteArrayView utf8);

// The stored form: exactly two decimals, "12.50", "-0.30".
QString formatAmount(qint64 cents);

// A total as shown to the user: no grouping, no trailing zeros: "0", "24", "1.5", "0.3".
QString formatTotal(qint64 cents);

// Adds without wrapping around; false when the sum would not fit.
bool addChecked(qint64& total, qint64 cents);

} // namespace Money
