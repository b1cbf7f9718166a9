#pragma once

#include "ChangeLog.h"
#include "JournalEntry.h"
#include "JournalReading.h"
#include "JournalSnapshot.h"
#include "JournalStore.h"
#include "Result.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class DataSession;
class JournalModel;
class QTimer;

// The main window's journal without the window: it owns the list's model, reads the
// journal, carries every change of this program into it in place with its exact total,
// and reads the file again whenever the list may no longer be the file's (another program
// wrote, a load failed, the total ran out of range, someone holds the journal). The
// window shows what it says.
class JournalKeeper : public QObject {
    Q_OBJECT
public:
    JournalKeeper(DataSession& session, QObject* parent = nullptr);

    JournalModel* model() const { return m_model; }

    // Reads the journal: the first rows at once, the rest in turns of the event loop
    // (loaded() tells when it is whole). A journal of a few thousand entries is read whole
    // before this returns. On failure the list is emptied (rows of a file that is gone
    // would mislead) and the error says why, here or through loaded().
    Status load();
    // Whether the rest of the journal is being read. The list holds every entry up to
    // the last one read, changes of this program included; the total is not known yet.
    bool loading() const { return m_reading.underWay(); }
    // Reads what is left of the journal now; as loaded() would say.
    Status finishLoading();
    // How much of it is read, in percent.
    int loadedPercent() const;
    // An entry just stored, changed or deleted through the store: the list follows in
    // place, or the journal is read again. `hintRow` is where the entry probably is (the
    // selected row), to spare a search; -1 when unknown.
    Status appendEntry(const JournalEntry& entry);
    Status changeEntry(const JournalEntry& entry, qsizetype hintRow = -1);
    Status removeEntry(qint64 id, qsizetype hintRow = -1);
    // Deletes the entry from the file and then from the list.
    Status deleteEntry(qint64 id, qsizetype hintRow = -1);
    // Entries back in the file (from the bin): the list takes each in its place.
    Status insertEntries(const QList<JournalEntry>& entries);
    // Undoes or redoes one change in the file, then in the list. A failure of the list
    // after the file changed is the step's `list` (the list is read again then).
    struct Stepped {
        ChangeLog::Step step;
        Status list = Done{};
    };
    Result<Stepped> step(ChangeLog::Direction direction);
    ChangeLog& changes() { return m_changes; }
    // The file was wiped: the list is emptied and the total counted in the file.
    Status clearAfterWipe();
    // Counts the total of all entries in the file, to be shown until the next change.
    Status recountTotal();

    // Whether the list shows the file's journal as it is now.
    bool isTheFilesJournal();
    // The journal for a query window, empty unless it is the file's.
    JournalSnapshot snapshot();

    // The status bar's total: "合计金额：24 元", "合计金额：超出范围", "合计金额：正在统计…"
    // while the journal is read, or the bare caption when there is no journal to count.
    QString totalText() const;
    // True once when the total has just run out of range, so the window warns once.
    bool takeOverflowWarning();

    static QString overflowWarning();
    // Once after a reading of the journal that found entries whose amount is no number:
    // how many, and what the program does with them; empty otherwise.
    QString takeNotNumbersWarning();

    // How many entries the first turn of a load reads (more than any screen shows), and
    // how long each later turn reads at most, so that keys are answered in between. A
    // screen reader asks one question at a time, each answered between two turns: with
    // one running, turns are shorter.
    static constexpr qsizetype kFirstRows = 4000;
    static constexpr int kTurnMs = 25;
    static constexpr int kTurnMsWithReader = 1;

signals:
    // The journal is read whole (the list and its total are the file's), or its reading
    // failed and the list was emptied: `error` says why, empty when it did not fail.
    void loaded(const QString& error);

private:
    // Reads one more turn of the journal; how the reading goes on.
    Status readTurn(qsizetype maxRows, qint64 budgetMs);
    void nextTurn();
    // The reading ended well: the list is the file's journal.
    void loadDone();
    Status loadFailed(const QString& error);
    // Whether an entry of this id is left to the reading under way, which will take it as
    // the file has it then.
    bool leftToReading(qint64 id) const { return loading() && id > m_reading.lastId(); }
    qsizetype rowOf(qint64 id, qsizetype hintRow) const;
    // The model is about to change in place: it must not be shared then.
    bool mayChangeInPlace();
    void changed();

    DataSession& m_session;
    JournalStore m_store;
    ChangeLog m_changes;
    JournalModel* m_model;
    JournalReading m_reading;
    QTimer* m_turns;
    // Whether the list shows the file's journal; false after a load failed.
    bool m_loaded = false;
    // A total counted in the file (after a wipe) rather than from the list.
    std::optional<qint64> m_fileTotal;
    bool m_overflowShown = false;
    bool m_overflowWarningDue = false;
    qint64 m_notNumbersTold = 0;
    bool m_notNumbersDue = false;
    // Goes up with every change of the list, so a snapshot knows when it is stale.
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
};
