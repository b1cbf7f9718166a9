#include "FrmInOut.h"

#include "Clock.h"
#include "ClosedDays.h"
#include "Controls.h"
#include "CreditFields.h"
#include "DatePicker.h"
#include "DialogSetup.h"
#include "ItemPicker.h"
#include "JournalEntry.h"
#include "KeyPreview.h"
#include "LineFields.h"
#include "Money.h"
#include "Msg.h"
#include "StateChange.h"
#include "Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

namespace {
const QString kOptionKey = QStringLiteral("boolbuy");

const EntryFields::Places kPlaces = {twRect(180, 120, 4635, 2835),  twRect(120, 420, 1275, 255),
                                     twRect(1320, 360, 2115, 315),  twRect(120, 960, 1335, 255),
                                     twRect(1320, 900, 3075, 300),  twRect(120, 1500, 1275, 255),
                                     twRect(1320, 1440, 2775, 315), twRect(4200, 1500, 255, 255),
                                     twRect(120, 2040, 1155, 255),  twRect(1320, 2040, 3135, 615)};

// The amount box takes digits, the point, the signs of a sum (+ - * / × ÷, and x or X as
// the times a shopkeeper writes), spaces and backspace, full-width ones too; every other
// typed character, Enter included, types nothing. Keys that type nothing (arrows, Delete,
// Tab to the next box) and shortcuts such as Ctrl+A or Ctrl+C keep working; what a paste
// brings in is checked when the entry is added.
bool isTimesKey(const QKeyEvent* key) {
    const QString typed = key->text().normalized(QString::NormalizationForm_KC);
    return !(key->modifiers() & Qt::ControlModifier) &&
           (typed == QLatin1String("x") || typed == QLatin1String("X"));
}

bool amountKeyAllowed(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return true;
    default:
        break;
    }
    if (key->modifiers() & Qt::ControlModifier)
        return true;
    static const QString allowed = QStringLiteral("0123456789.+-*/×÷ ");
    for (QChar c : key->text().normalized(QString::NormalizationForm_KC))
        if (!allowed.contains(c))
            return false;
    return true;
}
} // namespace

FrmInOut::FrmInOut(DataSession& session, EntryKind kind, QWidget* parent)
    : QDialog(parent), m_session(session), m_journal(session), m_names(session), m_options(session),
      m_kind(kind), m_f(this, kPlaces, "Txtbz") {
    setUpDialog(this, "FrmInOut", QStringLiteral("添加买卖..."), 5040, 5400);

    m_f.amount->setText(QStringLiteral("0"));
    m_f.amount->installEventFilter(this);
    m_f.showSums(Money::Sign::PlusOnly);
    m_f.date->markOtherDays();

    m_cmdAdd = makeButton(this, QStringLiteral("CmdAdd"), QStringLiteral("添加(&O)"),
                          twRect(2160, 3060, 1215, 435));
    m_cmdExit = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("取消(&C)"),
                           twRect(3600, 3060, 1215, 435));
    m_chkAdd = new QCheckBox(QStringLiteral("添加后继续"), this);
    m_chkAdd->setObjectName(QStringLiteral("ChkAdd"));
    m_chkAdd->setGeometry(twRect(180, 3120, 1275, 315));

    // Under the fields and buttons: what was just added, so the user sees it without
    // leaving the dialog. Read only; Tab reaches it, for a screen reader too.
    QLabel* addedCaption =
        makeLabel(this, QStringLiteral("Label2"), QStringLiteral("本次添加的记录(&L)："),
                  twRect(180, 3600, 2535, 255));
    // The key that adds and stays, said where it is seen and with the add button.
    const QString stayKey = QStringLiteral("Ctrl+Enter 添加并继续");
    QLabel* keyHint =
        makeLabel(this, QStringLiteral("LblKeys"), stayKey, twRect(2760, 3600, 2055, 255));
    keyHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keyHint->setStyleSheet(QStringLiteral("color: rgb(96,96,96);"));
    m_cmdAdd->setToolTip(stayKey);
    m_cmdAdd->setAccessibleDescription(stayKey);
    m_added = new QTreeWidget(this);
    m_added->setObjectName(QStringLiteral("LvAdded"));
    m_added->setGeometry(twRect(180, 3870, 4635, 1350));
    m_added->setRootIsDecorated(false);
    m_added->setUniformRowHeights(true);
    m_added->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_added->setHeaderLabels({QStringLiteral("日期"), QStringLiteral("类型"),
                              QStringLiteral("物品名称"), QStringLiteral("金额")});
    m_added->setAccessibleName(QStringLiteral("本次添加的记录"));
    selectOnKeyboardFocus(m_added);
    // The columns fit the list; the amount takes what is left.
    m_added->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_added->setColumnWidth(0, 78);
    m_added->setColumnWidth(1, 36);
    m_added->setColumnWidth(2, 100);
    addedCaption->setBuddy(m_added);
    showAdded();

    setTabOrder(m_f.date, m_f.item);
    setTabOrder(m_f.item, m_f.amount);
    setTabOrder(m_f.amount, m_f.remark);
    setTabOrder(m_f.remark, m_cmdAdd);
    setTabOrder(m_cmdAdd, m_cmdExit);
    setTabOrder(m_cmdExit, m_chkAdd);
    setTabOrder(m_chkAdd, m_added);
    m_line = LineFields::ifRecorded(session, this, m_f, m_journal);
    m_credit = CreditFields::ifRecorded(session, this, m_f, kind,
                                        m_line ? static_cast<QWidget*>(m_line->price) : m_f.item);

    load();
    // The date is today's: the entry starts with the item, picked by typing.
    m_f.item->setFocus();
    // The buttons act only once the dialog has started: while a start-up warning is open a
    // screen reader can still press them, and the dialog must not add, or close under the
    // warning.
    connect(m_cmdAdd, &QPushButton::clicked, this, [this] { add(false); });
    // Ctrl+Enter adds from anywhere in the dialog and keeps it open for the next entry,
    // whatever the continue option says.
    new KeyPreview(this, [this](QKeyEvent* key) {
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || key->modifiers() != Qt::ControlModifier)
            return false;
        add(true);
        return true;
    });
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_f.item->lineEdit(), &QLineEdit::textEdited, this,
            [this] { m_f.item->setAccessibleDescription(QString()); });
    // Every change from here on is stored; showing the stored state wrote nothing.
    onCheckChanged(m_chkAdd, [this](bool on) { storeOption(on); });
}

