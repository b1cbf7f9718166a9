#include "JournalReading.h"

#include "EntryRows.h"
#include "Schema.h"
#include "SessionRun.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <utility>

void JournalReading::start(Journal& into) {
    into.clear();
    m_started = true;
    m_done = false;
    m_first = true;
    m_lastId = std::numeric_limits<qint64>::min();
    m_expected = 0;
}

Result<JournalReading::Part> JournalReading::readRest(Journal& into) {
    return readPart(into, std::numeric_limits<qsizetype>::max(), -1);
}

Result<JournalReading::Part> JournalReading::readPart(Journal& into, qsizetype maxRows,
                                                      qint64 budgetMs) {
    Q_ASSERT(m_started);
    if (m_done)
        return Part::Done;
    return m_session.run(QStringLiteral("读取账目"), [&](Db& db) -> Result<Part> {
        if (std::exchange(m_first, false)) {
            // The last id: a cheap, close guess at the number of entries, to spare the
            // growing of a large journal.
            Stmt last(db, "SELECT max(rowid) FROM tb_jy");
            m_expected = last.step() ? std::clamp<qint64>(last.int64(0), 0, 50000000) : 0;
            into.reserve(qsizetype(m_expected));
            m_session.markJournalLoaded(dataVersion(db));
        } else if (m_session.journalChangedSinceLoad()) {
            start(into);
            return Part::Restart;
        }
        QElapsedTimer clock;
        clock.start();
        // Asked at each part: the program may have added an entry with a quantity since.
        const EntryRows::Parts parts = EntryRows::partsIn(db);
        const QByteArray sql = "SELECT rowid, " + EntryRows::columns(db, "tb_jy", parts) +
                               " FROM tb_jy WHERE rowid > ?1 ORDER BY rowid";
        Stmt q(db, sql.constData());
        q.bind(1, m_lastId);
        qsizetype read = 0;
        bool more = false;
        while (q.step()) {
            const qint64 id = q.int64(0);
            if (!EntryRows::append(q, 1, id, into, parts))
                return Error{QStringLiteral("读取账目失败：账目太多，内存放不下")};
            m_lastId = id;
            // The clock is looked at now and then: it costs more than a row.
            if (++read >= maxRows ||
                (budgetMs >= 0 && read % 512 == 0 && clock.elapsed() >= budgetMs)) {
                more = true;
                break;
            }
        }
        if (more)
            return Part::More;
        m_done = true;
        into.squeeze();
        return Part::Done;
    });
}
