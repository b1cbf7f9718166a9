/*
 * Watches all events of the application and passes the key presses meant for one window to a
 * handler, whose true result stops the event there.
 */
#include "KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
bool climbsTo(const QObject* ancestor, const QObject* child) {
    for (const QObject* o = child ? child->parent() : nullptr; o; o = o->parent())
        if (o == ancestor)
            return true;
    return false;
}
} // namespace

KeyPreview::KeyPreview(QWidget* window, std::function<bool(QKeyEvent*)> handler)
    : QObject(window), m_window(window), m_handler(std::move(handler)) {
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    // The address alone proves nothing, since a later key press may reuse it; a repeat also has to
    // arrive at an ancestor of the last receiver.
    const bool climbing = event == m_lastKey && climbsTo(watched, m_lastReceiver.data());
    m_lastKey = event;
    m_lastReceiver = watched;
    return !climbing && m_handler(static_cast<QKeyEvent*>(event));
}
