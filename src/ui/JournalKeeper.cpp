#include "JournalKeeper.h"

#include "BusyWork.h"
#include "DataSession.h"
#include "JournalModel.h"
#include "Money.h"

#include <QAccessible>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

JournalKeeper::JournalKeeper(DataSession& session, QObject* parent)
    : QObject(parent), m_session(session), m_store(session), m_changes(session),
      m_model(new JournalModel(this)), m_reading(session), m_turns(new QTimer(this)) {
    m_turns->setSingleShot(true);
    connect(m_turns, &QTimer::timeout, this, &JournalKeeper::nextTurn);
}

void JournalKeeper::changed() {
    ++*m_generation;
    m_fileTotal.reset();
    if (!m_model->totalOverflowed()) {
        m_overflowShown = false;
        return;
    }
    if (!m_overflowShown) // said once, not at every change after
        m_overflowWarningDue = true;
    m_overflowShown = true;
}

Status JournalKeeper::load() {
    m_turns->stop();
    m_loaded = false;
    m_fileTotal.reset();
    // A journal of its own, whoever holds the one before.
    m_model->setJournal(Journal());
    m_model->readRows([this](Journal& j) {
        m_reading.start(j);
        return 0;
    });
    ++*m_generation;
    return readTurn(kFirstRows, -1);
}

Status JournalKeeper::finishLoading() {
    while (loading()) {
        if (Status s = readTurn(std::numeric_limits<qsizetype>::max(), -1); !s)
            return s;
    }
    return m_loaded ? Status(Done{}) : Status(Error{QStringLiteral("读取账目失败")});
}

void JournalKeeper::nextTurn() {
    if (!loading())
        return;
    // Work on a worker thread holds the session, and so does an operation that asked a
    // question: the turn waits for them.
    if (BusyWork::working() || m_session.inUse()) {
        m_turns->start(20);
        return;
    }
    const Status s = readTurn(std::numeric_limits<qsizetype>::max(),
                              QAccessible::isActive() ? kTurnMsWithReader : kTurnMs);
    if (!loading())
        emit loaded(s.error());
}

Status JournalKeeper::readTurn(qsizetype maxRows, qint64 budgetMs) {
    const Result<JournalReading::Part> part =
        m_model->readRows([&](Journal& j) { return m_reading.readPart(j, maxRows, budgetMs); });
    if (!part)
        return loadFailed(part.error());
    if (*part == JournalReading::Part::Done) {
        loadDone();
        return Done{};
    }
    if (*part == JournalReading::Part::Restart)
        ++*m_generation;
    m_turns->start(0);
    return Done{};
}

void JournalKeeper::loadDone() {
    m_turns->stop();
    m_loaded = true;
    m_overflowShown = false;
    // Told once per reading that finds a number of them not told before.
    const qint64 notNumbers = m_model->journal().kindTotals().notNumbers();
    m_notNumbersDue = notNumbers > 0 && notNumbers != m_notNumbersTold;
    m_notNumbersTold = notNumbers;
    changed();
}

Status JournalKeeper::loadFailed(const QString& error) {
    m_reading.stop();
    m_turns->stop();
    m_loaded = false;
    m_model->clear();
    ++*m_generation;
    m_fileTotal.reset();
    return Error{error};
}

int JournalKeeper::loadedPercent() const {
    if (!loading())
        return 100;
    const qint64 expected = m_reading.expectedRows();
    if (expected <= 0)
        return 0;
    return int(std::clamp<qint64>(qint64(m_model->journal().size()) * 100 / expected, 0, 99));
}

bool JournalKeeper::isTheFilesJournal() {
    // Only a list read whole, that no other program has changed since, is carried on from
    // one change to the next; an out-of-range total is only counted again by reading.
    return m_loaded && !m_model->totalOverflowed() && !m_session.journalChangedSinceLoad();
}

bool JournalKeeper::mayChangeInPlace() {
    // A journal that a query window still holds stays as it is; the list reads its own.
    // One being read takes the changes of the entries read so far.
    return (m_loaded || loading()) && !m_model->totalOverflowed() &&
           !m_session.journalChangedSinceLoad() && !m_model->journalShared();
}

// The hint counts only if the id at that row matches, so a wrong or outdated hint costs a search
// and cannot pick another entry.
qsizetype JournalKeeper::rowOf(qint64 id, qsizetype hintRow) const {
    const Journal& j = m_model->journal();
    if (hintRow >= 0 && hintRow < j.size() && j.id(hintRow) == id)
        return hintRow;
    return j.rowOf(id);
}

