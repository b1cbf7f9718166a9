#include "ComboAccessible.h"

#include "Panel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <memory>

ComboAccessible::ComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
    // A choice by key (Up, Down, Home, a letter) changes the value with the list closed;
    // told as the box's new text, the reader says it. In the open list the reader follows
    // the list.
    auto last = std::make_shared<QString>(box->currentText());
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, last](int) {
        const QString now = box->currentText();
        if (now != *last && box->hasFocus() && !box->view()->isVisible()) {
            // Told as an insertion alone: a removal of the selected old text first would be
            // said as "selection deleted".
            QAccessibleTextInsertEvent changed(box, 0, now);
            tellScreenReader(&changed);
        }
        *last = now;
    });
}

QComboBox* ComboAccessible::box() const {
    return static_cast<QComboBox*>(widget());
}

QString ComboAccessible::shown() const {
    return box()->currentText();
}

void* ComboAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ComboAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return shown();
    return QAccessibleWidget::text(t);
}

QAccessible::State ComboAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = box()->view()->isVisible();
    s.editable = box()->isEditable();
    return s;
}

QList<QWidget*> ComboAccessible::parts() const {
    QList<QWidget*> parts{box()->view()};
    if (box()->lineEdit())
        parts.append(box()->lineEdit());
    return parts;
}

int ComboAccessible::childCount() const {
    return int(parts().size());
}

QAccessibleInterface* ComboAccessible::child(int index) const {
    const QList<QWidget*> all = parts();
    return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index])
                                            : nullptr;
}

int ComboAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child ? int(parts().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
}

QStringList ComboAccessible::actionNames() const {
    return {showMenuAction(), pressAction()};
}

void ComboAccessible::doAction(const QString& name) {
    if (name == showMenuAction() || name == pressAction())
        box()->showPopup();
}

// The whole value is selected, as in a box that was just given a choice: a reader says
// a new text when it is the selected one.
void ComboAccessible::selection(int index, int* start, int* end) const {
    *start = 0;
    *end = index == 0 ? characterCount() : 0;
}

int ComboAccessible::cursorPosition() const {
    return box()->lineEdit() ? box()->lineEdit()->cursorPosition() : 0;
}

QString ComboAccessible::text(int start, int end) const {
    const QString all = shown();
    if (end < 0 || end > all.size())
        end = int(all.size());
    start = qBound(0, start, end);
    return all.mid(start, end - start);
}

int ComboAccessible::characterCount() const {
    return int(shown().size());
}

// The text is one short line: a character is a character, every other part is the whole.
QString ComboAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                                      int* end) const {
    const QString all = shown();
    if (offset < 0 || offset > all.size()) {
        *start = *end = -1;
        return {};
    }
    if (type == QAccessible::CharBoundary) {
        *start = offset;
        *end = qMin(offset + 1, int(all.size()));
        return all.mid(*start, *end - *start);
    }
    *start = 0;
    *end = int(all.size());
    return all;
}

QString ComboAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                          int* start, int* end) const {
    if (type == QAccessible::CharBoundary && offset > 0)
        return textAtOffset(offset - 1, type, start, end);
    *start = *end = -1;
    return {};
}

QString ComboAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                                         int* end) const {
    if (type == QAccessible::CharBoundary && offset + 1 < characterCount())
        return textAtOffset(offset + 1, type, start, end);
    *start = *end = -1;
    return {};
}

QString ComboAccessible::attributes(int offset, int* start, int* end) const {
    *start = 0;
    *end = qMax(offset, characterCount());
    return {};
}
