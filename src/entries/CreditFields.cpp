/*
 * Adds a row with a counterparty box and a credit check box to an entry dialog. The constructor
 * makes room above the amount, places the controls, joins them to the Tab order and loads the
 * names for the entry's kind. Afterwards show() and clear() set the row, and read() takes the
 * terms out of it before the dialog saves.
 */
#include "CreditFields.h"

#include "Controls.h"
#include "EntryFields.h"
#include "ItemPicker.h"
#include "Msg.h"
#include "OptionStore.h"
#include "Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

// The dialog owns this object and the frame owns the controls, so callers keep a plain pointer and
// delete nothing.
CreditFields::CreditFields(DataSession& session, QDialog* dialog, EntryFields& f, EntryKind kind,
                           QWidget* after)
    : QObject(dialog), m_parties(session, ItemNameStore::Names::Parties), m_kind(kind) {
    // Has to come before the controls are made: it pushes the amount down and returns the place it
    // had.
    const int topTw = f.insertRow(dialog, 540);
    const int leftTw = f.label[2]->geometry().left() * 15;
    const QString caption =
        kind == EntryKind::Sell ? QStringLiteral("客户(&K)：") : QStringLiteral("供应商(&K)：");
    QLabel* label = makeLabel(f.frame, QStringLiteral("LblParty"), caption,
                              twRect(leftTw, topTw + 60, 1200, 255));
    party = new QComboBox(f.frame);
    party->setObjectName(QStringLiteral("CmbParty"));
    party->setGeometry(twRect(leftTw + 1200, topTw, 1900, 300));
    m_picker = new ItemPicker(party);
    // The caption up to the bracket, so 客户(&K)： is announced as 客户.
    party->lineEdit()->setAccessibleName(caption.left(caption.indexOf(u'(')));
    label->setBuddy(party);
    onCredit = new QCheckBox(QStringLiteral("赊账(&Z)"), f.frame);
    onCredit->setObjectName(QStringLiteral("ChkCredit"));
    onCredit->setGeometry(twRect(leftTw + 3240, topTw, 1100, 315));
    onCredit->setAccessibleDescription(kind == EntryKind::Sell ? QStringLiteral("货款未收")
                                                               : QStringLiteral("货款未付"));
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(party),
                       static_cast<QWidget*>(onCredit)})
        w->show();
    QWidget::setTabOrder(after, party);
    QWidget::setTabOrder(party, onCredit);
    QWidget::setTabOrder(onCredit, f.amount);
    const Result<QStringList> names = m_parties.itemNames(kind);
    if (!names)
        Msg::warn(dialog, names.error());
    else
        m_picker->setNames(*names);
    // Filling a combo box can select its first name, which would give the entry a counterparty
    // nobody chose.
    party->setCurrentIndex(-1);
}

CreditFields* CreditFields::ifRecorded(DataSession& session, QDialog* dialog, EntryFields& f,
                                       EntryKind kind, QWidget* after) {
    const Result<bool> on = OptionStore(session).recordsCredit();
    if (!on)
        Msg::warn(dialog, on.error());
    // Callers test the pointer; on null, FrmEdit saves without terms and the entry keeps its own.
    return on && *on ? new CreditFields(session, dialog, f, kind, after) : nullptr;
}

bool CreditFields::read(QWidget* window, Credit::Terms& terms) {
    // Filled before the question, so terms is set even when the answer is false. An empty name
    // passes without a question.
    terms = {party->currentText().trimmed(), onCredit->isChecked()};
    return confirmListed(window, party, m_picker, m_parties, m_kind,
                         m_kind == EntryKind::Sell
                             ? QStringLiteral("客户 %1 不在列表中，是否添加？")
                             : QStringLiteral("供应商 %1 不在列表中，是否添加？"));
}

void CreditFields::show(const JournalEntry& e) {
    if (!e.party.isEmpty() && !m_picker->isListed(e.party))
        m_picker->addName(e.party); // a name deleted since stays what the entry shows
    party->setCurrentText(e.party);
    // Credit is stored as text; anything but "1" shows as not on credit.
    onCredit->setChecked(e.credit == QLatin1String("1"));
}

// Names added while the dialog is open stay in the list; only the choice goes.
void CreditFields::clear() {
    party->setCurrentIndex(-1);
    party->clearEditText();
    onCredit->setChecked(false);
}
