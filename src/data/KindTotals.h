#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstring>

// Which of the two kinds a stored kind text names, as one byte a pass can test quickly;
// Other for any other text.
enum class KindCode : quint8 { Other, Buy, Sell };

inline KindCode kindCodeOf(QByteArrayView utf8) {
    if (utf8.size() != 6)
        return KindCode::Other;
    if (std::memcmp(utf8.data(), "\xe4\xb9\xb0\xe5\x85\xa5", 6) == 0) // 买入
        return KindCode::Buy;
    if (std::memcmp(utf8.data(), "\xe5\x8d\x96\xe5\x87\xba", 6) == 0) // 卖出
        return KindCode::Sell;
    return KindCode::Other;
}

// What a report adds up: the amounts bought, the amounts sold and the balance (sold less
// bought), each exact in cents. An entry of any other kind counts in neither.
class KindTotals {
public:
    // Counts one entry in (or, with add false, out again). Without a branch on the kind:
    // a query runs it once per row, and the kinds come in no order a guess could follow.
    void count(KindCode kind, qint64 cents, bool add = true) {
        static constexpr qint64 toBalance[] = {0, -1, 1};
        const int k = int(kind);
        const qint64 c = add ? cents : -cents;
        const bool over = qAddOverflow(m_byKind[k], c, &m_byKind[k]) |
                          qAddOverflow(m_balance, toBalance[k] * c, &m_balance);
        m_overflowed = m_overflowed || (over && k != 0);
    }
    void count(QByteArrayView kindUtf8, qint64 cents, bool add = true) {
        count(kindCodeOf(kindUtf8), cents, add);
    }

    qint64 buyCents() const { return m_byKind[int(KindCode::Buy)]; }
    qint64 sellCents() const { return m_byKind[int(KindCode::Sell)]; }
    qint64 balanceCents() const { return m_balance; }
    // A sum went beyond what a total can hold: none of the three is to be shown.
    bool overflowed() const { return m_overflowed; }
    // How many of the entries counted have an amount that is no number, counted as 0.
    qint64 notNumbers() const { return m_notNumbers; }
    void countNotNumber(bool add = true) { m_notNumbers += add ? 1 : -1; }

private:
    qint64 m_byKind[3] = {0, 0, 0}; // by KindCode; what Other adds up is never shown
    qint64 m_balance = 0;
    bool m_overflowed = false;
    qint64 m_notNumbers = 0;
};
