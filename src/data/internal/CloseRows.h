#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class Db;

// The days' closes (tb_close) as the change log keeps them: each side of a record holds
// the day's row as a JSON object of its columns (its number aside), written and read back
// by the engine, so that an undo gives back exactly what was there.
namespace CloseRows {

// The row of tb_close `alias` as that object: "json_object('day', c.day, ...)".
QByteArray asJson(const char* alias);
// The columns of tb_close that the object holds, joined by ", ", and the values of the
// object in `column` in the same order, as SQL.
QByteArray columns();
QByteArray fromJson(const QByteArray& column);
// The day a log row's close is of, as SQL over its columns.
QByteArray dayOf(const char* prefix = "");

// Whether the text is such an object, as the program writes one.
bool isClose(QByteArrayView utf8);

// A change of the close of `day` begins: what was undone can no longer be redone, and a new
// record takes the close as it is now. Returns the record's number.
qint64 begin(Db& db, const char* op, const QString& day, const QString& at);
// The change is made: the record takes the close as it is after it.
void finish(Db& db, qint64 seq, const QString& day);

} // namespace CloseRows
