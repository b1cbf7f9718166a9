/*
 * Adds a row of quantity, unit and price boxes to an entry dialog and keeps the amount in step
 * with it. Edits to quantity or price run through the parsers into one product, which fills and
 * locks the amount box. A change of item instead looks up a unit in the journal, with m_offered
 * telling an offered unit from a typed one. On saving, read() checks the same texts again and
 * hands over the parsed line.
 */
#include "LineFields.h"

#include "Controls.h"
#include "EntryFields.h"
#include "JournalStore.h"
#include "Money.h"
#include "Msg.h"
#include "OptionStore.h"
#include "Twips.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace {
// The row's height, and what it adds to the frame and the dialog below the item.
constexpr int kRowTw = 540;

QLineEdit* box(QWidget* frame, const char* name, const QString& caption, int leftTw, int topTw,
               int labelTw, int boxTw) {
    QLabel* label = makeLabel(frame, QStringLiteral("Lbl%1").arg(QLatin1String(name)), caption,
                              twRect(leftTw, topTw + 60, labelTw, 255));
    auto* edit = new QLineEdit(frame);
    edit->setObjectName(QStringLiteral("Txt%1").arg(QLatin1String(name)));
    edit->setGeometry(twRect(leftTw + labelTw, topTw, boxTw, 315));
    label->setBuddy(edit);
    // Named without the key and the colon, as a screen reader says it.
    edit->setAccessibleName(caption.left(2));
    return edit;
}
} // namespace

LineFields::LineFields(QDialog* dialog, EntryFields& f, JournalStore& journal)
    : QObject(dialog), m_f(f), m_journal(journal) {
    // The row takes the amount's place; the amount, the remark and what is under the
    // frame go down.
    const int topTw = f.insertRow(dialog, kRowTw);
    // Pixels back to the twips twRect takes: a label at 16 px gives 240. Each column then starts
    // 120 after the one before ends, as 780 + 780 + 120 = 1680 for the unit.
    const int leftTw = f.label[2]->geometry().left() * 15;
    quantity = box(f.frame, "Qty", QStringLiteral("数量(&N)："), leftTw, topTw, 780, 780);
    unit = box(f.frame, "Unit", QStringLiteral("单位："), leftTw + 1680, topTw, 600, 540);
    price = box(f.frame, "Price", QStringLiteral("单价："), leftTw + 2940, topTw, 600, 840);
    unit->setMaxLength(8);
    for (QLineEdit* e : {quantity, unit, price})
        e->show();

    QWidget::setTabOrder(f.item, quantity);
    QWidget::setTabOrder(quantity, unit);
    QWidget::setTabOrder(unit, price);
    QWidget::setTabOrder(price, f.amount);
    connect(quantity, &QLineEdit::textChanged, this, &LineFields::update);
    connect(price, &QLineEdit::textChanged, this, &LineFields::update);
    connect(f.item, &QComboBox::currentTextChanged, this, &LineFields::offerUnit);
    // textEdited fires for the user's typing but not for setText, so offerUnit() does not wipe its
    // own mark.
    connect(unit, &QLineEdit::textEdited, this, [this] { m_offered.clear(); });
}

LineFields* LineFields::ifRecorded(DataSession& session, QDialog* dialog, EntryFields& f,
                                   JournalStore& journal) {
    const Result<bool> on = OptionStore(session).recordsQuantities();
    if (!on)
        Msg::warn(dialog, on.error());
    return on && *on ? new LineFields(dialog, f, journal) : nullptr;
}

std::optional<qint64> LineFields::amountCents() const {
    const std::optional<qint64> q = Measure::parseQuantity(quantity->text()),
                                p = Measure::parsePrice(price->text());
    return q && p ? Measure::amountCents(*q, *p) : std::nullopt;
}

// With either value missing the amount unlocks and keeps its last text. A product out of range
// leaves the old amount locked in the box, and read() refuses the line.
void LineFields::update() {
    const bool both =
        Measure::parseQuantity(quantity->text()) && Measure::parsePrice(price->text());
    const std::optional<qint64> cents = amountCents();
    m_f.amount->setReadOnly(both);
    if (!both)
        return;
    if (!cents) {
        m_f.sum->setText(QStringLiteral("金额超出范围"));
    } else {
        m_f.amount->setText(Money::formatAmount(*cents));
        m_f.sum->setText(QStringLiteral("= %1 元").arg(Money::formatAmount(*cents)));
    }
    m_f.amount->setAccessibleDescription(m_f.sum->text());
}

void LineFields::offerUnit() {
    // A unit the user typed stays; one offered for the item before follows the item.
    if (!unit->text().isEmpty() && unit->text() != m_offered)
        return;
    // A failed lookup offers an empty unit, without a warning.
    const Result<QString> last = m_journal.lastUnit(m_f.item->currentText());
    m_offered = last ? last.value() : QString();
    unit->setText(m_offered);
}

bool LineFields::read(QWidget* window, Measure::Line& line) const {
    const auto refuse = [&](QLineEdit* box, const QString& why) {
        Msg::show(window, why, Msg::kTitleInfo, Msg::Icon::Warning);
        box->setFocus();
        box->selectAll();
        return false;
    };
    // A refused price leaves the quantity already set in `line`, so callers may use it only after
    // true.
    line = {};
    if (!quantity->text().trimmed().isEmpty()) {
        line.quantity = Measure::parseQuantity(quantity->text());
        if (!line.quantity)
            return refuse(quantity, QStringLiteral("数量格式不正确！最多三位小数。"));
    }
    if (!price->text().trimmed().isEmpty()) {
        line.price = Measure::parsePrice(price->text());
        if (!line.price)
            return refuse(price, QStringLiteral("单价格式不正确！最多四位小数。"));
    }
    if (line.quantity && line.price && !amountCents())
        return refuse(price, QStringLiteral("数量乘单价超出了金额的范围！"));
    line.unit = unit->text().trimmed();
    return true;
}

void LineFields::show(const JournalEntry& e) {
    // Each setText can run update(), so an entry with both values ends with its amount recomputed
    // from them.
    quantity->setText(e.quantity);
    unit->setText(e.unit);
    price->setText(e.price);
    // The entry's unit now counts as typed and survives a change of item; an empty one still gets
    // an offer.
    m_offered.clear();
}

void LineFields::clear() {
    // Emptying the quantity also unlocks the amount, through update().
    quantity->clear();
    price->clear();
}
