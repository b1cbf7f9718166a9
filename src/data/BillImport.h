#pragma once

#include "Bill.h"
#include "EntryKind.h"
#include "Journal.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What a bill becomes in the journal: income a sale (卖出), spending a purchase (买入),
// each with its time, its amount, an item name from the goods or the counterparty, and a
// remark that names the counterparty and the order number. Rows that are neither, refunds,
// closed or failed trades, and orders imported before are skipped, each with its reason.
namespace BillImport {

enum class ItemFrom { Goods, Counterparty };

struct Planned {
    int row = 0;     // in the bill's rows
    QString skipped; // why it is skipped; empty when it is imported
    EntryKind kind = EntryKind::Sell;
    QString time; // "yyyy-MM-dd HH:mm:ss"
    QString item;
    QString remark;
    qint64 cents = 0;
    QString party; // the counterparty, when it names one
};

struct Plan {
    QList<Planned> rows;
    qint64 incomeCount = 0, incomeCents = 0;
    qint64 spendingCount = 0, spendingCents = 0;
    // The item names that are in neither list yet, for purchases and for sales.
    QStringList newBuyItems, newSellItems;
    qsizetype imported() const { return qsizetype(incomeCount + spendingCount); }
};

// The order numbers imported before, as the remarks of the journal's entries name them.
QSet<QString> importedOrders(const Journal& journal);

// The remark of an imported entry: "微信 张三 单号:4200001234".
QString remarkFor(Bill::Format format, const Bill::Row& row);

Plan plan(const Bill::Bill& bill, ItemFrom from, const QSet<QString>& imported,
          const QStringList& buyItems, const QStringList& sellItems);

// How the bill's own summary compares with what is imported, a line per side:
// "收入：账单 2 笔 30.00 元，导入 1 笔 28.50 元（跳过 1 笔：退款）". Empty lines when the
// bill has no summary of that side.
QStringList comparison(const Bill::Bill& bill, const Plan& plan);

} // namespace BillImport
