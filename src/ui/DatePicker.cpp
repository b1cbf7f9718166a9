#include "DatePicker.h"

#include "Clock.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMouseEvent>

DatePicker::DatePicker(QWidget* parent, const QString& name, QRect at) : QDateEdit(parent) {
    setObjectName(name);
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setGeometry(at);
    // The calendar opens with the focus on its days, which Qt leaves without a name.
    if (QCalendarWidget* calendar = calendarWidget()) {
        // Its own size hint leaves the last week's row cut off with CJK fonts: one more
        // line of room.
        calendar->setMinimumHeight(calendar->sizeHint().height() + fontMetrics().height());
        calendar->setAccessibleName(QStringLiteral("日历"));
        for (QAbstractItemView* days : calendar->findChildren<QAbstractItemView*>())
            days->setAccessibleName(QStringLiteral("日历"));
    }
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (event->key() == Qt::Key_F4 || altDown) {
        showCalendar();
        return;
    }
    // Ctrl+Left and Ctrl+Right go from part to part, as Qt's date box means them to; it
    // moves through its parts as through the focus chain, which here leaves the box.
    const bool ctrlOnly = event->modifiers() == Qt::ControlModifier ||
                          event->modifiers() == (Qt::ControlModifier | Qt::KeypadModifier);
    if (ctrlOnly && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const int to = currentSectionIndex() + (event->key() == Qt::Key_Right ? 1 : -1);
        if (to >= 0 && to < sectionCount()) {
            setCurrentSectionIndex(to);
            setSelectedSection(currentSection());
        }
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DatePicker::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        setCurrentSectionIndex(0);
        setSelectedSection(currentSection());
    }
}

void DatePicker::markOtherDays() {
    m_markOtherDays = true;
    connect(this, &QDateEdit::dateChanged, this, &DatePicker::showWhetherToday);
    showWhetherToday();
}

void DatePicker::showWhetherToday() {
    const bool other = m_markOtherDays && date() != Clock::now().date();
    const QString note = other ? QStringLiteral("不是今天") : QString();
    setStyleSheet(other ? QStringLiteral("QDateEdit { background: rgb(255,236,179); }")
                        : QString());
    setToolTip(note);
    setAccessibleDescription(note);
}

void DatePicker::showCalendar() {
    // QDateEdit opens its calendar only from a press on its arrow, at the right end.
    const QPointF arrow(width() - 4, height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, arrow, mapToGlobal(arrow), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    mouseReleaseEvent(&release);
    if (QCalendarWidget* calendar = calendarWidget(); calendar && calendar->isVisible())
        calendar->setFocus();
}

bool DatePicker::focusNextPrevChild(bool next) {
    // QDateEdit walks its sections on Tab; the window's focus chain is what Tab is for.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call): on purpose
}
