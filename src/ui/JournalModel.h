#pragma once

#include "Journal.h"

#include <QAbstractTableModel>

// The main list's view of the journal: the row number, then the five stored texts.
// Cells are turned into text only when they are drawn.
class JournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNumber, ColTime, ColKind, ColItem, ColAmount, ColRemark, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Another header text for one column (the query window names column 3 differently).
    void setHeader(int section, const QString& text);

    void setJournal(Journal journal);
    // Appends one entry at the end; false when it does not fit.
    bool append(const JournalEntry& entry);
    void clear();

    const Journal& journal() const { return m_journal; }
    JournalEntry entry(int row) const { return m_journal.entry(row); }

private:
    Journal m_journal;
    QString m_headers[ColumnCount] = {QStringLiteral("买卖编号"),  QStringLiteral("买卖时间"),
                                      QStringLiteral("买入/卖出"), QStringLiteral("物品名称"),
                                      QStringLiteral("买卖金额"),  QStringLiteral("备注信息")};
};
