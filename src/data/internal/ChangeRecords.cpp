#include "ChangeRecords.h"

#include "Schema.h"
#include "Sqlite.h"

namespace ChangeRecords {

const Operation* operation(QByteArrayView op) {
    for (const Operation& o : kOperations)
        if (op == QByteArrayView(o.stored))
            return &o;
    return nullptr;
}

qint64 nextId(Db& db) {
    // A file of an earlier version gets the change log and the bin with its first change,
    // and one with the tables the indexes it lacks.
    if (!Schema::isCurrent(db))
        Schema::upgrade(db);
    Stmt q(db, "SELECT max(coalesce((SELECT max(id) FROM tb_jy), 0), "
               "coalesce((SELECT max(id) FROM tb_bin), 0), "
               "coalesce((SELECT max(entry) FROM tb_log), 0)) + 1");
    q.step();
    return q.int64(0);
}

namespace {
// The entry's columns as the engine holds them, Null and all: undo gives back exactly what
// was there.
const QByteArray& beginSql() {
    static const QByteArray sql =
        "INSERT INTO tb_log (at, op, entry, state, was_there, " + Schema::logColumns("was") +
        ", now_there) SELECT ?1, ?2, ?3, 0, j.id IS NOT NULL, " + Schema::entryColumns("j.") +
        ", 0 FROM (SELECT 1) LEFT JOIN tb_jy j ON j.id = ?3";
    return sql;
}
const QByteArray& finishSql() {
    static const QByteArray sql = "UPDATE tb_log SET (now_there, " + Schema::logColumns("now") +
                                  ") = (SELECT j.id IS NOT NULL, " + Schema::entryColumns("j.") +
                                  " FROM (SELECT 1) LEFT JOIN tb_jy j ON j.id = tb_log.entry) "
                                  "WHERE seq = ?1";
    return sql;
}
qint64 record(Db& db, Stmt& add, const char* op, qint64 id, const QString& at) {
    add.bind(1, at).bind(2, QString::fromLatin1(op)).bind(3, id).step();
    add.reset();
    return db.lastInsertRowId();
}
} // namespace

qint64 begin(Db& db, const char* op, qint64 id, const QString& at) {
    if (!Schema::isCurrent(db))
        Schema::upgrade(db);
    db.exec("UPDATE tb_log SET state = 2 WHERE state = 1");
    Stmt add(db, beginSql().constData());
    return record(db, add, op, id, at);
}

void finish(Db& db, qint64 seq) {
    Stmt q(db, finishSql().constData());
    q.bind(1, seq).step();
}

Batch::Batch(QString source) : m_source(std::move(source)) {}
Batch::~Batch() = default;

qint64 Batch::begin(Db& db, const char* op, qint64 id, const QString& at) {
    // The first record brings the file up to date and ends what could be redone; the
    // others only add their records, through statements made once.
    const qint64 seq =
        m_first == 0 ? ChangeRecords::begin(db, op, id, at) : record(db, *m_add, op, id, at);
    if (m_first == 0) {
        m_first = seq;
        m_add = std::make_unique<Stmt>(db, beginSql().constData());
        m_finish = std::make_unique<Stmt>(db, finishSql().constData());
        m_mark =
            std::make_unique<Stmt>(db, "UPDATE tb_log SET batch = ?2, source = ?3 WHERE seq = ?1");
    }
    m_mark->bind(1, seq).bind(2, m_first);
    if (m_source.isEmpty())
        m_mark->bindNull(3);
    else
        m_mark->bind(3, m_source);
    m_mark->step();
    m_mark->reset();
    return seq;
}

void Batch::finish(qint64 seq) {
    m_finish->bind(1, seq).step();
    m_finish->reset();
}

void keepInBin(Db& db, qint64 id, const QString& at) {
    static const QByteArray sql = "INSERT OR REPLACE INTO tb_bin (id, " + Schema::entryColumns() +
                                  ", deleted) SELECT id, " + Schema::entryColumns() +
                                  ", ?2 FROM tb_jy WHERE id = ?1";
    Stmt q(db, sql.constData());
    q.bind(1, id).bind(2, at).step();
}

int valueCount() {
    return int(Schema::entryValues().size());
}

QString shownName(const QString& op) {
    const Operation* o = operation(op.toUtf8());
    return o ? QString::fromUtf8(o->shown) : op;
}

// The values of an entry from columns `first` on (in the order of Schema::entryValues()),
// with its id.
JournalEntry entryAt(Stmt& q, int first, qint64 id) {
    return {id,
            q.text(first),
            q.text(first + 1),
            q.text(first + 2),
            q.text(first + 3),
            q.text(first + 4),
            q.text(first + 5),
            q.text(first + 6),
            q.text(first + 7),
            q.text(first + 8),
            q.text(first + 9),
            q.text(first + 10)};
}

// The statement that reads an entry's values, of the file as it is now.
QByteArray readEntrySql(Db& db) {
    return "SELECT " + Schema::entryColumnsIn(db, "tb_jy") + " FROM tb_jy WHERE id = ?1";
}
std::optional<JournalEntry> readEntry(Stmt& q, qint64 id) {
    const bool there = q.bind(1, id).step();
    std::optional<JournalEntry> e = there ? std::optional(entryAt(q, 0, id)) : std::nullopt;
    q.reset();
    return e;
}
std::optional<JournalEntry> readEntry(Db& db, qint64 id) {
    Stmt q(db, readEntrySql(db).constData());
    return readEntry(q, id);
}

} // namespace ChangeRecords
