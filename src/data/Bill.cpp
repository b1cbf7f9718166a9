#include "Bill.h"

#include "XlsxSheet.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace Bill {

namespace {

constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;

// Where each of a row's values stands in a format's columns, by the names it may have.
struct Columns {
    Format format;
    // Names that all stand in the header row of the format, and tell it.
    QStringList marks;
    QStringList time, type, counterparty, goods, direction, amount, status, orderNo;
};

const QList<Columns>& layouts() {
    static const QList<Columns> all = {
        {Format::WeChat,
         {"交易时间", "交易类型", "交易对方", "收/支", "交易单号"},
         {"交易时间"},
         {"交易类型"},
         {"交易对方"},
         {"商品"},
         {"收/支"},
         {"金额(元)", "金额（元）", "金额"},
         {"当前状态"},
         {"交易单号"}},
        {Format::Alipay,
         {"交易时间", "交易对方", "收/支", "交易订单号"},
         {"交易时间"},
         {"交易分类"},
         {"交易对方"},
         {"商品说明"},
         {"收/支"},
         {"金额", "金额（元）"},
         {"交易状态"},
         {"交易订单号"}},
        // Alipay's earlier columns.
        {Format::Alipay,
         {"交易号", "交易创建时间", "交易对方", "收/支"},
         {"付款时间", "交易创建时间"},
         {"类型"},
         {"交易对方"},
         {"商品名称"},
         {"收/支"},
         {"金额（元）", "金额(元)"},
         {"交易状态"},
         {"交易号"}},
        {Format::WeChatMerchant,
         {"交易时间", "微信订单号", "商户订单号", "交易状态"},
         {"交易时间"},
         {"交易类型"},
         {"用户标识"},
         {"商品名称"},
         {},
         {"订单金额", "应结订单金额"},
         {"交易状态"},
         {"微信订单号"}},
        {Format::AlipayMerchant,
         {"支付宝交易号", "商户订单号", "业务类型"},
         {"完成时间", "创建时间"},
         {"业务类型"},
         {"对方账户"},
         {"商品名称"},
         {},
         {"订单金额（元）", "订单金额(元)"},
         {"业务类型"},
         {"支付宝交易号"}},
    };
    return all;
}

// A cell as bills write it: without the tab some put after long numbers (so that a sheet
// keeps them as text), the backtick of merchant bills, and the spaces around it.
QString clean(QString cell) {
    cell = cell.trimmed();
    if (cell.startsWith(u'`'))
        cell.remove(0, 1);
    cell.remove(u'\t');
    return cell.trimmed();
}

// The records of a CSV text, each with the line it begins on; a quoted field may hold
// commas, doubled quotes and line breaks.
QList<std::pair<int, QStringList>> parseCsv(QStringView text) {
    QList<std::pair<int, QStringList>> out;
    QStringList fields;
    QString field;
    bool quoted = false, any = false;
    int line = 1, startLine = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == u'"' && field.trimmed().isEmpty()) {
            quoted = true;
            any = true;
            field.clear();
        } else if (c == u',') {
            fields.append(field);
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            fields.append(field);
            out.append({startLine, fields});
            fields.clear();
            field.clear();
            any = false;
            startLine = ++line;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty()) {
        fields.append(field);
        out.append({startLine, fields});
    }
    return out;
}

// The text of a CSV bill: UTF-8 when it is that, else GB18030 (GBK's superset), as
// Alipay writes it.
QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QStringDecoder gb("GB18030");
        text = gb.isValid() ? gb(bytes) : QString::fromLatin1(bytes);
    }
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

int indexOf(const QStringList& header, const QStringList& names) {
    for (const QString& n : names) {
        const qsizetype i = header.indexOf(n);
        if (i >= 0)
            return int(i);
    }
    return -1;
}

