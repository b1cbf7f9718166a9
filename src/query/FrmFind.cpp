#include "FrmFind.h"

#include "Announce.h"
#include "Clock.h"
#include "Controls.h"
#include "Credit.h"
#include "DataSession.h"
#include "DatePicker.h"
#include "DialogSetup.h"
#include "FrmClose.h"
#include "FrmImport.h"
#include "JournalEntry.h"
#include "JournalModel.h"
#include "JournalQuery.h"
#include "JournalView.h"
#include "Money.h"
#include "Msg.h"
#include "StateChange.h"
#include "Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
const QString kBalanceOption = QStringLiteral("boolbalance");
} // namespace

FrmFind::FrmFind(DataSession& session, JournalSnapshot loaded, QWidget* parent)
    : QDialog(parent), m_session(session), m_journal(session), m_options(session),
      m_loaded(std::move(loaded)), m_commands(this, session) {
    // Taller than the list and its total need, for the row of buttons that take it away.
    setUpDialog(this, "FrmFind", QStringLiteral("查询统计"), 9375, 7815);

    m_dtA = new DatePicker(this, QStringLiteral("DtA"), twRect(540, 180, 1455, 315));
    m_dtB = new DatePicker(this, QStringLiteral("DtB"), twRect(2400, 180, 1455, 315));
    makeLabel(this, QStringLiteral("Label1_0"), QStringLiteral("从"), twRect(240, 240, 255, 255))
        ->setBuddy(m_dtA);
    makeLabel(this, QStringLiteral("Label1_1"), QStringLiteral("到"), twRect(2100, 240, 255, 255))
        ->setBuddy(m_dtB);

    m_cmbLx = new QComboBox(this);
    m_cmbLx->setObjectName(QStringLiteral("CmbLx"));
    m_cmbLx->setGeometry(twRect(4560, 180, 1215, 300));
    m_cmbLx->addItem(QStringLiteral("所有交易"));
    for (EntryKind k : {EntryKind::Buy, EntryKind::Sell})
        m_cmbLx->addItem(::kindText(k), QVariant::fromValue(k));
    makeLabel(this, QStringLiteral("Label1_2"), QStringLiteral("类型："),
              twRect(4020, 240, 675, 255))
        ->setBuddy(m_cmbLx);

    m_command2 = makeButton(this, QStringLiteral("Command2"), QStringLiteral("查询(&D)"),
                            twRect(6120, 60, 1155, 495));
    m_cmdExit = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("关闭(&C)"),
                           twRect(7620, 60, 1155, 495));

    m_model = new JournalModel(this);
    m_model->setHeader(JournalModel::ColItem, QStringLiteral("买卖名称"));
    const int widths[] = {1000, 2000, 1100, 1600, 1000, 2000};
    m_lv = makeJournalView(this, m_model, widths);
    m_lv->setAccessibleName(QStringLiteral("查询结果"));
    m_lv->setGeometry(twRect(240, 660, 8835, 5295));
    // The shop's quantities, when it records them.
    const bool measures = Msg::isOn(this, m_options.recordsQuantities());
    showMeasureColumns(m_lv, m_model, measures);
    m_credit = Msg::isOn(this, m_options.recordsCredit());

    m_lblTj = new QLabel(this);
    m_lblTj->setObjectName(QStringLiteral("LblTj"));
    m_lblTj->setGeometry(twRect(240, 6000, 8835, 315));
    m_lblTj->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));

    // Under the total: the count and the sums of what is listed, the search box, the
    // balance column and the totals by item, then what takes the list away.
    m_lblSums = new QLabel(this);
    m_lblSums->setObjectName(QStringLiteral("LblSums"));
    m_lblSums->setGeometry(twRect(240, 6330, 8835, 315));
    m_txtSearch = makeTextBox(this, QStringLiteral("TxtSearch"), twRect(1200, 6780, 3000, 315));
    m_txtSearch->setClearButtonEnabled(true);
    m_txtSearch->setPlaceholderText(QStringLiteral("物品名称或备注"));
    makeLabel(this, QStringLiteral("Label1_3"), QStringLiteral("查找(&K)："),
              twRect(240, 6810, 945, 255))
        ->setBuddy(m_txtSearch);
    m_chkBalance = new QCheckBox(QStringLiteral("显示结余(&B)"), this);
    m_chkBalance->setObjectName(QStringLiteral("ChkBalance"));
    m_chkBalance->setGeometry(twRect(4440, 6780, 1575, 315));
    // The rows as made, or by their times (a click on the time column's caption, too);
    // the balance column follows the order shown.
    m_chkByTime = new QCheckBox(QStringLiteral("按时间排列(&T)"), this);
    m_chkByTime->setObjectName(QStringLiteral("ChkByTime"));
    m_chkByTime->setGeometry(twRect(240, 7320, 1800, 315));
    m_cmdItems = makeButton(this, QStringLiteral("CmdItems"), QStringLiteral("按物品汇总(&I)"),
                            twRect(7200, 6720, 1575, 435));
    m_cmdExport = makeButton(this, QStringLiteral("CmdExport"), QStringLiteral("导出(&E)"),
                             twRect(4620, 7260, 1155, 435));
    m_cmdPrint = makeButton(this, QStringLiteral("CmdPrint"), QStringLiteral("打印(&P)"),
                            twRect(6120, 7260, 1155, 435));
    m_cmdChart = makeButton(this, QStringLiteral("CmdChart"), QStringLiteral("图表(&G)"),
                            twRect(7620, 7260, 1155, 435));
    connect(m_cmdItems, &QPushButton::clicked, this, [this] { m_commands.itemTotals(listed()); });
    connect(m_cmdExport, &QPushButton::clicked, this, [this] { m_commands.exportList(listed()); });
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { m_commands.printList(listed()); });
    connect(m_cmdChart, &QPushButton::clicked, this, [this] { m_commands.chartList(listed()); });
    // The day's close of the first day asked about, when the shop closes its days.
    m_cmdClose = makeButton(this, QStringLiteral("CmdDayClose"), QStringLiteral("日结(&J)"),
                            twRect(3240, 7260, 1155, 435));
    const bool closes = Msg::isOn(parent, m_options.closesDays());
    m_cmdClose->setVisible(closes);
    connect(m_cmdClose, &QPushButton::clicked, this, &FrmFind::openDayClose);
    // A bill imported, when the shop imports them.
    m_cmdImport = makeButton(this, QStringLiteral("CmdImport"), QStringLiteral("导入(&M)"),
                             twRect(2100, 7260, 1080, 435));
    const bool imports = Msg::isOn(parent, m_options.importsBills());
    m_cmdImport->setVisible(imports);
    connect(m_cmdImport, &QPushButton::clicked, this, &FrmFind::importBill);

    setTabOrder(m_dtA, m_dtB);
    setTabOrder(m_dtB, m_cmbLx);
    setTabOrder(m_cmbLx, m_command2);
    setTabOrder(m_command2, m_lv);
    setTabOrder(m_lv, m_cmdExit);
    setTabOrder(m_cmdExit, m_txtSearch);
    setTabOrder(m_txtSearch, m_chkBalance);
    setTabOrder(m_chkBalance, m_cmdItems);
    setTabOrder(m_cmdItems, m_chkByTime);
    setTabOrder(m_chkByTime, m_cmdExport);
    setTabOrder(m_cmdExport, m_cmdPrint);
    setTabOrder(m_cmdPrint, m_cmdChart);
    // The shop's own buttons, where they are shown, between the sort and the export.
    QWidget* before = m_chkByTime;
    for (QWidget* w : {static_cast<QWidget*>(m_cmdImport), static_cast<QWidget*>(m_cmdClose)})
        if (w->isVisibleTo(this)) {
            setTabOrder(before, w);
            before = w;
        }
    if (before != m_chkByTime)
        setTabOrder(before, m_cmdExport);

    // The button always lists all kinds; a choice in the list lists its kind.
    connect(m_command2, &QPushButton::clicked, this, [this] { query(std::nullopt); });
    onItemChosen(m_cmbLx, [this](int index) {
        if (index < 0)
            return;
        const QVariant kind = m_cmbLx->itemData(index);
        query(kind.isValid() ? std::optional(kind.value<EntryKind>()) : std::nullopt);
    });
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);

    // Each key in the search box lists anew; keys that come faster than the answers are
    // answered once, for the text as it is then, so no older answer follows a newer one.
    m_searchSoon = new QTimer(this);
    m_searchSoon->setSingleShot(true);
    m_searchSoon->setInterval(0);
    connect(m_searchSoon, &QTimer::timeout, this, &FrmFind::search);
    connect(m_txtSearch, &QLineEdit::textChanged, m_searchSoon, qOverload<>(&QTimer::start));
    // What the typing found is heard once the keys pause and the list has settled, not at
    // every key.
    m_saySums = new QTimer(this);
    m_saySums->setSingleShot(true);
    m_saySums->setInterval(kSettleMs);
    connect(m_saySums, &QTimer::timeout, this, [this] {
        if (isVisible())
            announce(m_lblSums->text());
    });
    connect(m_txtSearch, &QLineEdit::textEdited, m_saySums, qOverload<>(&QTimer::start));

    // The balance column is remembered in the data file, as the other options are.
    const Result<bool> balance = m_options.flag(kBalanceOption);
    m_chkBalance->setChecked(balance && *balance);
    onCheckChanged(m_chkBalance, [this](bool on) { setBalanceShown(on); });
    onCheckChanged(m_chkByTime, [this](bool) {
        m_refinable = false;
        search();
    });
    QHeaderView* header = m_lv->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == JournalModel::ColTime)
            m_chkByTime->toggle();
    });

    const QDate today = Clock::now().date();
    m_dtA->setDate(today.addDays(-1));
    m_dtB->setDate(today.addDays(1));
    m_dtA->setFocus();
    query(std::nullopt);
}

