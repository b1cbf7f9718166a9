#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Quantities and unit prices, held in whole thousandths and ten-thousandths so that an
// amount worked out from them is exact to the cent.
namespace Measure {

// What an entry may record beside its amount: how much, in what unit, at what price each.
struct Line {
    std::optional<qint64> quantity; // in thousandths
    QString unit;
    std::optional<qint64> price; // in ten-thousandths of a yuan
    bool operator==(const Line&) const = default;
};
// The stored forms of a line's three values; an empty text for one it lacks.
struct StoredLine {
    QString quantity, unit, price;
};
StoredLine stored(const Line& line);

// At most this many decimals: a quantity to the thousandth, a unit price to 1/10000 yuan.
constexpr int kQuantityDecimals = 3;
constexpr int kPriceDecimals = 4;

// A quantity or unit price as typed: digits with at most one point and at least one
// digit, at most 9 digits before the point and no more decimals than above; full-width
// digits and point as their plain ones, white space at the ends ignored. Nothing else.
std::optional<qint64> parseQuantity(const QString& text); // in thousandths
std::optional<qint64> parsePrice(const QString& text);    // in ten-thousandths of a yuan

// As stored: the same forms, read leniently (no value for a text that is none).
std::optional<qint64> readQuantity(QByteArrayView utf8);
std::optional<qint64> readPrice(QByteArrayView utf8);

// quantity × unit price in cents, rounded half up; none beyond what an amount may hold
// (12 digits before the point).
std::optional<qint64> amountCents(qint64 quantity, qint64 price);

// The stored and shown forms: a quantity without trailing zeros ("2", "2.5", "0.125"); a
// price with two decimals at least ("3.20", "0.3333").
QString formatQuantity(qint64 thousandths);
QString formatPrice(qint64 tenThousandths);

// The average price of a sum of amounts over a sum of quantities, to the cent, rounded
// half up; none for no quantity.
std::optional<qint64> averageCents(qint64 amountCents, qint64 quantity);

} // namespace Measure
