#include "Report.h"

#include "FileCopy.h"
#include "Measure.h"
#include "Money.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <vector>

namespace Report {

namespace {
// "yyyy-MM" at the start of a time stamp as a month count; -1 for anything else.
int monthIndex(QByteArrayView time) {
    // Only the first seven bytes are looked at. "2024-03" gives 2024 * 12 + 2 = 24290;
    // neighbouring months differ by 1 even across the end of a year.
    if (time.size() < 7 || time[4] != '-')
        return -1;
    int year = 0, month = 0;
    for (int i = 0; i < 4; ++i) {
        if (time[i] < '0' || time[i] > '9')
            return -1;
        year = year * 10 + (time[i] - '0');
    }
    for (int i = 5; i < 7; ++i) {
        if (time[i] < '0' || time[i] > '9')
            return -1;
        month = month * 10 + (time[i] - '0');
    }
    return month >= 1 && month <= 12 ? year * 12 + month - 1 : -1;
}

// Has to count as the text version does, because monthly() compares the two.
int monthIndex(const QDate& d) {
    return d.year() * 12 + d.month() - 1;
}

bool needsQuotes(QByteArrayView f) {
    for (char c : f)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}
} // namespace

QList<Month> monthly(const JournalRows& rows, const QDate& from, const QDate& to) {
    QList<Month> months;
    const int first = monthIndex(from), last = monthIndex(to);
    if (last < first)
        return months;
    months.reserve(last - first + 1);
    // Takes the count apart again: 24290 / 12 is 2024 and 24290 % 12 + 1 is 3, so March 2024. The
    // list holds one entry per month without gaps, which is why m - first can serve as the index
    // below.
    for (int m = first; m <= last; ++m)
        months.append({QDate(m / 12, m % 12 + 1, 1), KindTotals()});
    const Journal& j = rows.journal();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype row = rows.row(i);
        // An unreadable time gives -1, which lies before any real range. Such a row is in no
        // month, so the months may add up to less than the whole list.
        const int m = monthIndex(j.utf8(row, Journal::Time));
        if (m >= first && m <= last)
            months[m - first].totals.count(j.utf8(row, Journal::Kind), j.cents(row));
    }
    return months;
}

QByteArray csvField(QByteArrayView utf8, bool isText) {
    QByteArray out;
    // The apostrophe goes in before the quoting and so ends up inside the quotes: =A1,B1 becomes
    // "'=A1,B1". Numbers are passed with isText false, or -0.30 would turn into text.
    if (isText && !utf8.isEmpty() &&
        (utf8[0] == '=' || utf8[0] == '+' || utf8[0] == '-' || utf8[0] == '@' || utf8[0] == '\t' ||
         utf8[0] == '\r'))
        out += '\'';
    out += utf8;
    if (!needsQuotes(out))
        return out;
    // Inner quotes are doubled before the outer pair is added, which must stay single: a"b becomes
    // "a""b".
    out.replace("\"", "\"\"");
    return '"' + out + '"';
}

namespace {

QByteArray headerLine(const QStringList& headers) {
    QByteArray line;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (i)
            line += ',';
        line += csvField(headers[i].toUtf8());
    }
    return line + "\r\n";
}

QByteArray totalsCsv(qsizetype count, const KindTotals& totals) {
    QByteArray out = "\r\n";
    for (const auto& [what, value] : totalsLines(count, totals))
        out += csvField(what.toUtf8()) + ',' + csvField(value.toUtf8(), false) + "\r\n";
    return out;
}

// Hands the last bytes to the system and puts the file in place, checking that all of
// `written` landed. `expected` sizes the message of a full disk.
Result<bool> commitChecked(QSaveFile& file, const QString& path, qint64 written, qint64 expected) {
    // The last write may only have reached Qt's own buffer; a failure to hand it to the
    // system (a full disk) is not reported by commit() in Qt 6.4, which then puts an
    // empty file in place. Flush first, and check what landed.
    if (!file.flush() || !file.commit()) {
        // The message is made first, because cancelWriting() puts an error text of its own in
        // place of the cause.
        Error why = FileCopy::cannotWrite(file, expected);
        file.cancelWriting();
        return why;
    }
    // The size is read from the final path, as commit() has moved the temporary file there. A
    // short file is removed so that nobody takes it for a complete one.
    if (const qint64 landed = QFileInfo(path).size(); landed != written) {
        QFile::remove(path);
        return Error{QStringLiteral("写入 %1 不完整（%2 字节中只写入了 %3 字节），磁盘可能已满")
                         .arg(path)
                         .arg(written)
                         .arg(landed)};
    }
    return true;
}

QString amountOrOutOfRange(qint64 cents, bool overflowed) {
    return overflowed ? QStringLiteral("超出范围") : Money::formatAmount(cents);
}

} // namespace

