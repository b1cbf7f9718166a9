#include "Money.h"

namespace Money {
namespace {

// Parses [-]digits[.digits] with at least one digit in all; rounds to cents half away
// from zero. maxIntDigits bounds the integer part (leading zeros count).
template <class Char>
std::optional<qint64> parseDecimal(const Char* p, qsizetype n, bool allowMinus, int maxIntDigits) {
    qsizetype i = 0;
    bool negative = false;
    if (allowMinus && i < n && p[i] == Char('-')) {
        negative = true;
        ++i;
    }
    qint64 whole = 0;
    int intDigits = 0;
    while (i < n && p[i] >= Char('0') && p[i] <= Char('9')) {
        if (++intDigits > maxIntDigits)
            return std::nullopt;
        whole = whole * 10 + (p[i] - Char('0'));
        ++i;
    }
    int fracDigits = 0;
    qint64 cents = 0;
    bool roundUp = false;
    if (i < n && p[i] == Char('.')) {
        ++i;
        while (i < n && p[i] >= Char('0') && p[i] <= Char('9')) {
            const int d = p[i] - Char('0');
            if (fracDigits < 2)
                cents = cents * 10 + d;
            else if (fracDigits == 2)
                roundUp = d >= 5; // half away from zero: the magnitude decides
            ++fracDigits;
            ++i;
        }
    }
    if (i != n || intDigits + fracDigits == 0)
        return std::nullopt;
    if (fracDigits == 1)
        cents *= 10;
    qint64 value = whole * 100 + cents + (roundUp ? 1 : 0);
    return negative ? -value : value;
}

} // namespace

std::optional<qint64> parseTyped(const QString& text, Sign sign) {
    const std::optional<qint64> cents =
        parseDecimal(reinterpret_cast<const char16_t*>(text.utf16()), text.size(),
                     sign == Sign::MinusAllowed, 12);
    // The limit holds for the amount as stored too: 999999999999.995 would round up to 13
    // digits, which the edit dialog could not take back.
    constexpr qint64 kLimit = 100'000'000'000'000; // 10^12 yuan in cents
    if (!cents || *cents >= kLimit || *cents <= -kLimit)
        return std::nullopt;
    return cents;
}

qint64 parseStored(QByteArrayView utf8) {
    // Stored values come from this program ("12.50") or from a file made elsewhere;
    // 15 integer digits keep any single value far from the 64-bit edge.
    QByteArrayView t = utf8.trimmed();
    return parseDecimal(t.data(), t.size(), true, 15).value_or(0);
}

QString formatAmount(qint64 cents) {
    const bool negative = cents < 0;
    const quint64 mag = negative ? 0 - quint64(cents) : quint64(cents);
    QString s = QString::number(mag / 100) + QLatin1Char('.') +
                QStringLiteral("%1").arg(mag % 100, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + s : s;
}

QString formatTotal(qint64 cents) {
    const bool negative = cents < 0;
    const quint64 mag = negative ? 0 - quint64(cents) : quint64(cents);
    QString s = QString::number(mag / 100);
    const quint64 frac = mag % 100;
    if (frac != 0) {
        s += QLatin1Char('.');
        s += QLatin1Char(char('0' + frac / 10));
        if (frac % 10 != 0)
            s += QLatin1Char(char('0' + frac % 10));
    }
    return negative ? QLatin1Char('-') + s : s;
}

bool addChecked(qint64& total, qint64 cents) {
    return !__builtin_add_overflow(total, cents, &total);
}

} // namespace Money
