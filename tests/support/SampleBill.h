#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// A WeChat Pay bill of `rows` rows made here, not taken from anyone: its header and rows
// only, a third income and the rest spending, every order number different.
inline QByteArray sampleWeChatBill(int rows) {
    QString csv = QStringLiteral("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,"
                                 "交易单号,商户单号,备注\n");
    for (int i = 0; i < rows; ++i)
        csv += QStringLiteral(
                   "2026-06-15 %1:%2:%3,商户消费,店%4,货%5,%6,¥%7.%8,零钱,支付成功,%9\t,/,/\n")
                   .arg(i / 3600 % 24, 2, 10, QChar(u'0'))
                   .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                   .arg(i % 60, 2, 10, QChar(u'0'))
                   .arg(i % 30)
                   .arg(i % 7)
                   .arg(i % 3 ? QStringLiteral("支出") : QStringLiteral("收入"))
                   .arg(i + 1)
                   .arg(i % 100, 2, 10, QChar(u'0'))
                   .arg(4200000000LL + i);
    return csv.toUtf8();
}
