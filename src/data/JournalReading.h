#pragma once

#include "Journal.h"
#include "Result.h"

#include <limits>

class DataSession;

// The journal read in parts: the first rows at once, the rest in turns, so that a window
// shows a journal of millions before it is read whole. Each part is a statement of its
// own that takes the entries after the last one read, in the order of ids, and holds no
// lock between turns: the program may write in between, and an entry it changes that
// was not read yet is read as it is then. Another program's write between turns makes
// the reading start again.
class JournalReading {
public:
    explicit JournalReading(DataSession& session) : m_session(session) {}

    // Empties `into` and reads from the first entry on at the next part.
    void start(Journal& into);
    enum class Part {
        More,    // entries are left to read
        Done,    // `into` holds the whole journal
        Restart, // another program changed the file: `into` was emptied, read anew next
    };
    // Reads up to `maxRows` more entries into `into` (the journal start() was given), or
    // as many as `budgetMs` allows, the first of them in any case. On failure `into` keeps
    // the entries read so far.
    Result<Part> readPart(Journal& into, qsizetype maxRows, qint64 budgetMs);
    // Reads the rest in one go.
    Result<Part> readRest(Journal& into);

    // Gives up the reading under way.
    void stop() { m_started = false; }
    // Whether a reading is under way (started, not done).
    bool underWay() const { return m_started && !m_done; }
    // The id up to which `into` holds every entry of the file (none before the first part).
    qint64 lastId() const { return m_lastId; }
    // How many entries the file holds, at most: the highest id.
    qint64 expectedRows() const { return m_expected; }

private:
    DataSession& m_session;
    bool m_started = false;
    bool m_done = false;
    bool m_first = true;
    qint64 m_lastId = std::numeric_limits<qint64>::min();
    qint64 m_expected = 0;
};
