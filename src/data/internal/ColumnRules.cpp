/*
 * Checks one stored value against the rule of its column and words what is wrong so that it can
 * follow the column's name. The type is looked at first, then the range or form; values with a
 * structure of their own go to the readers in Measure, Credit, CloseRows and ChangeRecords.
 * Nothing is changed or remembered between calls, so a copy and a mere check can share it row by
 * row.
 */
#include "ColumnRules.h"

#include "ChangeRecords.h"
#include "CloseRows.h"
#include "Credit.h"
#include "Measure.h"
#include "Sqlite.h"

#include <QDate>
#include <QTime>

namespace ColumnRules {

using Schema::Rule;

namespace {

// Whether a stored time stamp is in the program's form, "yyyy-MM-dd HH:mm:ss", naming a
// real day and time of day. Checked on the bytes: a million of them go through here.
bool isTimeStamp(QByteArrayView t) {
    // The fixed length gives each position one meaning, and keeps the numbers to four digits at
    // most and the field index within the array.
    if (t.size() != 19)
        return false;
    int n[6] = {};
    int field = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const char separator = i == 4 || i == 7     ? '-'
                               : i == 10            ? ' '
                               : i == 13 || i == 16 ? ':'
                                                    : 0;
        if (separator) {
            if (c != separator)
                return false;
            // Five separators lead through six numbers: "2024-03-05 08:09:10" leaves 2024, 3, 5,
            // 8, 9 and 10.
            ++field;
        } else if (c < '0' || c > '9') {
            return false;
        } else {
            n[field] = n[field] * 10 + (c - '0');
        }
    }
    // Digits in the right places are not enough: 2023-02-30 and 24:00:00 get this far and are
    // refused here.
    return QDate::isValid(n[0], n[1], n[2]) && QTime::isValid(n[3], n[4], n[5]);
}

} // namespace

QString fault(const Stmt& q, int col, Rule rule, bool ownFile) {
    // The engine lets a column hold a value of another type and converts it when asked, so the
    // type has to be settled before a number or text is read.
    const bool null = q.isNull(col), integer = q.isInteger(col), text = q.isText(col);
    switch (rule) {
    case Rule::Key:
    case Rule::EntryNumber:
        if (!integer)
            return QStringLiteral("不是整数");
        // CloseRows::begin() writes this 0. A Key of 0 goes on to the range check and is refused.
        if (rule == Rule::EntryNumber && q.int64(col) == 0)
            return QString(); // a change of no entry: a day's close
        return q.int64(col) >= 1 && q.int64(col) <= Schema::kMaxKey
                   ? QString()
                   : QStringLiteral("超出了本软件使用的范围（1 到 %1）").arg(Schema::kMaxKey);
    case Rule::Integer:
        return integer ? QString() : QStringLiteral("不是整数");
    case Rule::Flag:
        return integer && (q.int64(col) == 0 || q.int64(col) == 1)
                   ? QString()
                   : QStringLiteral("既不是 0 也不是 1");
    case Rule::IntegerOrNull:
        return null || integer ? QString() : QStringLiteral("不是整数");
    case Rule::Count:
    case Rule::Cents:
    case Rule::CentsOrNull: {
        // A Null under Count or Cents passes by this and is refused as no integer.
        if (null && rule == Rule::CentsOrNull)
            return QString();
        if (!integer)
            return QStringLiteral("不是整数");
        const qint64 most = rule == Rule::Count ? Schema::kMaxKey : Schema::kMaxCents;
        return q.int64(col) >= 0 && q.int64(col) <= most
                   ? QString()
                   : QStringLiteral("超出了本软件使用的范围（0 到 %1）").arg(most);
    }
    case Rule::Text:
        return text ? QString() : QStringLiteral("不是文本");
    case Rule::TextOrNull:
        return null || text ? QString() : QStringLiteral("不是文本");
    case Rule::TimeStamp:
    case Rule::TimeStampOrNull:
        // In the program's own file any text will do, but a number is still refused, and a Null
        // passes only where the rule allows it.
        return (text && (ownFile || isTimeStamp(q.utf8(col)))) ||
                       (null && rule == Rule::TimeStampOrNull)
                   ? QString()
                   : QStringLiteral("不是本软件写的格式（年-月-日 时:分:秒）");
    case Rule::QuantityOrNull:
        // The reader's result is only tested for being there; the number it read is not used, here
        // or in the cases for prices and payments.
        return null || (text && Measure::readQuantity(q.utf8(col)))
                   ? QString()
                   : QStringLiteral("不是本软件写的数量");
    case Rule::PriceOrNull:
        return null || (text && Measure::readPrice(q.utf8(col)))
                   ? QString()
                   : QStringLiteral("不是本软件写的单价");
    case Rule::FlagOrNull:
        return null || (integer && (q.int64(col) == 0 || q.int64(col) == 1))
                   ? QString()
                   : QStringLiteral("既不是 0 也不是 1");
    case Rule::PaymentsOrNull:
        return null || (text && Credit::read(q.utf8(col)))
                   ? QString()
                   : QStringLiteral("不是本软件写的付款记录");
    case Rule::Day:
        // The size is in bytes, so a day written with characters longer than one byte is refused
        // before it is parsed.
        return text && q.utf8(col).size() == 10 &&
                       QDate::fromString(q.text(col), QStringLiteral("yyyy-MM-dd")).isValid()
                   ? QString()
                   : QStringLiteral("不是本软件写的日期（年-月-日）");
    case Rule::CloseOrNull:
        return null || (text && CloseRows::isClose(q.utf8(col)))
                   ? QString()
                   : QStringLiteral("不是本软件写的日结");
    case Rule::ChangeOp:
        // The lookup gives null for a name outside kOperations, so an operation added to that list
        // is accepted here as well.
        return text && ChangeRecords::operation(q.utf8(col))
                   ? QString()
                   : QStringLiteral("不是本软件记下的操作");
    case Rule::UndoState:
        // CloseRows::begin() writes a new record with 0 and turns each 1 into 2.
        return null || (integer && q.int64(col) >= 0 && q.int64(col) <= 2)
                   ? QString()
                   : QStringLiteral("不是本软件记下的撤销状态");
    // These two give no fault, whatever the value. With no default label, a compiler can warn of a
    // rule that lacks a case, which would otherwise pass as faultless too.
    case Rule::Password:
    case Rule::SettingRow:
        break; // copied by their own rules
    }
    return QString();
}

} // namespace ColumnRules
