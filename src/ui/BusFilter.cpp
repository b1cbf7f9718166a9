#include "BusFilter.h"

#include <QAccessible>
#include <QLineEdit>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

// Where Qt would have sent the event had no handler been installed: the platform's
// accessibility bridge (AT-SPI on Linux).
void toTheBridge(QAccessibleEvent* event) {
    if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility* bridge = platform->accessibility())
            bridge->notifyAccessibilityUpdate(event);
}

QString stars(const QString& text) {
    return QString(text.size(), QLatin1Char('*'));
}

void filtered(QAccessibleEvent* event) {
    // A widget that is not shown cannot have the focus, whatever its view says.
    if (event->type() == QAccessible::Focus)
        if (const auto* w = qobject_cast<QWidget*>(event->object()); w && !w->isVisible())
            return;
    const auto* box = qobject_cast<QLineEdit*>(event->object());
    if (!box || box->echoMode() == QLineEdit::Normal) {
        toTheBridge(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent star(event->object(), e->changePosition(),
                                        stars(e->textInserted()));
        toTheBridge(&star);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent star(event->object(), e->changePosition(),
                                        stars(e->textRemoved()));
        toTheBridge(&star);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent star(event->object(), e->changePosition(),
                                        stars(e->textRemoved()), stars(e->textInserted()));
        toTheBridge(&star);
        return;
    }
    default:
        toTheBridge(event);
        return;
    }
}

} // namespace

void filterWhatReachesTheBus() {
    static const bool installed = [] {
        QAccessible::installUpdateHandler(filtered);
        return true;
    }();
    (void)installed;
}
