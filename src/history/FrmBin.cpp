#include "FrmBin.h"

#include "Announce.h"
#include "Controls.h"
#include "DialogSetup.h"
#include "JournalView.h"
#include "Msg.h"
#include "Twips.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <optional>
#include <set>
#include <span>

// The bin's rows: when each entry was deleted, its number and its five values. The
// numbers and times are read whole; the values a block of rows at a time, when a row of
// the block is first shown or read out, so that a large bin opens at once.
class BinModel : public QAbstractTableModel {
public:
    enum Column { ColDeleted, ColId, ColumnCount = ColId + 1 + Journal::FieldCount };
    // `failed` hears of a block that could not be read, after the view asked for it.
    BinModel(ChangeLog& changes, std::function<void(const QString&)> failed, QObject* parent)
        : QAbstractTableModel(parent), m_changes(changes), m_failed(std::move(failed)) {}

    void setBin(ChangeLog::Bin bin) {
        beginResetModel();
        m_bin = std::move(bin);
        m_blocks.clear();
        m_blocks.resize(size_t((m_bin.size() + kBlockRows - 1) / kBlockRows));
        m_told = false;
        endResetModel();
    }
    const ChangeLog::Bin& bin() const { return m_bin; }
    // Takes the rows put back out of the list, without reading the bin again: the rows
    // after them move up, and the values read of them so far are read again when shown.
    void takeOut(const std::set<int>& rows) {
        if (rows.empty())
            return;
        if (rows.size() == 1) {
            const int row = *rows.begin();
            beginRemoveRows(QModelIndex(), row, row);
            m_bin.ids.erase(m_bin.ids.begin() + row);
            m_bin.deleted.remove(row * ChangeLog::kStampBytes, ChangeLog::kStampBytes);
            forgetBlocksFrom(row);
            endRemoveRows();
            return;
        }
        beginResetModel();
        ChangeLog::Bin kept;
        kept.ids.reserve(m_bin.ids.size() - rows.size());
        kept.deleted.reserve(m_bin.deleted.size());
        for (qsizetype r = 0; r < m_bin.size(); ++r) {
            if (rows.count(int(r)))
                continue;
            kept.ids.push_back(m_bin.id(r));
            kept.deleted.append(m_bin.deleted.constData() + r * ChangeLog::kStampBytes,
                                ChangeLog::kStampBytes);
        }
        m_bin = std::move(kept);
        forgetBlocksFrom(0);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_bin.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
            return {};
        if (index.column() == ColDeleted)
            return m_bin.deletedAt(index.row());
        if (index.column() == ColId)
            return QString::number(m_bin.id(index.row()));
        return block(index.row()).text(index.row() % kBlockRows, index.column() - ColId - 1);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const QString headers[ColumnCount] = {
            QStringLiteral("删除时间"), QStringLiteral("自身编号"), QStringLiteral("买卖时间"),
            QStringLiteral("类别"),     QStringLiteral("物品名称"), QStringLiteral("金额"),
            QStringLiteral("备注")};
        if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole && section == ColId)
            return QStringLiteral("记录自己的编号，删除和恢复都不变（主窗口的买卖编号是行号）");
        return role == Qt::DisplayRole ? QVariant(headers[section]) : QVariant();
    }

private:
    static constexpr qsizetype kBlockRows = 128;

    void forgetBlocksFrom(qsizetype row) {
        const size_t from = size_t(row / kBlockRows);
        for (size_t b = from; b < m_blocks.size(); ++b)
            m_blocks[b].reset();
        m_blocks.resize(size_t((m_bin.size() + kBlockRows - 1) / kBlockRows));
    }

    // The values of the rows of row's block, read when first asked for. A block that
    // could not be read lists empty values, and the window says why, once per reading.
    const Journal& block(qsizetype row) const {
        std::optional<Journal>& b = m_blocks[size_t(row / kBlockRows)];
        if (b)
            return *b;
        const qsizetype first = row / kBlockRows * kBlockRows;
        const qsizetype count = std::min(kBlockRows, m_bin.size() - first);
        Result<Journal> read =
            m_changes.binEntries(std::span(m_bin.ids).subspan(size_t(first), size_t(count)));
        if (read) {
            b = std::move(read).value();
            return *b;
        }
        b.emplace();
        const QByteArrayView none[Journal::FieldCount];
        for (qsizetype i = 0; i < count; ++i)
            (void)b->append(m_bin.id(first + i), none);
        if (!m_told) {
            m_told = true;
            m_failed(read.error());
        }
        return *b;
    }

    ChangeLog& m_changes;
    std::function<void(const QString&)> m_failed;
    ChangeLog::Bin m_bin;
    mutable std::vector<std::optional<Journal>> m_blocks;
    mutable bool m_told = false;
};

