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

#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>

// The bin's rows: when each entry was deleted, its number and its five values. The list
// has as many rows as the bin, and reads only the pages of rows that are shown or read
// out: the numbers and times of a page in one step down the index, the values a block of
// rows at a time. The pages last used are kept, so a large bin opens at once, scrolls to
// any row, and holds what is on screen and a little more.
class BinModel : public QAbstractTableModel {
public:
    // The journal's fields follow the two bin columns, so field f is in column f + 2. The headers
    // and the widths in FrmBin are listed in this order and must change with it.
    enum Column { ColDeleted, ColId, ColumnCount = ColId + 1 + Journal::FieldCount };
    // `failed` hears of a page or block that could not be read, after the view asked for it.
    BinModel(ChangeLog& changes, std::function<void(const QString&)> failed, QObject* parent)
        : QAbstractTableModel(parent), m_changes(changes), m_failed(std::move(failed)) {}

    // A bin of `total` entries, read again as its rows are shown.
    void setBin(qint64 total) {
        beginResetModel();
        m_total = total;
        m_pages.clear();
        m_told = false;
        endResetModel();
    }
    // How many entries the bin holds.
    qint64 total() const { return m_total; }
    qint64 id(int row) const {
        const Page& p = page(row);
        const qsizetype i = row % kPageRows;
        return i < p.bin.size() ? p.bin.id(i) : 0;
    }
    // Takes the rows put back out of the list, without reading the bin again: the rows
    // after them move up, and their pages are read again when shown.
    void takeOut(const std::set<int>& rows) {
        if (rows.empty())
            return;
        if (rows.size() == 1) {
            const int row = *rows.begin();
            beginRemoveRows(QModelIndex(), row, row);
            --m_total;
            forgetPagesFrom(row);
            endRemoveRows();
            return;
        }
        beginResetModel();
        m_total -= qint64(rows.size());
        forgetPagesFrom(*rows.begin());
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(std::min<qint64>(m_total, INT_MAX));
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
        const Page& p = page(index.row());
        const qsizetype i = index.row() % kPageRows;
        if (i >= p.bin.size()) // another program took entries out meanwhile
            return QString();
        if (index.column() == ColDeleted)
            return p.bin.deletedAt(i);
        if (index.column() == ColId)
            return QString::number(p.bin.id(i));
        return block(p, i).text(i % kBlockRows, index.column() - ColId - 1);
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
    static constexpr qsizetype kPageRows = 1024;
    static constexpr qsizetype kBlockRows = 128;
    static constexpr size_t kPagesKept = 16;

    struct Page {
        ChangeLog::Bin bin;
        std::optional<Journal> blocks[kPageRows / kBlockRows];
        quint64 used = 0;
    };

    void forgetPagesFrom(qsizetype row) {
        m_pages.erase(m_pages.lower_bound(row / kPageRows), m_pages.end());
    }

    // The page of the row, read when not kept: after the page before it when that is
    // kept, else by counting down the index. A page that could not be read lists empty
    // rows, and the window says why, once per reading.
    const Page& page(qsizetype row) const {
        const qsizetype number = row / kPageRows;
        if (auto it = m_pages.find(number); it != m_pages.end()) {
            it->second.used = ++m_clock;
            return it->second;
        }
        const auto before = m_pages.find(number - 1);
        Result<ChangeLog::Bin> read =
            before != m_pages.end() && before->second.bin.size() == kPageRows
                ? m_changes.binPage(before->second.bin, kPageRows)
                : m_changes.binPage(ChangeLog::Bin(), kPageRows, number * kPageRows);
        if (!read)
            tell(read.error());
        if (m_pages.size() >= kPagesKept) {
            auto oldest = m_pages.begin();
            for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
                if (it->second.used < oldest->second.used)
                    oldest = it;
            m_pages.erase(oldest);
        }
        Page& p = m_pages[number];
        if (read)
            p.bin = std::move(read).value();
        p.used = ++m_clock;
        return p;
    }

    // The values of the rows of the row's block, read when first asked for; a block that
    // could not be read lists empty values.
    const Journal& block(const Page& p, qsizetype i) const {
        std::optional<Journal>& b = const_cast<Page&>(p).blocks[size_t(i / kBlockRows)];
        if (b)
            return *b;
        const qsizetype first = i / kBlockRows * kBlockRows;
        const qsizetype count = std::min(kBlockRows, p.bin.size() - first);
        Result<Journal> read =
            m_changes.binEntries(std::span(p.bin.ids).subspan(size_t(first), size_t(count)));
        if (read) {
            b = std::move(read).value();
            return *b;
        }
        b.emplace();
        const QByteArrayView none[Journal::FieldCount];
        for (qsizetype k = 0; k < count; ++k)
            (void)b->append(p.bin.id(first + k), none);
        tell(read.error());
        return *b;
    }

    void tell(const QString& why) const {
        if (!m_told) {
            m_told = true;
            m_failed(why);
        }
    }

    ChangeLog& m_changes;
    std::function<void(const QString&)> m_failed;
    qint64 m_total = 0;
    mutable std::map<qsizetype, Page> m_pages; // by number, the last used
    mutable quint64 m_clock = 0;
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
    const Result<qint64> total = m_changes.binCount();
    if (!total) {
        Msg::warn(this, total.error());
        return false;
    }
    m_model->setBin(*total);
    showCount();
    if (m_model->rowCount() > 0)
        m_lv->selectRow(0);
    return true;
}

void FrmBin::showCount() {
    const qint64 n = m_model->total();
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
        ids << m_model->id(row);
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
                      .arg(m_model->total()),
                  Msg::kTitleInfo, Msg::Default::No))
        return;
    if (const Status s = m_changes.emptyBin(); !s)
        Msg::warn(this, s.error());
    reload();
}
