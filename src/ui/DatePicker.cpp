#include "DatePicker.h"

DatePicker::DatePicker(QWidget* parent, const QString& name, QRect at) : QDateEdit(parent) {
    setObjectName(name);
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setGeometry(at);
}

bool DatePicker::focusNextPrevChild(bool next) {
    // QDateEdit walks its sections on Tab; the window's focus chain is what Tab is for.
    return QWidget::focusNextPrevChild(next);
}
