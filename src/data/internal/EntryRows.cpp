#include "EntryRows.h"

#include "Schema.h"
#include "Sqlite.h"

namespace EntryRows {

QByteArray columns(Db& db, const char* table, bool measures) {
    const QByteArray all = Schema::entryColumnsIn(db, table);
    if (measures)
        return all;
    const QList<QByteArray> each = all.split(',');
    return each.mid(0, Journal::FieldCount).join(',');
}

bool append(const Stmt& q, int first, qint64 id, Journal& into, bool measures) {
    const QByteArrayView fields[Journal::FieldCount] = {
        q.utf8(first), q.utf8(first + 1), q.utf8(first + 2), q.utf8(first + 3), q.utf8(first + 4)};
    if (!into.append(id, fields))
        return false;
    if (!measures)
        return true;
    // Most entries have no quantity: three Nulls, looked at and passed.
    const int m = first + Journal::FieldCount;
    if (q.isNull(m) && q.isNull(m + 1) && q.isNull(m + 2))
        return true;
    const QByteArrayView measure[Journal::MeasureCount] = {q.utf8(m), q.utf8(m + 1), q.utf8(m + 2)};
    if (into.setMeasure(id, measure))
        return true;
    into.remove(into.size() - 1);
    return false;
}

} // namespace EntryRows
