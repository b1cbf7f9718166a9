#include "Panel.h"

#include <QAccessibleWidget>

namespace {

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