FrmFind::~FrmFind() {
    // The children (the list and its model) go after the members, m_fromFile among them.
    m_model->setSelection(JournalSelection());
}

bool FrmFind::query(std::optional<EntryKind> kind) {
    std::shared_ptr<const Journal> fromFile;
    if (!m_loaded.current() || m_session.journalChangedSinceLoad()) {
        // The journal changed since it was handed over, or another program changed the
        // file: the file itself answers. Until it has, the rows listed stay valid, as the
        // journal they pick from is kept.
        Result<Journal> found = m_journal.findRange(m_dtA->date(), m_dtB->date(), kind);
        if (!found) {
            Msg::warn(this, found.error());
            return false;
        }
        fromFile = std::make_shared<const Journal>(std::move(found).value());
    }
    m_model->setSelection(JournalSelection()); // before the journal under it may go
    m_fromFile = std::move(fromFile);
    m_source = m_fromFile ? m_fromFile.get() : m_loaded.journal();
    m_from = m_dtA->date();
    m_to = m_dtB->date();
    m_kind = kind;
    m_refinable = false;
    search();
    // The total is heard as it is seen, after the key that changed the range or the kind
    // (the window says it as it opens).
    if (isVisible())
        announce(QStringLiteral("%1，共 %2 条").arg(m_lblTj->text()).arg(m_model->rowCount()));
    return true;
}

