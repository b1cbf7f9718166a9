#pragma once

#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The bills that WeChat Pay and Alipay export, read into one shape. The format is told from
// the file's header lines and column names, not from its name: WeChat Pay's personal bill
// (CSV in UTF-8, or its xlsx), Alipay's personal bill (CSV in GB18030 or UTF-8, old and new
// columns), and the merchant bills of both, as far as their columns go.
namespace Bill {

enum class Format { WeChat, Alipay, WeChatMerchant, AlipayMerchant };
// "微信支付账单", "支付宝账单", "微信支付商户账单", "支付宝商家账单".
QString formatName(Format f);

// Which way the money went, as the bill says.
enum class Direction { Income, Spending, Neither };

struct Row {
    int line = 0; // where it stands in the file, from 1 (a sheet's row in an xlsx)
    QString time; // as the bill has it
    QString type; // 交易类型 / 交易分类 / 业务类型
    QString counterparty;
    QString goods;
    QString directionText; // 收入, 支出, 不计收支, /, or empty
    Direction direction = Direction::Neither;
    QString amountText; // as the bill has it
    qint64 cents = -1;  // -1 when the text is no amount
    QString status;
    QString orderNo; // without the tab and the quote marks bills put around it
};

// One of the bill's own summary lines: "收入：1笔 28.50元".
struct Summary {
    Direction direction = Direction::Neither;
    QString text; // as the bill has it
    qint64 count = 0;
    qint64 cents = 0;
};

struct Bill {
    Format format = Format::WeChat;
    QList<Row> rows;
    QList<Summary> summary;
};

// Reads a bill from its bytes; an xlsx is told from its zip signature. A file of no known
// format is refused with what was expected.
Result<Bill> read(const QByteArray& bytes);
// The same from a file; a file too big for a bill (over 64 MiB) is refused unread.
Result<Bill> readFile(const QString& path);

// An amount as bills write it, "¥28.50", "28.50", "1,234.50", "`28.50", to cents; -1 when
// it is none.
qint64 parseAmount(QString text);
// The fields of one CSV line, quotes and doubled quotes undone.
QStringList splitCsvLine(QStringView line);

} // namespace Bill
