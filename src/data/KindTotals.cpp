#include "KindTotals.h"

#include "Money.h"

namespace {
// The stored kind texts, compared as bytes as they lie in the journal.
constexpr char kBuyUtf8[] = "\xe4\xb9\xb0\xe5\x85\xa5";  // 买入
constexpr char kSellUtf8[] = "\xe5\x8d\x96\xe5\x87\xba"; // 卖出
} // namespace

void KindTotals::count(QByteArrayView kindUtf8, qint64 cents, bool add) {
    const qint64 signedCents = add ? cents : -cents;
    bool ok = true;
    if (kindUtf8 == QByteArrayView(kBuyUtf8)) {
        ok = Money::addChecked(m_buy, signedCents) && Money::addChecked(m_balance, -signedCents);
    } else if (kindUtf8 == QByteArrayView(kSellUtf8)) {
        ok = Money::addChecked(m_sell, signedCents) && Money::addChecked(m_balance, signedCents);
    }
    m_overflowed = m_overflowed || !ok;
}
