/*
 * Builds the date, item, amount and remark fields in a frame and holds the checks that the entry
 * dialogs run before saving. Each confirm function returns false with the focus on the field to
 * correct, and the save has to stop there. The label under the amount is shared: showSums()
 * rewrites it on every text change, and refuseKey() puts its note there in between. insertRow()
 * adds rows at the amount's current place, so a later row lands below an earlier one.
 */
#include "EntryFields.h"

#include "Announce.h"
#include "Clock.h"
#include "DatePicker.h"
#include "ItemNameStore.h"
#include "ItemPicker.h"
#include "Msg.h"
#include "Panel.h"
#include "Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

// The frame belongs to the dialog and the fields to the frame, so Qt deletes them and this struct
// owns none of them.
EntryFields::EntryFields(QDialog* dialog, const Places& at, const char* remarkName) {
    frame = new Panel(dialog);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(at.frame);

    // The order fixes the indexes that other code uses: 0 to 3 caption the date, item, amount and
    // remark, and 4 is the unit behind the amount.
    const QRect labelAt[5] = {at.label0, at.label1, at.label2, at.label3, at.yuan};
    const char16_t* const captions[5] = {u"买卖日期：", u"买卖物品名：", u"买卖金额：",
                                         u"备注信息：", u"元"};
    for (int i = 0; i < 5; ++i) {
        label[i] = new QLabel(QString::fromUtf16(captions[i]), frame);
        label[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        label[i]->setGeometry(labelAt[i]);
    }
    label[4]->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));

    date = new DatePicker(frame, QStringLiteral("DtDate"), at.date);

    item = new QComboBox(frame);
    item->setObjectName(QStringLiteral("CmbLx"));
    item->setGeometry(at.item);
    picker = new ItemPicker(item);
    // The box's text line is reached on its own by a screen reader's review.
    item->lineEdit()->setAccessibleName(QStringLiteral("物品名称"));

    amount = new QLineEdit(frame);
    amount->setObjectName(QStringLiteral("TxtM"));
    amount->setGeometry(at.amount);

    sum = new QLabel(frame);
    sum->setObjectName(QStringLiteral("LblSum"));
    // Fills the gap between amount and remark. QRect's bottom() is the last row inside, hence the
    // ones: an amount at 84 and 21 high ends at 104, so with the remark at 124 the label starts at
    // 105 and is 19 high.
    sum->setGeometry(at.amount.left(), at.amount.bottom() + 1, at.amount.width(),
                     at.remark.top() - at.amount.bottom() - 1);
    sum->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));

    remark = new QTextEdit(frame);
    remark->setObjectName(QString::fromLatin1(remarkName));
    remark->setAcceptRichText(false);
    // Without this, Tab would type a tab character and the keyboard could not move on to the
    // buttons.
    remark->setTabChangesFocus(true);
    remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    remark->setGeometry(at.remark);

    // Stops at 4 because the unit label has no field of its own to lead to.
    for (int i = 0; i < 4; ++i)
        label[i]->setBuddy(i == 0   ? static_cast<QWidget*>(date)
                           : i == 1 ? static_cast<QWidget*>(item)
                           : i == 2 ? static_cast<QWidget*>(amount)
                                    : static_cast<QWidget*>(remark));
}

namespace {
// Moves every child of `parent` whose top is at `top` or below down by `by` pixels, and
// makes `parent` that much taller.
void makeRoom(QWidget* parent, int top, int by) {
    // Direct children only: deeper widgets move along with their parent and would otherwise be
    // shifted twice.
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->geometry().top() >= top)
            w->move(w->x(), w->y() + by);
    // A window of fixed size cannot be grown by resize(), so it gets a new fixed size.
    if (parent->isWindow())
        parent->setFixedSize(parent->width(), parent->height() + by); // as it was made
    else
        parent->resize(parent->width(), parent->height() + by);
}
} // namespace

