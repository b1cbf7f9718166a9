/*
 * Serves journal entries to a view as a table, from one of two sources: a journal of the model's
 * own or a selection picked from another. The flag m_picked decides which, and row counts, cells
 * and totals follow it. Edits change the own journal in place between the matching begin and end
 * signals, while setJournal() and setSelection() swap the source inside a model reset. Rows added
 * by a bulk read stay out of the row count until announceRead() inserts them as one block.
 */
#include "JournalModel.h"

#include "Money.h"
#include "Report.h"

#include <utility>

int JournalModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    if (m_picked)
        return int(m_selection.size());
    // During a read m_announced holds the old count, so a view that asks meanwhile is not told of
    // rows for which no insert signal has come.
    return int(m_announced >= 0 ? m_announced : m_journal->size());
}

// Puts the old count back for beginInsertRows() and drops it before endInsertRows(), so the view
// sees the count rise between the two. With 200 rows listed and 500 after the read, rows 200 to
// 499 are inserted.
void JournalModel::announceRead() {
    const qsizetype from = std::exchange(m_announced, -1);
    const qsizetype to = m_journal->size();
    if (to < from) { // the reading emptied the journal to start again
        beginResetModel();
        endResetModel();
        return;
    }
    if (to == from)
        return;
    m_announced = from;
    beginInsertRows(QModelIndex(), int(from), int(to - 1));
    m_announced = -1;
    endInsertRows();
}

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : balanceColumn() + (m_balances.shown ? 1 : 0);
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    if (index.column() == ColNumber)
        return QString::number(index.row() + 1);
    // Without measures balanceColumn() equals ColQuantity (6), so this range is empty and column 6
    // goes on to the balance test.
    if (index.column() >= ColQuantity && index.column() < balanceColumn())
        return QString::fromUtf8(
            shown().measure(journalRow(index.row()), index.column() - ColQuantity));
    // Values belong to rows by position, so a list of another length is not used for any row; the
    // size test also keeps the index below in bounds.
    if (index.column() == balanceColumn())
        return m_balances.values.size() == size_t(rowCount())
                   ? Money::formatAmount(m_balances.values[size_t(index.row())])
                   : QStringLiteral("超出范围");
    // Stored texts are counted from 0 without the number column: column 4 (ColAmount) is field 3.
    // A picked row is first mapped to its row in the journal it came from.
    const qsizetype row = journalRow(index.row());
    const int field = index.column() - 1;
    // An amount that is no number is listed as stored, and marked: it counts as 0. An
    // empty one (Null) stays empty, as every Null does.
    const QString text = shown().text(row, field);
    if (field == Journal::Amount && !text.isEmpty() && !shown().amountIsNumber(row))
        return text + QStringLiteral("（非数字）");
    return text;
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (section >= ColQuantity && section < balanceColumn()) {
        static const QStringList names = Report::measureHeaders();
        return names[section - ColQuantity];
    }
    if (section == balanceColumn() && m_balances.shown)
        return QStringLiteral("结余");
    return section >= 0 && section < ColumnCount ? m_headers[section] : QVariant();
}

// The section must be 0 to 5, as it indexes m_headers; the captions of the measures and the
// balance are not kept there.
void JournalModel::setHeader(int section, const QString& text) {
    m_headers[section] = text;
    emit headerDataChanged(Qt::Horizontal, section, section);
}

// The flag changes between begin and end because columnCount() and balanceColumn() are derived
// from it: a balance at column 6 moves to 9 when columns 6 to 8 come in. The early return keeps
// the same columns from being announced twice.
void JournalModel::setMeasuresShown(bool shown) {
    if (shown == m_measures)
        return;
    if (shown) {
        beginInsertColumns(QModelIndex(), ColQuantity, ColQuantity + MeasureColumns - 1);
        m_measures = true;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), ColQuantity, ColQuantity + MeasureColumns - 1);
        m_measures = false;
        endRemoveColumns();
    }
}

void JournalModel::setJournal(Journal journal) {
    beginResetModel();
    // A new object is made instead of assigning to the old one, so a holder of sharedJournal()
    // keeps the rows it had.
    m_journal = std::make_shared<Journal>(std::move(journal));
    m_selection = JournalSelection();
    m_picked = false;
    m_balances = {};
    endResetModel();
}

void JournalModel::setSelection(JournalSelection selection) {
    setSelection(std::move(selection), Balances());
}

void JournalModel::setSelection(JournalSelection selection, Balances balances) {
    beginResetModel();
    m_journal = std::make_shared<Journal>();
    m_selection = std::move(selection);
    m_picked = true;
    m_balances = std::move(balances);
    endResetModel();
}

qint64 JournalModel::totalCents() const {
    return m_picked ? m_selection.totalCents() : m_journal->totalCents();
}

bool JournalModel::totalOverflowed() const {
    return m_picked ? m_selection.totalOverflowed() : m_journal->totalOverflowed();
}

bool JournalModel::replace(int row, const JournalEntry& entry) {
    Q_ASSERT(!journalShared());
    if (!m_journal->replace(row, entry))
        return false;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

// With five rows, taking out row 1 leaves four, and rows 1 to 3 are signalled as their numbers
// drop from 3, 4, 5 to 2, 3, 4. After the last row is taken out there is nothing to renumber.
void JournalModel::remove(int row) {
    Q_ASSERT(!journalShared());
    beginRemoveRows(QModelIndex(), row, row);
    m_journal->remove(row);
    endRemoveRows();
    // The rows after it now carry numbers one lower.
    if (row < rowCount())
        emit dataChanged(index(row, ColNumber), index(rowCount() - 1, ColNumber),
                         {Qt::DisplayRole});
}

int JournalModel::insert(const JournalEntry& entry) {
    Q_ASSERT(!journalShared());
    const qsizetype bytes = entry.time.size() + entry.kind.size() + entry.item.size() +
                            entry.amount.size() + entry.remark.size();
    // Both checks come before beginInsertRows(), since an announced insert has to be carried
    // through.
    if (!m_journal->fits(3 * bytes) || m_journal->listsInOrder(entry.id))
        return -1;
    // The signal needs the row before the entry is in the journal, so it is asked for first.
    const int row = int(m_journal->insertRow(entry.id));
    beginInsertRows(QModelIndex(), row, row);
    m_journal->insert(entry);
    endInsertRows();
    // The rows after it now carry numbers one higher.
    if (row + 1 < rowCount())
        emit dataChanged(index(row + 1, ColNumber), index(rowCount() - 1, ColNumber),
                         {Qt::DisplayRole});
    return row;
}

bool JournalModel::append(const JournalEntry& entry) {
    const qsizetype bytes = entry.time.size() + entry.kind.size() + entry.item.size() +
                            entry.amount.size() + entry.remark.size();
    Q_ASSERT(!journalShared());
    if (!m_journal->fits(3 * bytes)) // UTF-8 takes at most three bytes per UTF-16 unit
        return false;
    const int row = int(m_journal->size());
    beginInsertRows(QModelIndex(), row, row);
    m_journal->append(entry);
    endInsertRows();
    return true;
}

// Goes through a reset with a new journal, so it also ends a selection and may be called while the
// old journal is shared, unlike the edits in place.
void JournalModel::clear() {
    setJournal(Journal());
}

QStringList JournalModel::headers() const {
    QStringList all(std::begin(m_headers), std::end(m_headers));
    if (m_balances.shown)
        all << QStringLiteral("结余");
    return all;
}
