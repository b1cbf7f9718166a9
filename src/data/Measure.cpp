/*
 * Turns text into whole-number quantities and prices, works out amounts and averages from them,
 * and writes them back as text. Typed text is first made plain, then goes through the same parser
 * as stored text, which sets the digit limits. Products and scaled sums are held in 128 bits and
 * narrowed to 64 at the end. No state is kept between calls.
 */
#include "Measure.h"

namespace Measure {
namespace {

__extension__ typedef __int128 Wide;

constexpr int kMaxIntDigits = 9;
// 12 digits before the point, as a typed amount.
constexpr qint64 kMaxCents = 100000000000000 - 1;

// digits[.digits] in units of 10^-decimals; none for anything else.
template <class Char> std::optional<qint64> parseFixed(const Char* p, qsizetype n, int decimals) {
    qsizetype i = 0;
    qint64 value = 0;
    int intDigits = 0, fracDigits = 0;
    for (; i < n && p[i] >= Char('0') && p[i] <= Char('9'); ++i) {
        // Leading zeros count too. With at most 9 whole digits and the few decimals used here,
        // value stays far below the 64-bit limit, so the multiplications need no overflow check.
        if (++intDigits > kMaxIntDigits)
            return std::nullopt;
        value = value * 10 + (p[i] - Char('0'));
    }
    if (i < n && p[i] == Char('.')) {
        for (++i; i < n && p[i] >= Char('0') && p[i] <= Char('9'); ++i) {
            if (++fracDigits > decimals)
                return std::nullopt;
            value = value * 10 + (p[i] - Char('0'));
        }
    }
    // Anything left unread, such as a sign, a space or a second point, rejects the whole text.
    // "5." and ".5" pass, but "." alone has no digit.
    if (i != n || intDigits + fracDigits == 0)
        return std::nullopt;
    // Scales up for decimals not written: "2.5" with 3 decimals has given 25 and becomes 2500.
    for (int d = fracDigits; d < decimals; ++d)
        value *= 10;
    return value;
}

std::optional<qint64> parseTyped(const QString& text, int decimals) {
    QString plain = text.trimmed();
    for (QChar& c : plain) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
        else if (c.unicode() == 0xFF0E || c.unicode() == 0x3002)
            c = QChar(u'.');
    }
    return parseFixed(reinterpret_cast<const char16_t*>(plain.utf16()), plain.size(), decimals);
}

QString formatFixed(qint64 value, int decimals, int keep) {
    qint64 unit = 1;
    for (int d = 0; d < decimals; ++d)
        unit *= 10;
    // The padding keeps zeros right after the point: 2050 with 3 decimals leaves 50, so "050",
    // trimmed to "05" for "2.05".
    QString frac = QString::number(value % unit).rightJustified(decimals, u'0');
    while (frac.size() > keep && frac.endsWith(u'0'))
        frac.chop(1);
    const QString whole = QString::number(value / unit);
    return frac.isEmpty() ? whole : whole + u'.' + frac;
}

// a / b rounded half up, both not negative, b > 0.
Wide roundedQuotient(Wide a, Wide b) {
    return (a + b / 2) / b;
}

} // namespace

std::optional<qint64> parseQuantity(const QString& text) {
    return parseTyped(text, kQuantityDecimals);
}

std::optional<qint64> parsePrice(const QString& text) {
    return parseTyped(text, kPriceDecimals);
}

std::optional<qint64> readQuantity(QByteArrayView utf8) {
    return parseFixed(utf8.data(), utf8.size(), kQuantityDecimals);
}

std::optional<qint64> readPrice(QByteArrayView utf8) {
    return parseFixed(utf8.data(), utf8.size(), kPriceDecimals);
}

std::optional<qint64> amountCents(qint64 quantity, qint64 price) {
    if (quantity < 0 || price < 0)
        return std::nullopt;
    // thousandths × ten-thousandths of a yuan are 10^-7 yuan, 10^-5 cents.
    const Wide cents = roundedQuotient(Wide(quantity) * Wide(price), 100000);
    // Compared while still 128 bits wide, since narrowing first could turn a huge product into a
    // plausible amount.
    if (cents > kMaxCents)
        return std::nullopt;
    return qint64(cents);
}

std::optional<qint64> averageCents(qint64 amountCents, qint64 quantity) {
    if (quantity <= 0)
        return std::nullopt;
    // cents ÷ (thousandths / 1000)
    const bool negative = amountCents < 0;
    // The rounding helper takes no negatives, so the sign is put back afterwards: -5 cents over
    // 2000 thousandths is -2.5 and gives -3.
    const Wide magnitude =
        roundedQuotient(Wide(negative ? -amountCents : amountCents) * 1000, Wide(quantity));
    return qint64(negative ? -magnitude : magnitude);
}

StoredLine stored(const Line& line) {
    StoredLine s;
    if (line.quantity)
        s.quantity = formatQuantity(*line.quantity);
    s.unit = line.unit.trimmed();
    if (line.price)
        s.price = formatPrice(*line.price);
    return s;
}

QString formatQuantity(qint64 thousandths) {
    return formatFixed(thousandths, kQuantityDecimals, 0);
}

QString formatPrice(qint64 tenThousandths) {
    return formatFixed(tenThousandths, kPriceDecimals, 2);
}

} // namespace Measure