QList<std::pair<QString, QString>> totalsLines(qsizetype count, const KindTotals& totals) {
    // One flag covers all the sums: once it is set, the three amounts read as out of range and
    // only the count still shows.
    const bool over = totals.overflowed();
    return {{QStringLiteral("条数"), QString::number(count)},
            {QStringLiteral("买入合计"), amountOrOutOfRange(totals.buyCents(), over)},
            {QStringLiteral("卖出合计"), amountOrOutOfRange(totals.sellCents(), over)},
            {QStringLiteral("结余"), amountOrOutOfRange(totals.balanceCents(), over)}};
}

namespace {
// The item names met so far, each with its place in the totals: an open table of views
// into the journal's own texts, so that nothing is copied per row. A journal names a few
// dozen items over millions of rows, so the lookup is all there is to it per row; a
// general hash table spends most of a row's time in its hash and its buckets.
class ItemIndex {
public:
    // The name's place, or -1 with a free slot taken for it (give it with add()).
    qsizetype find(QByteArrayView name) {
        for (size_t i = hashOf(name) & m_mask;; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (s.at < 0) {
                m_free = &s;
                m_freeName = name;
                return -1;
            }
            if (s.name == name)
                return s.at;
        }
    }
    void add(qsizetype at) {
        *m_free = Slot{m_freeName, at};
        if (++m_used * 2 > m_slots.size())
            grow();
    }

private:
    struct Slot {
        QByteArrayView name;
        qsizetype at = -1;
    };
    static size_t hashOf(QByteArrayView name) {
        // The length and a few bytes at both ends (in UTF-8 a Chinese character is three):
        // enough to tell a few dozen names apart, and cheap. Equal hashes are compared.
        const auto* p = reinterpret_cast<const uchar*>(name.data());
        const size_t n = size_t(name.size());
        quint64 h = n;
        if (n > 0)
            h = h << 24 | quint64(p[0]) << 16 | quint64(p[n / 2]) << 8 | p[n - 1];
        if (n > 3)
            h = h << 24 | quint64(p[1]) << 16 | quint64(p[n - 2]) << 8 | p[n - 4];
        h *= 0xff51afd7ed558ccdULL;
        return size_t(h ^ (h >> 31));
    }
    void grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Slot& s : old) {
            if (s.at < 0)
                continue;
            size_t i = hashOf(s.name) & m_mask;
            while (m_slots[i].at >= 0)
                i = (i + 1) & m_mask;
            m_slots[i] = s;
        }
    }

    std::vector<Slot> m_slots = std::vector<Slot>(64);
    size_t m_mask = 63;
    size_t m_used = 0;
    Slot* m_free = nullptr;
    QByteArrayView m_freeName;
};
} // namespace

void KindQuantities::count(const QString& unit, qint64 quantity, qint64 amount) {
    overflowed = overflowed || !Money::addChecked(cents, amount);
    for (auto& [known, sum] : byUnit)
        if (known == unit) {
            overflowed = overflowed || !Money::addChecked(sum, quantity);
            return;
        }
    byUnit.emplace_back(unit, quantity);
}

QList<ItemTotal> totalsByItem(const JournalRows& rows, bool measures) {
    const Journal& j = rows.journal();
    // Most journals have no quantity at all: no entry is looked up then.
    measures = measures && j.hasMeasures();
    QList<ItemTotal> out;
    ItemIndex index;
    const qsizetype n = rows.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype row = rows.row(i);
        const QByteArrayView name = j.utf8(row, Journal::Item);
        qsizetype at = index.find(name);
        if (at < 0) {
            at = out.size();
            index.add(at);
            out.append(ItemTotal{QString::fromUtf8(name), 0, {}});
        }
        ItemTotal& t = out[at];
        ++t.count;
        t.totals.count(j.kindCode(row), j.cents(row));
        if (!measures)
            continue;
        const std::optional<qint64> quantity =
            Measure::readQuantity(j.measure(row, Journal::Quantity));
        const KindCode kind = j.kindCode(row);
        if (quantity && (kind == KindCode::Buy || kind == KindCode::Sell))
            (kind == KindCode::Buy ? t.bought : t.sold)
                .count(QString::fromUtf8(j.measure(row, Journal::Unit)), *quantity, j.cents(row));
    }
    return out;
}

QStringList itemTotalsHeaders(bool measures) {
    QStringList h = {QStringLiteral("物品名称"), QStringLiteral("条数"), QStringLiteral("买入"),
                     QStringLiteral("卖出"), QStringLiteral("结余")};
    if (measures)
        h << QStringLiteral("买入数量") << QStringLiteral("买入均价") << QStringLiteral("卖出数量")
          << QStringLiteral("卖出均价");
    return h;
}

