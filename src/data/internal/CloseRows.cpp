/*
 * Builds SQL that turns a day's row of tb_close into a JSON object and back, checks such objects,
 * and writes the log records that carry them. The schema's column list drives the writing, the
 * reading and the check, so names and order agree. A change calls begin() first, then alters
 * tb_close, then passes the number it got to finish(), so one record holds the row from before and
 * from after.
 */
#include "CloseRows.h"

#include "Schema.h"
#include "Sqlite.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>

namespace CloseRows {

namespace {
// The columns of the close the log keeps: all but its number.
std::span<const Schema::Column> kept() {
    // Drops the first column by its place, so the row's number has to stay first in the
    // description of tb_close.
    return Schema::table(u"tb_close")->columns.subspan(1);
}
} // namespace

QByteArray asJson(const char* alias) {
    QByteArray out = "json_object(";
    // The first column is told by its address: each call of kept() views the same columns, not a
    // copy of them.
    for (const Schema::Column& c : kept())
        out += (&c == &kept().front() ? "'" : ", '") + QByteArray(c.name) + "', " + alias + '.' +
               c.name;
    return out + ')';
}

QByteArray columns() {
    QByteArray out;
    for (const Schema::Column& c : kept())
        out += (out.isEmpty() ? "" : ", ") + QByteArray(c.name);
    return out;
}

// For the column now_close the first part may read json_extract(now_close, '$.day'). A JSON null
// comes out as SQL Null, so an empty value survives the way there and back.
QByteArray fromJson(const QByteArray& column) {
    QByteArray out;
    for (const Schema::Column& c : kept())
        out += (out.isEmpty() ? "" : ", ") + QByteArray("json_extract(") + column + ", '$." +
               c.name + "')";
    return out;
}

// The side after the change is asked first. It is Null when the change took the close away, and
// then the side before it still names the day.
QByteArray dayOf(const char* prefix) {
    return QByteArray("json_extract(coalesce(") + prefix + "now_close, " + prefix +
           "was_close), '$.day')";
}

bool isClose(QByteArrayView utf8) {
    const QJsonDocument doc = QJsonDocument::fromJson(utf8.toByteArray());
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // With the number of members equal and each column found below, no member of another name can
    // be there.
    if (o.size() != qsizetype(kept().size()))
        return false;
    for (const Schema::Column& c : kept()) {
        // A missing member gives an undefined value, which is neither null, text nor number, so it
        // fits no rule.
        const QJsonValue v = o.value(QLatin1String(c.name));
        bool fits = false;
        switch (c.rule) {
        case Schema::Rule::Day:
            fits = v.isString() &&
                   QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd")).isValid();
            break;
        case Schema::Rule::Integer:
        case Schema::Rule::IntegerOrNull:
            // The cast to a whole number and back shows a fraction: 3.5 becomes 3 and no longer
            // matches.
            fits = (v.isNull() && c.rule == Schema::Rule::IntegerOrNull) ||
                   (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())));
            break;
        case Schema::Rule::Count:
        case Schema::Rule::Cents:
        case Schema::Rule::CentsOrNull: {
            const double most =
                double(c.rule == Schema::Rule::Count ? Schema::kMaxKey : Schema::kMaxCents);
            fits = (v.isNull() && c.rule == Schema::Rule::CentsOrNull) ||
                   (v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= most &&
                    v.toDouble() == double(qint64(v.toDouble())));
            break;
        }
        case Schema::Rule::Text:
            fits = v.isString();
            break;
        case Schema::Rule::TimeStamp:
        case Schema::Rule::TimeStampOrNull:
            fits = (v.isNull() && c.rule == Schema::Rule::TimeStampOrNull) ||
                   (v.isString() &&
                    QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        .isValid());
            break;
        // A rule without a case here is refused, so a new kind of column in tb_close needs one
        // before its records pass.
        default:
            break;
        }
        if (!fits)
            return false;
    }
    return true;
}

qint64 begin(Db& db, const char* op, const QString& day, const QString& at) {
    // The upgrade comes first because the statements below name columns that an earlier file may
    // lack.
    if (!Schema::isCurrent(db))
        Schema::upgrade(db);
    db.exec("UPDATE tb_log SET state = 2 WHERE state = 1");
    static const QByteArray sql =
        "INSERT INTO tb_log (at, op, entry, state, was_there, now_there, was_close) "
        "VALUES (?1, ?2, 0, 0, 0, 0, (SELECT " +
        asJson("c") + " FROM tb_close c WHERE c.day = ?3))";
    // The inner SELECT gives Null for a day without a close, which records that there was none.
    // Entry 0 stands for no entry.
    Stmt add(db, sql.constData());
    add.bind(1, at).bind(2, QString::fromLatin1(op)).bind(3, day).step();
    return db.lastInsertRowId();
}

// Call it after tb_close was changed, since it reads the row as it finds it; a row that is gone
// leaves now_close Null.
void finish(Db& db, qint64 seq, const QString& day) {
    static const QByteArray sql = "UPDATE tb_log SET now_close = (SELECT " + asJson("c") +
                                  " FROM tb_close c WHERE c.day = ?2) WHERE seq = ?1";
    Stmt q(db, sql.constData());
    q.bind(1, seq).bind(2, day).step();
}

} // namespace CloseRows
