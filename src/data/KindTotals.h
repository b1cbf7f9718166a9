#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What a report adds up: the amounts bought, the amounts sold and the balance (sold less
// bought), each exact in cents. An entry of any other kind counts in neither.
class KindTotals {
public:
    // Counts one entry in (or, with add false, out again) by its stored kind text.
    void count(QByteArrayView kindUtf8, qint64 cents, bool add = true);

    qint64 buyCents() const { return m_buy; }
    qint64 sellCents() const { return m_sell; }
    qint64 balanceCents() const { return m_balance; }
    // A sum went beyond what a total can hold: none of the three is to be shown.
    bool overflowed() const { return m_overflowed; }

private:
    qint64 m_buy = 0;
    qint64 m_sell = 0;
    qint64 m_balance = 0;
    bool m_overflowed = false;
};