namespace {
QString quantityText(const KindQuantities& q) {
    if (q.overflowed)
        return QStringLiteral("超出范围");
    QStringList parts;
    for (const auto& [unit, sum] : q.byUnit)
        parts << (unit.isEmpty() ? Measure::formatQuantity(sum)
                                 : Measure::formatQuantity(sum) + u' ' + unit);
    return parts.join(QStringLiteral("、"));
}

QString averageText(const KindQuantities& q) {
    if (q.byUnit.empty() || q.overflowed)
        return QString();
    if (q.byUnit.size() > 1)
        return QStringLiteral("单位不一");
    const std::optional<qint64> average = Measure::averageCents(q.cents, q.byUnit.front().second);
    return average ? Money::formatAmount(*average) : QString();
}
} // namespace

QStringList itemTotalsCells(const ItemTotal& t, bool measures) {
    const bool over = t.totals.overflowed();
    QStringList cells = {t.item, QString::number(t.count),
                         amountOrOutOfRange(t.totals.buyCents(), over),
                         amountOrOutOfRange(t.totals.sellCents(), over),
                         amountOrOutOfRange(t.totals.balanceCents(), over)};
    if (measures)
        cells << quantityText(t.bought) << averageText(t.bought) << quantityText(t.sold)
              << averageText(t.sold);
    return cells;
}

Result<bool> writeItemCsv(const QList<ItemTotal>& totals, qsizetype count, const KindTotals& all,
                          const QString& path, bool measures) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("无法写入 %1（%2）").arg(path, file.errorString())};
    FileCopy::ownerOnly(file);
    QByteArray out = "\xef\xbb\xbf" + headerLine(itemTotalsHeaders(measures));
    for (const ItemTotal& t : totals) {
        const QStringList cells = itemTotalsCells(t, measures);
        for (qsizetype i = 0; i < cells.size(); ++i)
            out += (i ? "," : "") + csvField(cells[i].toUtf8(), i == 0);
        out += "\r\n";
    }
    out += totalsCsv(count, all);
    if (file.write(out) != out.size()) {
        Error why = FileCopy::cannotWrite(file, out.size());
        file.cancelWriting();
        return why;
    }
    return commitChecked(file, path, out.size(), out.size());
}

Error cannotWrite(const QFileDevice& file, qint64 needed) {
    return FileCopy::cannotWrite(file, needed);
}

QStringList measureHeaders() {
    return {QStringLiteral("数量"), QStringLiteral("单位"), QStringLiteral("单价")};
}

Result<bool> writeCsv(const JournalRows& rows, const QStringList& headers, const QString& path,
                      const Progress& progress, const std::vector<qint64>& balances,
                      bool measures) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("无法写入 %1（%2）").arg(path, file.errorString())};
    FileCopy::ownerOnly(file); // the books are nobody else's business
    QByteArray buffer;
    buffer.reserve(1 << 20);
    qint64 written = 0;
    buffer += "\xef\xbb\xbf" + headerLine(headers);
    const Journal& j = rows.journal();
    const qsizetype n = rows.size();
    const bool withBalance = balances.size() == size_t(n) && n > 0;
    const auto flush = [&] {
        const bool ok = file.write(buffer) == buffer.size();
        written += buffer.size();
        buffer.clear();
        return ok;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype row = rows.row(i);
        buffer += QByteArray::number(i + 1);
        for (int f : {Journal::Time, Journal::Kind, Journal::Item}) {
            buffer += ',';
            buffer += csvField(j.utf8(row, f));
        }
        buffer += ',';
        // An amount that is no number goes out as it is stored, not as the 0 it counts as.
        if (j.amountIsNumber(row))
            buffer += Money::formatAmount(j.cents(row)).toLatin1();
        else
            buffer += csvField(j.utf8(row, Journal::Amount));
        buffer += ',';
        buffer += csvField(j.utf8(row, Journal::Remark));
        // The quantity and the price as the numbers they are stored as; the unit as text.
        for (int f = 0; measures && f < Journal::MeasureCount; ++f) {
            buffer += ',';
            buffer += csvField(j.measure(row, f), f == Journal::Unit);
        }
        if (withBalance) {
            buffer += ',';
            buffer += Money::formatAmount(balances[size_t(i)]).toLatin1();
        }
        buffer += "\r\n";
        if (buffer.size() >= (1 << 20)) {
            if (!flush()) {
                Error why = FileCopy::cannotWrite(file, n * 64);
                file.cancelWriting();
                return why;
            }
            if (progress && !progress(i + 1, n)) {
                file.cancelWriting();
                return false;
            }
        }
    }
    buffer += totalsCsv(n, rows.kindTotals());
    if (!flush()) {
        Error why = FileCopy::cannotWrite(file, n * 64);
        file.cancelWriting();
        return why;
    }
    return commitChecked(file, path, written, n * 64);
}

} // namespace Report
