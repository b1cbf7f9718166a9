#include "DayClose.h"

#include "Credit.h"
#include "Money.h"

#include <QHash>

#include <cstring>

namespace DayClose {

namespace {

// The day of a time stamp as stored, "yyyy-MM-dd ...", as its first ten bytes.
QByteArray dayKey(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

bool add(qint64& sum, qint64 cents) {
    return !qAddOverflow(sum, cents, &sum);
}

// Counts the journal's row into the figures of its day: the entry, and on credit what of
// it was still owed at the end of that day.
void countEntry(const Journal& j, qsizetype row, Figures& f) {
    ++f.entries;
    const qint64 cents = j.cents(row);
    const bool sale = j.kindCode(row) == KindCode::Sell;
    if (j.kindCode(row) == KindCode::Other)
        return;
    bool ok = add(sale ? f.sold : f.bought, cents);
    if (j.hasMeasures() && j.measure(row, Journal::Credit) == QByteArrayView("1")) {
        const QByteArray dayEnd =
            j.utf8(row, Journal::Time)
                .first(std::min<qsizetype>(10, j.utf8(row, Journal::Time).size()))
                .toByteArray() +
            " 23:59:59";
        qint64 paid = 0;
        for (const Credit::Payment& p :
             Credit::read(j.measure(row, Journal::Paid)).value_or(std::vector<Credit::Payment>()))
            if (p.at.toLatin1() <= dayEnd)
                ok = ok && add(paid, p.cents);
        ok = ok && add(sale ? f.creditSold : f.creditBought, cents) &&
             add(sale ? f.unpaidSold : f.unpaidBought, cents - paid);
    }
    f.overflowed = f.overflowed || !ok;
}

// Counts every payment made from `first` to `last` (both "yyyy-MM-dd") into the figures
// of its day: `at(day)` gives them, or null for a day not counted.
template <class At>
void countPayments(const Journal& j, const QByteArray& first, const QByteArray& last, At&& at) {
    if (!j.hasMeasures())
        return;
    // What the stamps of every day counted begin with: the day, or the month.
    qsizetype same = 0;
    while (same < first.size() && same < last.size() && first[same] == last[same])
        ++same;
    const QByteArrayView shared(first.constData(), same);
    j.forEachMeasured([&](qint64 id, const auto& field) {
        // Read only when a payment may be of those days: most texts hold none of them.
        const QByteArrayView paid = field(Journal::Paid);
        if (paid.isEmpty() || !paid.contains(shared))
            return;
        const qsizetype row = j.rowOf(id);
        if (row < 0)
            return;
        const bool sale = j.kindCode(row) == KindCode::Sell;
        for (const Credit::Payment& p :
             Credit::read(paid).value_or(std::vector<Credit::Payment>())) {
            const QByteArray day = p.at.left(10).toLatin1();
            if (day < first || day > last)
                continue;
            if (Figures* f = at(day))
                f->overflowed = f->overflowed || !add(sale ? f->received : f->paidOut, p.cents);
        }
    });
}

// Calls f(row) for each row whose time stamp begins with `prefix` ("yyyy-MM-dd" for a
// day, "yyyy-MM" for a month): the whole day, to its last second.
template <class F> void forEachRowOf(const Journal& j, QByteArrayView prefix, F&& f) {
    j.forEachRow([&](qsizetype row, size_t place) {
        const QByteArrayView t = j.utf8At(place, Journal::Time);
        if (t.size() >= prefix.size() &&
            std::memcmp(t.data(), prefix.data(), size_t(prefix.size())) == 0)
            f(row);
        return true;
    });
}

} // namespace

Figures figures(const Journal& journal, const QDate& day) {
    Figures f;
    f.day = day;
    const QByteArray key = dayKey(day);
    forEachRowOf(journal, key, [&](qsizetype row) { countEntry(journal, row, f); });
    countPayments(journal, key, key, [&](const QByteArray&) { return &f; });
    return f;
}

QList<Figures> month(const Journal& journal, const QDate& day) {
    const QDate first(day.year(), day.month(), 1);
    QList<Figures> days(first.daysInMonth());
    for (qsizetype d = 0; d < days.size(); ++d)
        days[d].day = first.addDays(d);
    // The day of the month, from a stamp's bytes 8 and 9.
    const auto index = [](QByteArrayView stamp) {
        return stamp.size() >= 10 ? (stamp[8] - '0') * 10 + (stamp[9] - '0') - 1 : -1;
    };
    forEachRowOf(journal, dayKey(first).left(7), [&](qsizetype row) {
        const int d = index(journal.utf8(row, Journal::Time));
        if (d >= 0 && d < days.size())
            countEntry(journal, row, days[d]);
    });
    countPayments(journal, dayKey(first), dayKey(days.last().day),
                  [&](const QByteArray& stamp) -> Figures* {
                      const int d = index(stamp);
                      return d >= 0 && d < days.size() ? &days[d] : nullptr;
                  });
    return days;
}

QString differenceText(const Close& c) {
    const std::optional<qint64> d = c.difference();
    if (!d)
        return QString();
    if (*d == 0)
        return QStringLiteral("无差额");
    return (*d > 0 ? QStringLiteral("长款 %1 元") : QStringLiteral("短款 %1 元"))
        .arg(Money::formatAmount(*d > 0 ? *d : -*d));
}

QList<ItemDay> byItem(const Journal& journal, const QDate& day) {
    QList<ItemDay> out;
    QHash<QByteArray, qsizetype> at;
    forEachRowOf(journal, dayKey(day), [&](qsizetype row) {
        const QByteArray item = journal.utf8(row, Journal::Item).toByteArray();
        auto found = at.constFind(item);
        if (found == at.cend()) {
            found = at.insert(item, out.size());
            out.append(ItemDay{QString::fromUtf8(item)});
        }
        ItemDay& d = out[*found];
        ++d.entries;
        if (journal.kindCode(row) != KindCode::Other &&
            !add(journal.kindCode(row) == KindCode::Sell ? d.sold : d.bought, journal.cents(row)))
            d.overflowed = true;
    });
    return out;
}

namespace {
QString yuan(qint64 cents) {
    return QStringLiteral("%1 元").arg(Money::formatAmount(cents));
}
} // namespace

QList<Line> figureLines(const Figures& f, bool credit) {
    QList<Line> out = {{QStringLiteral("笔数"), QString::number(f.entries)}};
    if (f.overflowed) {
        out.append({QStringLiteral("金额"), QStringLiteral("超出范围")});
        return out;
    }
    out.append({{QStringLiteral("卖出"), yuan(f.sold)},
                {QStringLiteral("买入"), yuan(f.bought)},
                {QStringLiteral("净额（卖出 − 买入）"), yuan(f.net())}});
    if (credit)
        out.append({{QStringLiteral("赊账卖出未收"), yuan(f.unpaidSold)},
                    {QStringLiteral("收回欠款"), yuan(f.received)},
                    {QStringLiteral("赊账买入未付"), yuan(f.unpaidBought)},
                    {QStringLiteral("付出欠款"), yuan(f.paidOut)}});
    return out;
}

QList<Line> lines(const Close& c, bool credit) {
    QList<Line> out = {
        {QStringLiteral("日期"), c.figures.day.toString(QStringLiteral("yyyy-MM-dd"))}};
    out += figureLines(c.figures, credit);
    if (c.figures.overflowed)
        return out;
    out.append({QStringLiteral("上日结存"), c.opening ? yuan(*c.opening) : QStringLiteral("未填")});
    out.append({QStringLiteral("应有现金"), yuan(c.expected())});
    if (c.counted) {
        out.append({QStringLiteral("实点现金"), yuan(*c.counted)});
        out.append({QStringLiteral("差额"), differenceText(c)});
    }
    if (!c.note.isEmpty())
        out.append({QStringLiteral("备注"), c.note});
    if (!c.saved.isEmpty())
        out.append({QStringLiteral("结账时间"), c.saved});
    if (!c.reopened.isEmpty())
        out.append({QStringLiteral("重新打开"), c.reopened});
    return out;
}

} // namespace DayClose