int EntryFields::insertRow(QDialog* dialog, int heightTw) {
    const int top = amount->geometry().top();
    // Taken before the frame grows: what lies under it in the dialog is found by the old bottom
    // edge.
    const int frameBottom = frame->geometry().bottom();
    // The margin takes in widgets of the amount's row that start up to 60 twips higher than the
    // box.
    makeRoom(frame, top - tw(60), tw(heightTw));
    // The frame itself stays put, as its top is above its own bottom; the buttons below it move.
    makeRoom(dialog, frameBottom, tw(heightTw));
    return top * 15;
}

void EntryFields::showSums(Money::Sign sign) {
    // The lambda keeps `this`, so the struct has to stay where it is as long as the label lives.
    // Text set before this call shows no sum until it changes; calling this twice would connect
    // twice.
    QObject::connect(amount, &QLineEdit::textChanged, sum, [this, sign](const QString& text) {
        const std::optional<qint64> cents =
            Money::isSum(text) ? Money::evaluateTyped(text, sign) : std::nullopt;
        sum->setText(cents ? QStringLiteral("= %1 元").arg(Money::formatAmount(*cents))
                           : QString());
        // A screen reader reads the label by its text, and hears it with the amount box.
        amount->setAccessibleDescription(sum->text());
    });
}

void EntryFields::setItems(const QStringList& names, const QString& current) {
    picker->setNames(names);
    // An exact match, case included, so that a similar name is not selected in place of the
    // entry's own.
    int at = item->findText(current, Qt::MatchExactly);
    if (at < 0) {
        // A name renamed or deleted since the entry was made stays what the entry shows.
        item->addItem(current);
        at = item->count() - 1;
    }
    item->setCurrentIndex(at);
}

bool EntryFields::confirmDate(QWidget* window) {
    const QDate day = date->date();
    // Only the last day agreed to is remembered: after a yes to the 5th and then to the 6th, going
    // back to the 5th asks again.
    if (day <= Clock::now().date() || day == m_futureConfirmed)
        return true;
    if (Msg::ask(window, QStringLiteral("日期晚于今天，是否继续？"), Msg::kTitleInfo,
                 Msg::Default::No)) {
        m_futureConfirmed = day;
        return true;
    }
    date->setFocus(Qt::TabFocusReason);
    return false;
}

void EntryFields::refuseKey() {
    const QString note = QStringLiteral("金额只能是数字或算式");
    // The refused key left the amount unchanged, so no textChanged follows to wipe the note at
    // once.
    sum->setText(note);
    announce(note, amount->window());
}

bool EntryFields::confirmItemName(QWidget* window, ItemNameStore& names, EntryKind kind,
                                  const QString& kept) {
    return confirmListed(window, item, picker, names, kind,
                         QStringLiteral("物品名称 %1 不在列表中，是否添加？"), kept);
}

bool confirmListed(QWidget* window, QComboBox* box, ItemPicker* picker, ItemNameStore& names,
                   EntryKind kind, const QString& question, const QString& kept) {
    const QString name = box->currentText().trimmed();
    // An empty name passes: the dialogs refuse an empty item before they get here, and a
    // counterparty may be left blank.
    if (name.isEmpty() || picker->isListed(name) || (!kept.isEmpty() && name == kept.trimmed()))
        return true;
    // Letters that find a name are the suggestion missed, not a new name: Enter says No.
    if (Msg::ask(window, question.arg(name), Msg::kTitleInfo,
                 picker->looksLikeInitials(name) ? Msg::Default::No : Msg::Default::Yes)) {
        // Stored first and shown after, so a failed add leaves the box's list as it was.
        const Result<ItemNameStore::NameOutcome> added = names.addItemName(kind, name);
        if (!added) {
            Msg::warn(window, added.error());
        } else {
            // A name that another program added meanwhile is there now all the same.
            picker->addName(name);
            // Relies on addName() having put the name last in the box.
            box->setCurrentIndex(box->count() - 1);
            return true;
        }
    }
    // Reached after a No and after a failed add alike; the selected text is replaced by the next
    // typing.
    box->setFocus();
    box->lineEdit()->selectAll();
    return false;
}
