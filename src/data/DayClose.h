#pragma once

#include "Journal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The day's close: what came in and went out on one day, and the cash the drawer should
// hold after it. Counted from the journal in memory; every sum is exact in cents.
namespace DayClose {

struct Figures {
    QDate day;
    qint64 entries = 0;
    qint64 bought = 0, sold = 0; // every entry of the day
    // Of those, the ones on credit, and what of them was still owed at the day's end.
    qint64 creditBought = 0, creditSold = 0;
    qint64 unpaidBought = 0, unpaidSold = 0;
    // Payments made that day against entries on credit of any day: received for sales,
    // paid out for purchases.
    qint64 received = 0, paidOut = 0;
    bool overflowed = false; // a sum went out of range: none is to be shown

    qint64 net() const { return sold - bought; }
    // The cash that came in and went out: entries not on credit, and payments.
    qint64 cashIn() const { return sold - creditSold + received; }
    qint64 cashOut() const { return bought - creditBought + paidOut; }
    bool operator==(const Figures&) const = default;
};

// The figures of one day.
Figures figures(const Journal& journal, const QDate& day);
// The figures of each day of the month that `day` lies in, from its first day to its last.
QList<Figures> month(const Journal& journal, const QDate& day);

// A saved close: the figures as they were when it was saved, the cash counted, a note,
// when it was saved, and when it was opened again since (empty while it stands).
struct Close {
    Figures figures;
    std::optional<qint64> opening; // 上日结存
    std::optional<qint64> counted; // 实点现金
    QString note;
    QString saved;
    QString reopened;

    bool stands() const { return reopened.isEmpty(); }
    // 应有现金: what was there before, and the day's cash in less its cash out.
    qint64 expected() const { return opening.value_or(0) + figures.cashIn() - figures.cashOut(); }
    // 长款 (above 0) or 短款 (below), when the cash was counted.
    std::optional<qint64> difference() const {
        return counted ? std::optional<qint64>(*counted - expected()) : std::nullopt;
    }
    bool operator==(const Close&) const = default;
};

// "长款 12.00 元", "短款 0.50 元", "无差额", or empty when nothing was counted.
QString differenceText(const Close& c);

// The day's totals by item, in the order the items first come that day.
struct ItemDay {
    QString item;
    qint64 entries = 0;
    qint64 bought = 0, sold = 0;
    bool overflowed = false; // a sum went out of range: neither is to be shown
    bool operator==(const ItemDay&) const = default;
};
QList<ItemDay> byItem(const Journal& journal, const QDate& day);

// The close as its lines of a caption and a value, as the window lists them and the paper
// prints them: the credit figures only when `credit`, the cash only as far as it is known.
struct Line {
    QString caption, value;
    bool operator==(const Line&) const = default;
};
QList<Line> lines(const Close& c, bool credit);
// The figures' lines alone, without the day and the cash.
QList<Line> figureLines(const Figures& f, bool credit);

} // namespace DayClose