void FrmFind::search() {
    m_searchSoon->stop();
    if (!m_source)
        return;
    const TextFilter filter(m_txtSearch->text());
    // A text typed on from the last one finds among what that one listed.
    JournalSelection found = m_refinable && filter.narrows(m_shownFilter)
                                 ? selectMatching(m_model->rows(), filter)
                                 : selectRange(*m_source, m_from, m_to, m_kind, filter);
    if (m_chkByTime->isChecked())
        found.sortByTime();
    JournalModel::Balances balances;
    balances.shown = m_chkBalance->isChecked();
    if (balances.shown)
        balances.values = runningBalances(JournalRows(found));
    const bool withBalance = balances.shown;
    m_model->setSelection(std::move(found), std::move(balances));
    // The balance column takes room from the remark's, which takes what the others leave,
    // so the list fits its columns without a horizontal scroll bar.
    // With the balance column the number and the kind, short texts, give up room so that
    // the remark keeps a readable width.
    // The columns of quantities take more of it.
    const bool measures = m_model->measuresShown();
    m_lv->setColumnWidth(JournalModel::ColNumber, tw(measures ? 700 : withBalance ? 800 : 1000));
    m_lv->setColumnWidth(JournalModel::ColKind, tw(measures ? 800 : withBalance ? 900 : 1100));
    m_lv->setColumnWidth(JournalModel::ColItem, tw(measures ? 1300 : withBalance ? 1500 : 1600));
    if (withBalance)
        m_lv->setColumnWidth(m_model->balanceColumn(), tw(1000));
    showMeasureColumns(m_lv, m_model, m_model->measuresShown());
    m_lv->fillWidthWith(JournalModel::ColRemark, tw(300));
    QHeaderView* header = m_lv->horizontalHeader();
    header->setSortIndicatorShown(m_chkByTime->isChecked());
    header->setSortIndicator(JournalModel::ColTime, Qt::AscendingOrder);
    m_shownFilter = filter;
    m_refinable = true;
    showTotals();
}

