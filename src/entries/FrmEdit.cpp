#include "FrmEdit.h"

#include "Clock.h"
#include "ClosedDays.h"
#include "Controls.h"
#include "CreditFields.h"
#include "DatePicker.h"
#include "DialogSetup.h"
#include "LineFields.h"
#include "Money.h"
#include "Msg.h"
#include "Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {
// The rectangles go by the member order of Places; swapping two still compiles and puts one field
// where another belongs.
const EntryFields::Places kPlaces = {twRect(180, 120, 4815, 2655),  twRect(120, 240, 1275, 255),
                                     twRect(1380, 180, 2115, 315),  twRect(120, 780, 1335, 255),
                                     twRect(1380, 720, 3075, 300),  twRect(120, 1320, 1275, 255),
                                     twRect(1380, 1260, 2775, 315), twRect(4260, 1320, 255, 255),
                                     twRect(120, 1860, 1155, 255),  twRect(1380, 1860, 3135, 615)};
} // namespace

FrmEdit::FrmEdit(DataSession& session, const JournalEntry& entry, QWidget* parent)
    : QDialog(parent), m_session(session), m_journal(session), m_names(session), m_entry(entry),
      m_f(this, kPlaces, "TxtBz") {
    setUpDialog(this, "FrmEdit", QStringLiteral("修改数据"), 5130, 3405);

    m_cmdSave = makeButton(this, QStringLiteral("CmdSave"), QStringLiteral("保存(&S)"),
                           twRect(2220, 2880, 1215, 435));
    m_cmdExit = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("取消(&C)"),
                           twRect(3780, 2880, 1215, 435));
    setTabOrder(m_f.date, m_f.item);
    setTabOrder(m_f.item, m_f.amount);
    setTabOrder(m_f.amount, m_f.remark);
    setTabOrder(m_f.remark, m_cmdSave);
    setTabOrder(m_cmdSave, m_cmdExit);

    const Result<QStringList> names =
        m_names.itemNames(kindFromText(entry.kind).value_or(EntryKind::Sell));
    if (!names)
        Msg::warn(this, names.error());
    m_f.setItems(names ? names.value() : QStringList(), entry.item);
    m_f.date->setDate(Clock::parse(entry.time).date());
    m_shownDate = m_f.date->date();
    m_f.showSums(Money::Sign::MinusAllowed);
    m_f.amount->setText(entry.amount);
    m_f.remark->setPlainText(entry.remark);
    m_f.label[0]->setText(entry.kind + QStringLiteral("物品日期："));
    m_f.label[1]->setText(entry.kind + QStringLiteral("物品名称："));
    m_f.label[2]->setText(entry.kind + QStringLiteral("物品金额："));
    m_line = LineFields::ifRecorded(session, this, m_f, m_journal);
    if (m_line)
        m_line->show(entry);
    m_credit = CreditFields::ifRecorded(session, this, m_f,
                                        kindFromText(entry.kind).value_or(EntryKind::Sell),
                                        m_line ? static_cast<QWidget*>(m_line->price) : m_f.item);
    if (m_credit)
        m_credit->show(entry);
    // The buttons act only once the dialog has started (see FrmInOut).
    connect(m_cmdSave, &QPushButton::clicked, this, &FrmEdit::save);
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmEdit::save() {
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
    const auto cents =
        fromLine ? fromLine : Money::evaluateTyped(m_f.amount->text(), Money::Sign::MinusAllowed);
    if (!cents) {
        Msg::show(this, QStringLiteral("金额格式不正确！"), Msg::kTitleInfo, Msg::Icon::Warning);
        m_f.amount->setFocus();
        m_f.amount->selectAll();
        return;
    }
    // A day moved after today is asked about; a stamp that was in the future already is not.
    if (m_f.date->date() != m_shownDate && !m_f.confirmDate(this))
        return;
    // A name the entry had before stays without a question, also when it is no longer listed.
    if (!m_f.confirmItemName(this, m_names, kindFromText(m_entry.kind).value_or(EntryKind::Sell),
                             m_entry.item))
        return;
    Credit::Terms terms;
    if (m_credit && !m_credit->read(this, terms))
        return;
    // Only a day the user changed moves the entry; what the picker showed of a stamp that
    // is no time moves nothing.
    const QDate date = m_f.date->date();
    // The day it leaves and the day it goes to, when either is closed.
    if (!openClosedDays(this, m_session, {Clock::parse(m_entry.time).date(), date}))
        return;
    const Result<JournalStore::Edited> saved = m_journal.updateEntry(
        m_entry.id, m_f.item->currentText(), *cents, m_f.remark->toPlainText(),
        date != m_shownDate ? std::optional(date) : std::nullopt,
        // Without the rows the entry keeps the quantity and the terms it has.
        m_line ? std::optional(line) : std::nullopt,
        m_credit ? std::optional(terms) : std::nullopt);
    if (!saved) {
        Msg::warn(this, saved.error());
        return;
    }
    switch (saved->outcome) {
    case JournalStore::EditOutcome::Saved:
        break;
    case JournalStore::EditOutcome::Gone:
        Msg::show(this, QStringLiteral("找不到要修改的记录，它可能已被删除。"), Msg::kTitleInfo,
                  Msg::Icon::Warning);
        return;
    case JournalStore::EditOutcome::NotEditable:
        Msg::show(this, QStringLiteral("这条记录的类型既不是买入也不是卖出，不能修改。"),
                  Msg::kTitleInfo, Msg::Icon::Warning);
        return;
    }
    emit entryChanged(saved->entry);
    Msg::show(this, QStringLiteral("修改成功！"), Msg::kTitleInfo, Msg::Icon::None);
    accept();
}
