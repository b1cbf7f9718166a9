/*
 * Presents the journal as a flat table for Qt views, one row per entry, with a computed row number
 * ahead of the stored fields. Reads go straight to the journal, so there is no second copy to keep
 * in step. Both ways of changing it sit between the matching begin and end calls, through which
 * attached views learn of the new rows.
 */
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
    // The row number is not stored, so fields sit one below their columns: column 1 reads field 0.
    return m_journal.text(index.row(), index.column() - 1);
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const char16_t* const headers[ColumnCount] = {u"买卖编号", u"买卖时间", u"买入/卖出",
                                                         u"物品名称", u"买卖金额", u"备注信息"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(headers[section]) : QVariant();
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
    // The size before the append is the new row's index: with 3 entries, row 3 is announced, then
    // filled.
    const int row = int(m_journal.size());
    beginInsertRows(QModelIndex(), row, row);
    m_journal.append(entry);
    endInsertRows();
    return true;
}

void JournalModel::clear() {
    setJournal(Journal());
}
