#include "Money.h"

#include <QRegularExpression>

#include <string_view>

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

// 128 bits, GCC's and Clang's own; a sum of amounts needs more than 64.
__extension__ typedef __int128 Wide;

// An exact fraction num/den (den > 0) in 128 bits; every step checks for overflow.
struct Fraction {
    Wide num = 0;
    Wide den = 1;
};

Wide gcd(Wide a, Wide b) {
    if (a < 0)
        a = -a;
    while (b != 0) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a == 0 ? 1 : a;
}

std::optional<Fraction> reduced(Wide num, Wide den) {
    if (den == 0)
        return std::nullopt;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Wide g = gcd(num, den);
    return Fraction{num / g, den / g};
}

std::optional<Fraction> combine(const Fraction& a, const Fraction& b, char16_t op) {
    Wide x = 0, y = 0, num = 0, den = 0;
    switch (op) {
    case u'+':
    case u'-':
        if (__builtin_mul_overflow(a.num, b.den, &x) || __builtin_mul_overflow(b.num, a.den, &y) ||
            __builtin_mul_overflow(a.den, b.den, &den))
            return std::nullopt;
        if (op == u'+' ? __builtin_add_overflow(x, y, &num) : __builtin_sub_overflow(x, y, &num))
            return std::nullopt;
        return reduced(num, den);
    case u'*':
        if (__builtin_mul_overflow(a.num, b.num, &num) ||
            __builtin_mul_overflow(a.den, b.den, &den))
            return std::nullopt;
        return reduced(num, den);
    default: // '/'
        if (__builtin_mul_overflow(a.num, b.den, &num) ||
            __builtin_mul_overflow(a.den, b.num, &den))
            return std::nullopt;
        return reduced(num, den);
    }
}

// Reads sum := term (('+'|'-') term)*, term := factor (('*'|'/') factor)*,
// factor := '-'* number, over text already made plain (no spaces, × ÷ as * /).
class SumReader {
public:
    explicit SumReader(const QString& text) : m_t(text) {}

    std::optional<Fraction> read() {
        std::optional<Fraction> v = sum();
        if (!v || m_i != m_t.size())
            return std::nullopt;
        return v;
    }

private:
    bool at(char16_t c) const { return m_i < m_t.size() && m_t[m_i] == QChar(c); }

    // One level of the sum: operands read by `operand`, joined by the signs in `signs`.
    std::optional<Fraction> chain(std::u16string_view signs,
                                  std::optional<Fraction> (SumReader::*operand)()) {
        std::optional<Fraction> v = (this->*operand)();
        while (v && m_i < m_t.size() && signs.find(m_t[m_i].unicode()) != signs.npos) {
            const char16_t op = m_t[m_i++].unicode();
            const std::optional<Fraction> next = (this->*operand)();
            v = next ? combine(*v, *next, op) : std::nullopt;
        }
        return v;
    }
    std::optional<Fraction> sum() { return chain(u"+-", &SumReader::term); }
    std::optional<Fraction> term() { return chain(u"*/", &SumReader::factor); }

    std::optional<Fraction> factor() {
        if (at(u'-')) {
            ++m_i;
            const std::optional<Fraction> v = factor();
            return v ? std::optional(Fraction{-v->num, v->den}) : std::nullopt;
        }
        // A number as an amount is typed: digits, at most one point, 12 whole digits.
        const qsizetype start = m_i;
        qsizetype intDigits = 0, fracDigits = 0;
        while (m_i < m_t.size() && m_t[m_i].isDigit() && m_t[m_i].unicode() < 128) {
            ++intDigits;
            ++m_i;
        }
        if (at(u'.')) {
            ++m_i;
            while (m_i < m_t.size() && m_t[m_i].isDigit() && m_t[m_i].unicode() < 128) {
                ++fracDigits;
                ++m_i;
            }
        }
        if (intDigits + fracDigits == 0 || intDigits > 12 || fracDigits > 12)
            return std::nullopt;
        Wide num = 0, den = 1;
        for (qsizetype k = start; k < m_i; ++k) {
            if (m_t[k] == QChar(u'.'))
                continue;
            num = num * 10 + (m_t[k].unicode() - u'0');
        }
        for (qsizetype k = 0; k < fracDigits; ++k)
            den *= 10;
        return reduced(num, den);
    }

    const QString& m_t;
    qsizetype m_i = 0;
};

// The typed text made plain: full-width characters as their plain ones, no white space,
// × (or x, X, as a shopkeeper writes times) and ÷ as * and /.
QString plainSum(const QString& text) {
    QString t = text.normalized(QString::NormalizationForm_KC);
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const QChar times : {QChar(u'×'), QChar(u'x'), QChar(u'X')})
        t.replace(times, QChar(u'*'));
    t.replace(QChar(u'÷'), QChar(u'/'));
    return t;
}

constexpr qint64 kLimit = 100'000'000'000'000; // 10^12 yuan in cents

} // namespace

std::optional<qint64> evaluateTyped(const QString& text, Sign sign) {
    if (const std::optional<qint64> plain = parseTyped(text, sign))
        return plain;
    const QString t = plainSum(text);
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<Fraction> v = SumReader(t).read();
    if (!v)
        return std::nullopt;
    // Cents, rounded half away from zero: (2 * 100 * num + den) / (2 * den) on the magnitude.
    Wide scaled = 0;
    const Wide mag = v->num < 0 ? -v->num : v->num;
    if (__builtin_mul_overflow(mag, Wide(200), &scaled))
        return std::nullopt;
    const Wide cents = (scaled + v->den) / (2 * v->den);
    if (cents >= kLimit)
        return std::nullopt;
    const qint64 signedCents = v->num < 0 ? -qint64(cents) : qint64(cents);
    if (signedCents < 0 && sign == Sign::PlusOnly)
        return std::nullopt;
    return signedCents;
}

bool isSum(const QString& text) {
    const QString t = plainSum(text);
    // An operator after the first character; a leading minus alone is a negative amount.
    for (qsizetype i = 1; i < t.size(); ++i)
        if (QStringLiteral("+-*/").contains(t[i]))
            return true;
    return false;
}

std::optional<qint64> parseTyped(const QString& text, Sign sign) {
    const std::optional<qint64> cents =
        parseDecimal(reinterpret_cast<const char16_t*>(text.utf16()), text.size(),
                     sign == Sign::MinusAllowed, 12);
    // The limit holds for the amount as stored too: 999999999999.995 would round up to 13
    // digits, which the edit dialog could not take back.
    if (!cents || *cents >= kLimit || *cents <= -kLimit)
        return std::nullopt;
    return cents;
}

std::optional<qint64> readStored(QByteArrayView utf8) {
    // Stored values come from this program ("12.50") or from a file made elsewhere;
    // 15 integer digits keep any single value far from the 64-bit edge.
    QByteArrayView t = utf8.trimmed();
    return parseDecimal(t.data(), t.size(), true, 15);
}

qint64 parseStored(QByteArrayView utf8) {
    return readStored(utf8).value_or(0);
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