FrmBin::FrmBin(DataSession& session, QWidget* parent) : QDialog(parent), m_changes(session) {
    // Not while the list paints: the message comes a moment later.
    m_model = new BinModel(
        m_changes,
        [this](const QString& why) {
            QMetaObject::invokeMethod(
                this, [this, why] { Msg::warn(this, why); }, Qt::QueuedConnection);
        },
        this);
    setUpDialog(this, "FrmBin", QStringLiteral("回收站"), 10800, 6600, EscapeCloses::Yes);

    auto* caption = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("已删除的记录(&L)："),
                              twRect(240, 120, 5000, 255));
    m_count = makeLabel(this, QStringLiteral("LblCount"), QString(), twRect(5400, 120, 5160, 255));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lv = new JournalView(this);
    m_lv->setObjectName(QStringLiteral("LvBin"));
    m_lv->setAccessibleName(QStringLiteral("回收站"));
    m_lv->setModel(m_model);
    m_lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lv->setGeometry(twRect(240, 420, 10320, 5280));
    caption->setBuddy(m_lv);
    const int widths[BinModel::ColumnCount] = {2300, 1000, 2300, 700, 1500, 1100, 1200};
    const int stamp = m_lv->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"));
    for (int c = 0; c < BinModel::ColumnCount; ++c)
        m_lv->setColumnWidth(c, c == 0 || c == 2 ? std::max(tw(widths[c]), stamp + 16)
                                                 : tw(widths[c]));

    m_cmdRestore = makeButton(this, QStringLiteral("CmdRestore"), QStringLiteral("恢复(&R)"),
                              twRect(5400, 5880, 1500, 450));
    m_cmdEmpty = makeButton(this, QStringLiteral("CmdEmpty"), QStringLiteral("清空(&E)"),
                            twRect(7080, 5880, 1500, 450));
    auto* close = makeButton(this, QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"),
                             twRect(9060, 5880, 1500, 450));
    connect(m_cmdRestore, &QPushButton::clicked, this, &FrmBin::putBack);
    connect(m_cmdEmpty, &QPushButton::clicked, this, &FrmBin::empty);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter on a row puts the selected ones back.
    connect(m_lv, &QAbstractItemView::activated, this, &FrmBin::putBack);
    setTabOrder(m_lv, m_cmdRestore);
    setTabOrder(m_cmdRestore, m_cmdEmpty);
    setTabOrder(m_cmdEmpty, close);
    m_lv->setFocus();
}

bool FrmBin::reload() {
    Result<ChangeLog::Bin> bin = m_changes.bin();
    if (!bin) {
        Msg::warn(this, bin.error());
        return false;
    }
    m_model->setBin(std::move(bin).value());
    showCount();
    if (m_model->rowCount() > 0)
        m_lv->selectRow(0);
    return true;
}

void FrmBin::showCount() {
    const int n = m_model->rowCount();
    m_count->setText(QStringLiteral("共 %1 条").arg(n));
    m_lv->setAccessibleDescription(m_count->text());
    m_cmdRestore->setEnabled(n > 0);
    m_cmdEmpty->setEnabled(n > 0);
}

void FrmBin::putBack() {
    std::set<int> rows;
    for (const QModelIndex& i : m_lv->selectionModel()->selectedRows())
        rows.insert(i.row());
    if (rows.empty()) {
        Msg::show(this, QStringLiteral("请选择要恢复的记录！"), Msg::kTitleInfo,
                  Msg::Icon::Warning);
        return;
    }
    QList<qint64> ids;
    for (const int row : rows)
        ids << m_model->bin().id(row);
    const Result<QList<JournalEntry>> back = m_changes.putBack(ids);
    if (!back) {
        Msg::warn(this, back.error());
        return;
    }
    emit entriesPutBack(*back);
    // Those put back leave the list; the bin is not read again.
    m_model->takeOut(rows);
    showCount();
    if (m_model->rowCount() > 0)
        m_lv->selectRow(std::min(*rows.begin(), m_model->rowCount() - 1));
    // The entries leave the list: what came back is said, as a sighted user sees it go.
    announce(back->size() == 1
                 ? QStringLiteral("已恢复：%1 %2 %3 元")
                       .arg(back->front().kind, back->front().item, back->front().amount)
                 : QStringLiteral("已恢复 %1 条记录").arg(back->size()));
}

void FrmBin::empty() {
    if (!Msg::ask(this,
                  QStringLiteral("是否清空回收站？清空后其中的 %1 条记录不能再从回收站恢复。")
                      .arg(m_model->rowCount()),
                  Msg::kTitleInfo, Msg::Default::No))
        return;
    if (const Status s = m_changes.emptyBin(); !s)
        Msg::warn(this, s.error());
    reload();
}