void FrmInOut::load() {
    const bool buy = m_kind == EntryKind::Buy;
    m_f.label[0]->setText(buy ? QStringLiteral("买入物品日期：")
                              : QStringLiteral("卖出物品日期："));
    m_f.label[1]->setText(buy ? QStringLiteral("买入物品名称：")
                              : QStringLiteral("卖出物品名称："));
    m_f.label[2]->setText(buy ? QStringLiteral("买入花费金额：")
                              : QStringLiteral("卖出物品金额："));

    const Result<QStringList> names = m_names.itemNames(m_kind);
    m_namesRead = names.ok();
    if (!names)
        Msg::warn(this, names.error());
    else
        m_f.picker->setNames(names.value());
    const Result<bool> stay = m_options.flag(kOptionKey);
    if (!stay)
        Msg::warn(this, stay.error());
    else
        m_chkAdd->setChecked(stay.value());
    if (m_f.item->count() > 0)
        m_f.item->setCurrentIndex(0);
    m_f.remark->clear();
    m_f.date->setDate(Clock::now().date());
}

bool FrmInOut::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_f.amount || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (isTimesKey(key)) {
        m_f.amount->insert(QStringLiteral("×"));
        return true;
    }
    if (amountKeyAllowed(key))
        return QDialog::eventFilter(watched, event);
    // A character that vanished without a word would leave another amount than the one
    // meant: the box says why under it, and a screen reader hears it.
    if (!key->text().isEmpty() && key->text().at(0).isPrint())
        m_f.refuseKey();
    return true;
}

void FrmInOut::storeOption(bool on) {
    if (const Status s = m_options.setFlag(kOptionKey, on); !s)
        Msg::warn(this, s.error());
}

bool FrmInOut::offerItemNames() {
    if (!m_namesRead || m_f.item->count() > 0)
        return false;
    return Msg::ask(this,
                    QStringLiteral("还没有任何%1物品名称，无法选择物品。\n"
                                   "是否现在到“软件设置”的“基本信息”页添加物品名称？")
                        .arg(kindText(m_kind)),
                    Msg::kTitleInfo);
}

void FrmInOut::add(bool stay) {
    if (m_f.item->currentText().trimmed().isEmpty()) {
        Msg::show(this, QStringLiteral("请选择物品名称！"), Msg::kTitleInfo, Msg::Icon::Warning);
        m_f.item->setFocus();
        return;
    }
    Measure::Line line;
    if (m_line && !m_line->read(this, line))
        return;
    // A quantity and a price make the amount; without both it is the one typed.
    const std::optional<qint64> fromLine = m_line ? m_line->amountCents() : std::nullopt;
    const auto cents = fromLine ? fromLine : Money::evaluateTyped(m_f.amount->text());
    if (!cents) {
        Msg::show(this, QStringLiteral("金额格式不正确！"), Msg::kTitleInfo, Msg::Icon::Warning);
        m_f.amount->setFocus();
        m_f.amount->selectAll();
        return;
    }
    if (!m_f.confirmDate(this) || !m_f.confirmItemName(this, m_names, m_kind))
        return;
    Credit::Terms terms;
    if (m_credit && !m_credit->read(this, terms))
        return;
    if (!openClosedDays(this, m_session, {m_f.date->date()}))
        return;
    const Result<JournalEntry> entry =
        m_journal.addEntry(m_kind, m_f.item->currentText(), *cents, m_f.remark->toPlainText(),
                           m_f.date->date(), line, terms);
    if (!entry) {
        Msg::warn(this, entry.error()); // the dialog stays, with everything typed
        return;
    }
    emit entryAdded(entry.value());
    showAdded();
    // The item box, where the focus goes next, says what was added: a screen reader reads
    // it with the box. Typing there starts the next entry and it goes.
    m_f.item->setAccessibleDescription(
        QStringLiteral("已添加：%1 %2 %3 元").arg(entry->kind, entry->item, entry->amount));
    if (stay)
        resetForNext(-1); // the next item is picked by typing its first letters
    else if (m_chkAdd->isChecked())
        resetForNext(0);
    else
        accept();
}

void FrmInOut::showAdded() {
    m_added->clear();
    QList<QTreeWidgetItem*> rows;
    for (const JournalEntry& e : m_journal.addedThisRun())
        rows.append(new QTreeWidgetItem(
            {e.time.left(10), e.kind, e.item, e.amount + QStringLiteral(" 元")}));
    m_added->addTopLevelItems(rows);
    if (!rows.isEmpty())
        m_added->setCurrentItem(rows.front());
}

void FrmInOut::resetForNext(int item) {
    if (m_f.item->count() > 0)
        m_f.item->setCurrentIndex(item);
    if (m_line)
        m_line->clear();
    if (m_credit)
        m_credit->clear();
    m_f.amount->setText(QStringLiteral("0"));
    m_f.remark->clear();
    m_f.item->setFocus();
}
