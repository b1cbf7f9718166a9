#include "FrmFind.h"

#include "Clock.h"
#include "Controls.h"
#include "DatePicker.h"
#include "DialogSetup.h"
#include "JournalEntry.h"
#include "JournalModel.h"
#include "JournalQuery.h"
#include "JournalView.h"
#include "Money.h"
#include "Msg.h"
#include "StateChange.h"
#include "Store.h"
#include "Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

FrmFind::FrmFind(Store& store, const Journal* loaded, QWidget* parent)
    : QDialog(parent), m_store(store), m_loaded(loaded) {
    setUpDialog(this, "FrmFind", QStringLiteral("查询统计"), 9375, 6345);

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
        m_cmbLx->addItem(kindText(k), QVariant::fromValue(k));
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

    m_lblTj = new QLabel(this);
    m_lblTj->setObjectName(QStringLiteral("LblTj"));
    m_lblTj->setGeometry(twRect(240, 6000, 8835, 315));
    m_lblTj->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));

    setTabOrder(m_dtA, m_dtB);
    setTabOrder(m_dtB, m_cmbLx);
    setTabOrder(m_cmbLx, m_command2);
    setTabOrder(m_command2, m_lv);
    setTabOrder(m_lv, m_cmdExit);

    // The button always lists all kinds; a choice in the list lists its kind.
    connect(m_command2, &QPushButton::clicked, this, [this] { query(std::nullopt); });
    onItemChosen(m_cmbLx, [this](int index) {
        if (index < 0)
            return;
        const QVariant kind = m_cmbLx->itemData(index);
        query(kind.isValid() ? std::optional(kind.value<EntryKind>()) : std::nullopt);
    });
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);

    const QDate today = Clock::now().date();
    m_dtA->setDate(today.addDays(-1));
    m_dtB->setDate(today.addDays(1));
    m_dtA->setFocus();
    query(std::nullopt);
}

bool FrmFind::query(std::optional<EntryKind> kind) {
    if (m_loaded && !m_store.journalChangedSinceLoad()) {
        m_model->setSelection(selectRange(*m_loaded, m_dtA->date(), m_dtB->date(), kind));
    } else {
        // Another program changed the file since it was read: the file itself answers.
        m_loaded = nullptr;
        Result<Journal> found = m_store.findRange(m_dtA->date(), m_dtB->date(), kind);
        if (!found) {
            Msg::warn(this, found.error());
            return false;
        }
        m_model->setJournal(std::move(found).value());
    }
    const qint64 total = m_model->totalCents();
    const bool overflow = m_model->totalOverflowed();
    const QString prefix = !kind                     ? QStringLiteral("总金额合计为：")
                           : *kind == EntryKind::Buy ? QStringLiteral("买入金额合计为：")
                                                     : QStringLiteral("卖出金额合计为：");
    m_lblTj->setText(prefix + (overflow ? QStringLiteral("超出范围")
                                        : Money::formatTotal(total) + QStringLiteral(" 元")));
    return true;
}
