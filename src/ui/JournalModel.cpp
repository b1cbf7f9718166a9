#include "JournalModel.h"

int JournalModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_journal.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_journal.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    if (index.column() == ColNumber)
        return QString::number(index.row() + 1);
    return m_journal.text(index.row(), index.column() - 1);
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    return section >= 0 && section < ColumnCount ? m_headers[section] : QVariant();
}

void JournalModel::setHeader(int section, const QString& text) {
    m_headers[section] = text;
    emit headerDataChanged(Qt::Horizontal, section, section);
}

void JournalModel::setJournal(Journal journal) {
    beginResetModel();
    m_journal = std::move(journal);
    endResetModel();
}

bool JournalModel::append(const JournalEntry& entry) {
    const qsizetype bytes = entry.time.size() + entry.kind.size() + entry.item.size() +
                            entry.amount.size() + entry.remark.size();
    if (!m_journal.fits(3 * bytes)) // UTF-8 takes at most three bytes per UTF-16 unit
        return false;
    const int row = int(m_journal.size());
    beginInsertRows(QModelIndex(), row, row);
    m_journal.append(entry);
    endInsertRows();
    return true;
}

void JournalModel::clear() {
    setJournal(Journal());
}
