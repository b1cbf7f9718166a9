/*
 * Reads entries from the journal or the bin into a Journal, leaving out groups of values the file
 * cannot hold. columns() and append() must get the same parts, because append() finds each value
 * by counting columns in the order columns() listed them.
 */
#include "EntryRows.h"

#include "Schema.h"
#include "Sqlite.h"

namespace EntryRows {

Parts partsIn(Db& db) {
    return {Schema::mayHoldMeasures(db), Schema::mayHoldCredit(db)};
}

QByteArray columns(Db& db, const char* table, Parts parts) {
    const QList<QByteArray> each = Schema::entryColumnsIn(db, table).split(',');
    // The list is cut by position: the plain fields, then the measures, then the credit values to
    // the end.
    QList<QByteArray> taken = each.mid(0, Journal::FieldCount);
    if (parts.measures)
        taken += each.mid(Journal::FieldCount, Journal::MeasureCount);
    if (parts.credit)
        taken += each.mid(Journal::FieldCount + Journal::MeasureCount);
    return taken.join(',');
}

bool append(const Stmt& q, int first, qint64 id, Journal& into, Parts parts) {
    const QByteArrayView fields[Journal::FieldCount] = {
        q.utf8(first), q.utf8(first + 1), q.utf8(first + 2), q.utf8(first + 3), q.utf8(first + 4)};
    if (!into.append(id, fields))
        return false;
    // Most entries have none of the extra values: Nulls, looked at and passed.
    QByteArrayView extra[Journal::ExtraCount];
    bool any = false;
    int c = first + Journal::FieldCount;
    const auto take = [&](int from, int count) {
        // The column moves on for a Null too, which keeps it in step with the value's index.
        for (int f = from; f < from + count; ++f, ++c)
            if (!q.isNull(c)) {
                extra[f] = q.utf8(c);
                any = true;
            }
    };
    if (parts.measures)
        take(Journal::Quantity, Journal::MeasureCount);
    if (parts.credit)
        take(Journal::Party, Journal::ExtraCount - Journal::MeasureCount);
    if (!any || into.setMeasure(id, extra))
        return true;
    // The entry just added is the last one, so removing that takes back the half-made addition.
    into.remove(into.size() - 1);
    return false;
}

} // namespace EntryRows
