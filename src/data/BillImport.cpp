/*
 * Turns a parsed bill into a plan of journal entries, writing nothing to the journal itself. The
 * order numbers already in the journal's remarks are gathered first and handed to the planning
 * step, which gives every bill row an entry, either to be imported or with a reason for skipping
 * it. The finished plan is then set against the bill's own totals. The remark ties one import to
 * the next: the order number written into it is what a later import looks for.
 */
#include "BillImport.h"

#include "Money.h"

#include <QDateTime>
#include <QMap>

namespace BillImport {

namespace {

// Written into remarks by remarkFor and searched for by importedOrders; with a changed mark, rows
// imported under the old one would no longer be recognised.
const QString kOrderMark = QStringLiteral("单号:");

// A bill's time as the journal stores one; empty when it is none.
QString timeOf(const QString& text) {
    // The first shape that fits wins. "2026/3/5 9:07" has single digits and no seconds, so only
    // the last fits, giving "2026-03-05 09:07:00".
    for (const char* shape : {"yyyy-MM-dd HH:mm:ss", "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                              "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm"}) {
        const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(shape));
        if (t.isValid())
            return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return QString();
}

// Why a row is not imported; empty when it is.
QString skipReason(const Bill::Row& r) {
    // The order decides which reason is given. A merchant bill's refund also has the direction
    // Neither, so refunds are tested before that. Where a reason quotes the bill's text, it
    // follows a "：", at which comparison cuts it off to group the rows.
    const QString s = r.status;
    if (r.directionText == u"退款" || s.contains(u"退款") || s.contains(u"REFUND"))
        return QStringLiteral("退款");
    if (s.contains(u"关闭") || s.contains(u"失败") || s.contains(u"撤销") || s.contains(u"CLOSED"))
        return QStringLiteral("交易关闭或失败");
    if (r.direction == Bill::Direction::Neither)
        return QStringLiteral("不计收支");
    // Covers both a zero amount and the -1 that stands for text that is no amount.
    if (r.cents <= 0)
        return QStringLiteral("金额不对：%1").arg(r.amountText);
    if (timeOf(r.time).isEmpty())
        return QStringLiteral("时间不对：%1").arg(r.time);
    return QString();
}

bool meaningful(const QString& text) {
    return !text.isEmpty() && text != u"/" && text != u"-";
}

// Falls back from the preferred field to the other one, then to a fixed word, so the item is never
// empty. With goods preferred but given as "/", the counterparty is used.
QString itemOf(const Bill::Row& r, ItemFrom from) {
    const QString first = from == ItemFrom::Goods ? r.goods : r.counterparty;
    const QString second = from == ItemFrom::Goods ? r.counterparty : r.goods;
    if (meaningful(first))
        return first.left(50);
    if (meaningful(second))
        return second.left(50);
    return r.direction == Bill::Direction::Income ? QStringLiteral("收款") : QStringLiteral("付款");
}

QString shortName(Bill::Format f) {
    return f == Bill::Format::WeChat || f == Bill::Format::WeChatMerchant
               ? QStringLiteral("微信")
               : QStringLiteral("支付宝");
}

} // namespace

// Searches the remark's UTF-8 bytes and decodes only the order number, which runs from the mark to
// the next space or the end. "微信 单号:42 abc" gives "42", so a note added after a space does no
// harm.
QSet<QString> importedOrders(const Journal& journal) {
    QSet<QString> out;
    const QByteArray mark = kOrderMark.toUtf8();
    journal.forEachRow([&](qsizetype, size_t place) {
        const QByteArrayView remark = journal.utf8At(place, Journal::Remark);
        const qsizetype at = remark.indexOf(mark);
        if (at < 0)
            return true;
        QByteArrayView rest = remark.sliced(at + mark.size());
        const qsizetype end = rest.indexOf(' ');
        out.insert(QString::fromUtf8(end < 0 ? rest : rest.first(end)));
        return true;
    });
    return out;
}

// The counterparty is cut to 40 characters but the order number is kept whole, since
// importedOrders must read back exactly what plan compares.
QString remarkFor(Bill::Format format, const Bill::Row& row) {
    QStringList parts = {shortName(format)};
    if (meaningful(row.counterparty))
        parts << row.counterparty.left(40);
    parts << kOrderMark + row.orderNo;
    return parts.join(u' ');
}

Plan plan(const Bill::Bill& bill, ItemFrom from, const QSet<QString>& imported,
          const QStringList& buyItems, const QStringList& sellItems) {
    Plan p;
    // Grows with each row taken, so an order number repeated within the bill is imported once.
    // Skipped rows are not added: a closed trade does not block a later good row with the same
    // number.
    QSet<QString> seen = imported;
    for (qsizetype i = 0; i < bill.rows.size(); ++i) {
        const Bill::Row& r = bill.rows[i];
        Planned e;
        e.row = int(i);
        e.skipped = skipReason(r);
        if (e.skipped.isEmpty() && seen.contains(r.orderNo))
            e.skipped = QStringLiteral("已导入过");
        // Rows of neither direction become Buy here too, but skipReason has already ruled them
        // out, so they reach no total.
        e.kind = r.direction == Bill::Direction::Income ? EntryKind::Sell : EntryKind::Buy;
        e.time = timeOf(r.time);
        e.item = itemOf(r, from);
        e.remark = remarkFor(bill.format, r);
        e.cents = r.cents;
        if (meaningful(r.counterparty))
            e.party = r.counterparty.left(40);
        if (e.skipped.isEmpty()) {
            seen.insert(r.orderNo);
            const bool sale = e.kind == EntryKind::Sell;
            (sale ? p.incomeCount : p.spendingCount) += 1;
            (sale ? p.incomeCents : p.spendingCents) += e.cents;
            const QStringList& listed = sale ? sellItems : buyItems;
            QStringList& fresh = sale ? p.newSellItems : p.newBuyItems;
            // New names are gathered for each side separately and once each; an item known only
            // for purchases is still new for a sale.
            if (!listed.contains(e.item) && !fresh.contains(e.item))
                fresh.append(e.item);
        }
        p.rows.append(e);
    }
    return p;
}

// The plan must come from this same bill, as its row numbers index bill.rows.
QStringList comparison(const Bill::Bill& bill, const Plan& plan) {
    QStringList out;
    for (const bool income : {true, false}) {
        const Bill::Direction side = income ? Bill::Direction::Income : Bill::Direction::Spending;
        const Bill::Summary* summary = nullptr;
        // The first summary line of a side is the one compared; later ones are ignored.
        for (const Bill::Summary& s : bill.summary)
            if (s.direction == side && !summary)
                summary = &s;
        const qint64 count = income ? plan.incomeCount : plan.spendingCount;
        const qint64 cents = income ? plan.incomeCents : plan.spendingCents;
        QString line =
            QStringLiteral("%1：").arg(income ? QStringLiteral("收入") : QStringLiteral("支出"));
        if (summary)
            line += QStringLiteral("账单 %1 笔 %2 元，")
                        .arg(summary->count)
                        .arg(Money::formatAmount(summary->cents));
        line += QStringLiteral("导入 %1 笔 %2 元").arg(count).arg(Money::formatAmount(cents));
        // The rows of that side left out, by their reasons.
        QMap<QString, int> reasons;
        // "金额不对：abc" counts under "金额不对", so rows that differ only in the quoted text share one
        // reason.
        for (const Planned& e : plan.rows)
            if (!e.skipped.isEmpty() && bill.rows[e.row].direction == side)
                ++reasons[e.skipped.section(u'：', 0, 0)];
        // Reasons appear only when count or sum differs from the bill's. If the bill says 3 rows
        // and one was refunded, the line ends with "（跳过 退款 1 笔）".
        if (summary && (summary->count != count || summary->cents != cents)) {
            QStringList why;
            for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
                why << QStringLiteral("%1 %2 笔").arg(it.key()).arg(it.value());
            line += why.isEmpty()
                        ? QStringLiteral("（与账单不符）")
                        : QStringLiteral("（跳过 %1）").arg(why.join(QStringLiteral("，")));
        }
        out << line;
    }
    return out;
}

} // namespace BillImport
