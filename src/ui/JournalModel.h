#pragma once

#include "Journal.h"
#include "JournalQuery.h"

#include <QAbstractTableModel>

#include <memory>

// A list of journal entries: the row number, then the five stored texts. It shows a
// journal of its own (the main list, a query read from the file) or rows picked from
// another one (a query of the loaded journal). Cells are turned into text only when drawn.
class JournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNumber, ColTime, ColKind, ColItem, ColAmount, ColRemark, ColumnCount };
    // With the shop's quantities the columns 数量, 单位 and 单价 follow the remark, from
    // ColQuantity on; the balance, when shown, comes last.
    static constexpr int ColQuantity = ColumnCount;
    static constexpr int MeasureColumns = 3;
    int balanceColumn() const { return ColumnCount + (m_measures ? MeasureColumns : 0); }
    void setMeasuresShown(bool shown);
    bool measuresShown() const { return m_measures; }

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Another header text for one column (the query window names column 3 differently).
    void setHeader(int section, const QString& text);

    void setJournal(Journal journal);
    // Rows read from the file straight into the journal of its own (JournalReading), which
    // starts empty: `read` appends to it, and the rows it added are then announced.
    template <class F> auto readRows(F&& read) {
        Q_ASSERT(!journalShared() && !m_picked);
        m_announced = m_journal->size();
        auto outcome = read(*m_journal);
        announceRead();
        return outcome;
    }
    // A seventh column, "结余": the running balance of each listed row (runningBalances);
    // "超出范围" in every row when there is none for the rows.
    struct Balances {
        bool shown = false;
        std::vector<qint64> values;
    };
    void setSelection(JournalSelection selection, Balances balances);
    void setSelection(JournalSelection selection);
    bool balancesShown() const { return m_balances.shown; }
    // The changes below are made in place, so the journal must not be shared (see
    // sharedJournal()) when they come.
    // Appends one entry at the end; false when it does not fit.
    bool append(const JournalEntry& entry);
    // Gives a row the entry as now stored; false when it does not fit.
    bool replace(int row, const JournalEntry& entry);
    // Takes a row out; the numbers of the rows after it go down by one, and say so.
    void remove(int row);
    // Puts an entry back in the order of ids; its row, or -1 when it does not fit.
    int insert(const JournalEntry& entry);
    void clear();

    // The journal of its own (empty while it shows a selection).
    const Journal& journal() const { return *m_journal; }
    // The same, for a holder that may outlive the model's next change: the model starts a
    // journal of its own rather than change one that somebody holds.
    std::shared_ptr<const Journal> sharedJournal() const { return m_journal; }
    bool journalShared() const { return m_journal.use_count() > 1; }
    JournalEntry entry(int row) const { return shown().entry(journalRow(row)); }
    // What it lists, by reference, for an export, a print or a chart; valid until the
    // model changes.
    JournalRows rows() const {
        return m_picked ? JournalRows(m_selection) : JournalRows(*m_journal);
    }
    // The column captions, in order.
    QStringList headers() const;
    // The total of what it lists, and whether it is out of range.
    qint64 totalCents() const;
    bool totalOverflowed() const;

private:
    void announceRead();

    const Journal& shown() const { return m_picked ? *m_selection.journal() : *m_journal; }
    qsizetype journalRow(int row) const { return m_picked ? m_selection.row(row) : row; }

    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    JournalSelection m_selection;
    bool m_picked = false;
    // While rows are read in, the rows listed so far: the others are not announced yet.
    qsizetype m_announced = -1;
    Balances m_balances;
    bool m_measures = false;
    QString m_headers[ColumnCount] = {QStringLiteral("买卖编号"),  QStringLiteral("买卖时间"),
                                      QStringLiteral("买入/卖出"), QStringLiteral("物品名称"),
                                      QStringLiteral("买卖金额"),  QStringLiteral("备注信息")};
};