void FrmFind::showTotals() {
    const qint64 total = m_model->totalCents();
    const bool overflow = m_model->totalOverflowed();
    const QString prefix = !m_kind                     ? QStringLiteral("总金额合计为：")
                           : *m_kind == EntryKind::Buy ? QStringLiteral("买入金额合计为：")
                                                       : QStringLiteral("卖出金额合计为：");
    m_lblTj->setText(prefix + (overflow ? QStringLiteral("超出范围")
                                        : Money::formatTotal(total) + QStringLiteral(" 元")));
    const KindTotals& t = m_model->rows().kindTotals();
    const auto sum = [&](qint64 cents) {
        return t.overflowed() ? QStringLiteral("超出范围")
                              : Money::formatTotal(cents) + QStringLiteral(" 元");
    };
    QString sums = QStringLiteral("共 %1 条　买入 %2　卖出 %3　结余 %4")
                       .arg(m_model->rowCount())
                       .arg(sum(t.buyCents()), sum(t.sellCents()), sum(t.balanceCents()));
    if (t.notNumbers() > 0)
        sums += QStringLiteral("　其中 %1 条的金额不是数字或是空的，按 0 计").arg(t.notNumbers());
    // With credit recorded, what of it is still owed.
    if (m_credit) {
        const Credit::Unpaid unpaid = Credit::unpaid(m_model->rows());
        sums += unpaid.overflowed ? QStringLiteral("　其中赊账未收 / 未付超出范围")
                                  : QStringLiteral("　其中赊账未收 %1 元 / 未付 %2 元")
                                        .arg(Money::formatTotal(unpaid.receivable),
                                             Money::formatTotal(unpaid.payable));
    }
    m_lblSums->setText(sums);
}

void FrmFind::focusSearch() {
    m_txtSearch->setFocus(Qt::ShortcutFocusReason);
    m_txtSearch->selectAll();
}

void FrmFind::setBalanceShown(bool on) {
    if (const Status s = m_options.setFlag(kBalanceOption, on, OptionStore::Missing::Add); !s)
        Msg::warn(this, s.error());
    m_refinable = false;
    search();
}

QueryCommands::Listed FrmFind::listed() const {
    return {m_model->rows(),
            m_model->headers(),
            m_model->balancesShown(),
            m_from,
            m_to,
            m_kind ? ::kindText(*m_kind) : QStringLiteral("所有交易"),
            m_txtSearch->text().trimmed(),
            m_lblSums->text(),
            m_model->measuresShown()};
}

const Journal* FrmFind::wholeJournal() {
    if (m_loaded.journal())
        return m_loaded.journal();
    if (!m_fileJournal) {
        Result<Journal> read = m_journal.loadJournal();
        if (!read) {
            Msg::warn(this, read.error());
            return nullptr;
        }
        m_fileJournal = std::make_shared<const Journal>(std::move(read).value());
    }
    return m_fileJournal.get();
}

void FrmFind::importBill() {
    const Journal* journal = wholeJournal();
    if (!journal)
        return;
    FrmImport* import = FrmImport::askForBill(m_session, *journal, this);
    if (!import)
        return;
    import->setAttribute(Qt::WA_DeleteOnClose);
    connect(import, &FrmImport::imported, this,
            [this](const QList<JournalEntry>& entries, const QString& message) {
                // The file's journal read here is no longer the file's.
                m_fileJournal.reset();
                emit entriesImported(entries, message);
            });
    import->open();
}

void FrmFind::openDayClose() {
    const Journal* journal = wholeJournal();
    if (!journal)
        return;
    auto* close = new FrmClose(m_session, *journal, m_dtA->date(), this);
    close->setAttribute(Qt::WA_DeleteOnClose);
    close->open();
}
