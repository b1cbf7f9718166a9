#pragma once

#include "Journal.h"

#include <memory>

// The journal a main window shows, as another window may hold it: shared, so it lives as
// long as anyone holds it, and never changed in place while it is held. current() tells
// whether it is still what the main window shows; a query asks the file once it is not.
class JournalSnapshot {
public:
    JournalSnapshot() = default;
    JournalSnapshot(std::shared_ptr<const Journal> journal,
                    std::shared_ptr<const quint64> liveGeneration)
        : m_journal(std::move(journal)), m_live(std::move(liveGeneration)),
          m_generation(m_live ? *m_live : 0) {}

    // Empty when the main window had no journal of the file's to give.
    const Journal* journal() const { return m_journal.get(); }
    bool current() const { return m_journal && m_live && *m_live == m_generation; }

private:
    std::shared_ptr<const Journal> m_journal;
    std::shared_ptr<const quint64> m_live;
    quint64 m_generation = 0;
};
