/*
 * Gives Qt accessible interfaces of the program's own for some widgets, and passes on the
 * accessibility events the program raises itself. The first widget made of a class below, or a
 * direct call at the start, installs one factory; Qt then asks it by class name for an interface,
 * and a null answer leaves the object to Qt. Events take a separate path: a listener, if one is
 * set, hears them before Qt does. The installed flag and the listener live in static locals, one
 * of each for the whole process.
 */
#include "Panel.h"

#include "BusFilter.h"
#include "ComboAccessible.h"
#include "TabBarAccessible.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>

namespace {

class PressableImageAccessible : public QAccessibleWidget {
public:
    explicit PressableImageAccessible(PressableImage* image)
        : QAccessibleWidget(image, QAccessible::Graphic) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // After the screen reader's call has returned: the action may open a dialog.
        if (name == pressAction())
            QMetaObject::invokeMethod(image(), &PressableImage::pressed, Qt::QueuedConnection);
    }
    // Without a key text the list is empty, so a reader is not given a blank shortcut.
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() && !image()->keyText().isEmpty()
                   ? QStringList{image()->keyText()}
                   : QStringList{};
    }

private:
    // The cast holds because the constructor takes nothing but a PressableImage.
    PressableImage* image() const { return static_cast<PressableImage*>(widget()); }
};

// A notification of the application rather than of its window: a reader introduces
// what it says with the window and its texts when the window is its parent.
class AnnouncementAccessible : public QAccessibleWidget {
public:
    explicit AnnouncementAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(qApp);
    }
};

// Qt calls this with the object's own class name and then with those of its base classes until an
// interface comes back, so a subclass of Panel is still reported as a grouping. The names come
// from the object's meta-object, which is why the static casts below fit.
QAccessibleInterface* rolesFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("Panel"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1String("Decoration"))
        return new QAccessibleWidget(widget, QAccessible::Separator);
    if (className == QLatin1String("TopWindow"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("PressableImage"))
        return new PressableImageAccessible(static_cast<PressableImage*>(widget));
    if (className == QLatin1String("Announcement"))
        return new AnnouncementAccessible(widget);
    // A main window inside another window (Qt's print preview has one) only groups its
    // tool bar and pages; reported as a window, it would take the focus from the dialog.
    if (className == QLatin1String("QMainWindow") && !widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1String("QComboBox"))
        return new ComboAccessible(static_cast<QComboBox*>(widget));
    if (className == QLatin1String("QTabBar"))
        return new TabBarAccessible(static_cast<QTabBar*>(widget));
    return nullptr;
}

} // namespace

namespace {
std::function<void(QAccessibleEvent*)>& readerListener() {
    static std::function<void(QAccessibleEvent*)> listener;
    return listener;
}
} // namespace

// The event is not deleted here; it stays the caller's.
void tellScreenReader(QAccessibleEvent* event) {
    if (readerListener())
        readerListener()(event);
    QAccessible::updateAccessibility(event);
}

// A listener counts as a reader, so tests get their events with no reader running.
bool screenReaderListens() {
    return QAccessible::isActive() || readerListener();
}

// Replaces the listener set before; an empty function takes it away.
void listenToScreenReaderEvents(std::function<void(QAccessibleEvent*)> listener) {
    readerListener() = std::move(listener);
}

void installAccessibleRoles() {
    // The static's initialiser runs once, so later calls neither install the factory twice nor set
    // the bus filter again.
    static const bool installed = [] {
        QAccessible::installFactory(rolesFactory);
        filterWhatReachesTheBus();
        return true;
    }();
    (void)installed;
}

Panel::Panel(QWidget* parent) : QFrame(parent) {
    installAccessibleRoles();
}

Decoration::Decoration(QWidget* parent) : QFrame(parent) {
    installAccessibleRoles();
}

TopWindow::TopWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    installAccessibleRoles();
}

PressableImage::PressableImage(QWidget* parent) : QLabel(parent) {
    installAccessibleRoles();
}

Announcement::Announcement(QWidget* window) : QWidget(window) {
    installAccessibleRoles();
    setObjectName(QStringLiteral("Announcement"));
    // One pixel in the window's corner, which takes neither clicks nor focus and starts hidden.
    setGeometry(0, 0, 1, 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}