// An Excel serial day ("45678.5") as a time stamp; empty when it is none.
QString fromSerial(const QString& cell) {
    bool ok = false;
    const double serial = cell.toDouble(&ok);
    if (!ok || serial < 1 || serial > 2958465)
        return QString();
    // A serial is a wall-clock time: counted without any time zone (local time would add
    // Asia/Shanghai's offset of 1899, 8:05:43, and turn 12:45:27 into 12:39:44).
    const qint64 seconds = qRound64(serial * 86400.0);
    const QDate day = QDate(1899, 12, 30).addDays(seconds / 86400);
    return QDateTime(day, QTime(0, 0).addSecs(int(seconds % 86400)), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Direction directionOf(const QString& text) {
    if (text == u"收入")
        return Direction::Income;
    if (text == u"支出")
        return Direction::Spending;
    return Direction::Neither;
}

// "收入：1笔 28.50元", "已支出:2笔,100.00元", "#交易合计：3笔，商家实收共28.50元".
std::optional<Summary> summaryOf(const QString& line) {
    static const QRegularExpression shape(
        QStringLiteral("^#?(收入|支出|中性交易|不计收支|已收入|已支出|交易合计)[：:]\\s*(\\d+)\\s*"
                       "笔[^\\d]*([\\d,]+\\.\\d{1,2})\\s*元"));
    const QRegularExpressionMatch m = shape.match(line.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    Summary s;
    const QString what = m.captured(1);
    s.direction = what.contains(u"收入") || what == u"交易合计" ? Direction::Income
                  : what.contains(u"支出")                      ? Direction::Spending
                                                                : Direction::Neither;
    s.text = line.trimmed();
    s.count = m.captured(2).toLongLong();
    s.cents = parseAmount(m.captured(3));
    return s;
}

Result<Bill> fromRecords(const QList<std::pair<int, QStringList>>& records) {
    Bill bill;
    const Columns* layout = nullptr;
    QStringList header;
    qsizetype at = 0;
    for (; at < records.size() && !layout; ++at) {
        QStringList cells;
        for (const QString& c : records[at].second)
            cells.append(clean(c));
        for (const Columns& l : layouts()) {
            if (std::all_of(l.marks.begin(), l.marks.end(),
                            [&](const QString& m) { return cells.contains(m); })) {
                layout = &l;
                header = cells;
                break;
            }
        }
        if (!layout)
            if (const std::optional<Summary> s = summaryOf(cells.join(u',')))
                bill.summary.append(*s);
    }
    if (!layout)
        return Error{
            QStringLiteral("无法识别这个账单。应是微信支付或支付宝导出的账单（CSV 或 xlsx 文件），"
                           "其中有一行列名，如“交易时间、交易对方、收/支、金额、交易单号”。")};
    bill.format = layout->format;
    // The first of the time columns that a row fills: Alipay's earlier bill leaves the time
    // of payment empty for a trade never paid.
    QList<int> times;
    for (const QString& name : layout->time)
        if (header.contains(name))
            times.append(int(header.indexOf(name)));
    const int time = times.isEmpty() ? -1 : times.front(), type = indexOf(header, layout->type),
              party = indexOf(header, layout->counterparty), goods = indexOf(header, layout->goods),
              dir = indexOf(header, layout->direction), amount = indexOf(header, layout->amount),
              status = indexOf(header, layout->status), order = indexOf(header, layout->orderNo);
    if (time < 0 || amount < 0 || order < 0)
        return Error{QStringLiteral("这个%1缺少“交易时间”“金额”或订单号一列，无法导入。")
                         .arg(formatName(bill.format))};
    const bool merchant =
        bill.format == Format::WeChatMerchant || bill.format == Format::AlipayMerchant;
    for (; at < records.size(); ++at) {
        const int line = records[at].first;
        const QStringList& raw = records[at].second;
        const auto cell = [&](int i) {
            return i >= 0 && i < raw.size() ? clean(raw[i]) : QString();
        };
        // The summary after the rows (Alipay's old bill, the merchant bills), and lines of
        // dashes or notes; a row has its time and its order number.
        const QString first = cell(0);
        QStringList cells;
        for (const QString& c : raw)
            cells.append(clean(c));
        if (const std::optional<Summary> s = summaryOf(cells.join(u','))) {
            bill.summary.append(*s);
            continue;
        }
        // WeChat Pay's merchant bill ends with its totals under a row of their names.
        if (first == u"总交易单数") {
            if (at + 1 < records.size() && records[at + 1].second.size() >= 2) {
                const QStringList& totals = records[at + 1].second;
                Summary s;
                s.direction = Direction::Income;
                s.count = clean(totals[0]).toLongLong();
                s.cents = std::max<qint64>(parseAmount(totals[1]), 0);
                s.text = QStringLiteral("总交易单数：%1，应结订单总金额：%2")
                             .arg(clean(totals[0]), clean(totals[1]));
                bill.summary.append(s);
            }
            break;
        }
        if (raw.size() < 3 || cell(order).isEmpty() || first.startsWith(u'#') ||
            first.startsWith(u'-'))
            continue;
        Row r;
        r.line = line;
        for (const int t : times)
            if (r.time.isEmpty())
                r.time = cell(t);
        if (!r.time.isEmpty() && r.time.front().isDigit() && !r.time.contains(u'-'))
            r.time = fromSerial(r.time); // a date an xlsx keeps as a number
        r.type = cell(type);
        r.counterparty = cell(party);
        r.goods = cell(goods);
        r.status = cell(status);
        r.orderNo = cell(order);
        r.amountText = cell(amount);
        r.cents = parseAmount(r.amountText);
        if (merchant) {
            // A merchant's bill lists payments to the shop, and refunds.
            const bool refund = r.type.contains(u"退款") || r.status.contains(u"REFUND") ||
                                r.status.contains(u"退款");
            r.directionText = refund ? QStringLiteral("退款") : QStringLiteral("收入");
            r.direction = refund ? Direction::Neither : Direction::Income;
        } else {
            r.directionText = cell(dir);
            r.direction = directionOf(r.directionText);
        }
        bill.rows.append(r);
    }
    return bill;
}

} // namespace

QString formatName(Format f) {
    switch (f) {
    case Format::WeChat:
        return QStringLiteral("微信支付账单");
    case Format::Alipay:
        return QStringLiteral("支付宝账单");
    case Format::WeChatMerchant:
        return QStringLiteral("微信支付商户账单");
    case Format::AlipayMerchant:
        return QStringLiteral("支付宝商家账单");
    }
    return QString();
}

qint64 parseAmount(QString text) {
    text = clean(text);
    text.remove(u'¥').remove(u'￥').remove(u',').remove(u' ');
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        text.remove(0, 1);
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,13})(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return -1;
    const QString fraction = m.captured(2).leftJustified(2, u'0');
    return m.captured(1).toLongLong() * 100 + fraction.toLongLong();
}

QStringList splitCsvLine(QStringView line) {
    const QList<std::pair<int, QStringList>> r = parseCsv(line);
    return r.isEmpty() ? QStringList() : r.front().second;
}

Result<Bill> read(const QByteArray& bytes) {
    if (bytes.startsWith("PK\x03\x04")) {
        const Result<QList<QStringList>> sheet = XlsxSheet::firstSheet(bytes);
        if (!sheet)
            return Error{sheet.error()};
        QList<std::pair<int, QStringList>> records;
        for (qsizetype i = 0; i < sheet->size(); ++i)
            records.append({int(i + 1), sheet->at(i)});
        return fromRecords(records);
    }
    return fromRecords(parseCsv(decode(bytes)));
}

Result<Bill> readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("无法打开账单文件：%1").arg(f.errorString())};
    if (f.size() > kMaxBytes)
        return Error{QStringLiteral("这个文件太大（超过 64 MB），不像是一份账单。")};
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Error{QStringLiteral("无法读取账单文件：%1").arg(f.errorString())};
    return read(bytes);
}

} // namespace Bill
