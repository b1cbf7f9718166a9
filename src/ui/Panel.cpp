#include "Panel.h"

#include <QAccessibleWidget>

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
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() && !image()->keyText().isEmpty()
                   ? QStringList{image()->keyText()}
                   : QStringList{};
    }

private:
    PressableImage* image() const { return static_cast<PressableImage*>(widget()); }
};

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
    return nullptr;
}

void installAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(rolesFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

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