Status JournalKeeper::appendEntry(const JournalEntry& entry) {
    if (leftToReading(entry.id))
        return Done{};
    if (!mayChangeInPlace() || !m_model->append(entry))
        return load();
    changed();
    return Done{};
}

Status JournalKeeper::changeEntry(const JournalEntry& entry, qsizetype hintRow) {
    if (leftToReading(entry.id))
        return Done{};
    const qsizetype row = rowOf(entry.id, hintRow);
    if (!mayChangeInPlace() || row < 0 || !m_model->replace(int(row), entry))
        return load();
    changed();
    return Done{};
}

Status JournalKeeper::removeEntry(qint64 id, qsizetype hintRow) {
    if (leftToReading(id))
        return Done{};
    const qsizetype row = rowOf(id, hintRow);
    if (!mayChangeInPlace() || row < 0)
        return load();
    m_model->remove(int(row));
    changed();
    return Done{};
}

Status JournalKeeper::deleteEntry(qint64 id, qsizetype hintRow) {
    if (Status s = m_store.deleteEntry(id); !s)
        return s;
    return removeEntry(id, hintRow);
}

namespace {
// A change of more entries than this at once (a bill imported, or its undo) reads the list
// anew, which takes less time than putting that many in or out one by one.
constexpr std::size_t kManyEntries = 500;
} // namespace

Status JournalKeeper::insertEntries(const QList<JournalEntry>& entries) {
    if (std::size_t(entries.size()) > kManyEntries)
        return load();
    for (const JournalEntry& e : entries) {
        if (leftToReading(e.id))
            continue;
        if (!mayChangeInPlace() || m_model->insert(e) < 0)
            return load();
        changed();
    }
    return Done{};
}

Result<JournalKeeper::Stepped> JournalKeeper::step(ChangeLog::Direction direction) {
    Result<ChangeLog::Step> s = m_changes.step(direction);
    if (!s)
        return Error{s.error()};
    Stepped done{std::move(s).value()};
    const ChangeLog::Step& step = done.step;
    if (step.outcome != ChangeLog::Step::Done)
        return done;
    if (step.entries.size() > kManyEntries) {
        done.list = load();
        return done;
    }
    for (const ChangeLog::Step::Changed& c : step.entries) {
        if (c.entry && c.wasThere)
            done.list = changeEntry(*c.entry);
        else if (c.entry)
            done.list = insertEntries({*c.entry});
        else
            done.list = removeEntry(c.id);
        if (!done.list)
            break;
    }
    return done;
}

Status JournalKeeper::clearAfterWipe() {
    m_reading.stop();
    m_turns->stop();
    m_model->clear();
    changed();
    return recountTotal();
}

Status JournalKeeper::recountTotal() {
    const Result<qint64> total = m_store.journalTotalCents();
    if (!total)
        return Error{total.error()};
    m_fileTotal = *total;
    return Done{};
}

JournalSnapshot JournalKeeper::snapshot() {
    if (!isTheFilesJournal())
        return {};
    // While the snapshot holds the journal, mayChangeInPlace() refuses and the next change reads
    // the file again.
    return JournalSnapshot(m_model->sharedJournal(), m_generation);
}

QString JournalKeeper::totalText() const {
    const QString caption = QStringLiteral("合计金额：");
    if (m_fileTotal)
        return caption + QStringLiteral("%1 元").arg(Money::formatTotal(*m_fileTotal));
    if (loading())
        return caption + QStringLiteral("正在统计…");
    if (!m_loaded)
        return caption;
    if (m_model->totalOverflowed())
        return caption + QStringLiteral("超出范围");
    return caption + QStringLiteral("%1 元").arg(Money::formatTotal(m_model->totalCents()));
}

QString JournalKeeper::takeNotNumbersWarning() {
    if (!std::exchange(m_notNumbersDue, false))
        return QString();
    return QStringLiteral("有 %1 条记录的金额不是数字或是空的（可能是早期版本照原样记下的输入），"
                          "合计中按 0 计算；列表中不是数字的金额后标有“（非数字）”。"
                          "请修改这些记录的金额。")
        .arg(m_notNumbersTold);
}

bool JournalKeeper::takeOverflowWarning() {
    return std::exchange(m_overflowWarningDue, false);
}

QString JournalKeeper::overflowWarning() {
    return QStringLiteral("合计金额超出范围，账目都已列出，只是合计金额无法显示。");
}
