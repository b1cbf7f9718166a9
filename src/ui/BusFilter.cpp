#include "BusFilter.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>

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

// What a reader was last told has the focus.
QPointer<QObject>& toldFocus() {
    static QPointer<QObject> told;
    return told;
}

QString stars(const QString& text) {
    return QString(text.size(), QLatin1Char('*'));
}

void filtered(QAccessibleEvent* event) {
    // A widget that is not shown cannot have the focus, whatever its view says.
    if (event->type() == QAccessible::Focus) {
        if (const auto* w = qobject_cast<QWidget*>(event->object()); w && !w->isVisible())
            return;
        toldFocus() = event->object();
    }
    const auto* box = qobject_cast<QLineEdit*>(event->object());
    // The caret and the selection of a box a reader has not been told has the focus: the
    // one losing it (a date picker's text, when Alt+K leaves it for the search box), or
    // the one taking it, whose caret Qt moves before it tells of the focus. A reader took
    // them for the focus, said "Text unselected. blank" and then nothing of the box.
    if (box && (event->type() == QAccessible::TextSelectionChanged ||
                event->type() == QAccessible::TextCaretMoved)) {
        const QObject* told = toldFocus().data();
        if (!told || (box != told && box->parentWidget() != told))
            return;
    }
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
