/*
 * Presents a tab bar and its tabs to a screen reader. TabBarAccessible stands for the bar and
 * makes a TabAccessible when child is first asked for an index, keeping its Id in m_tabs for later
 * calls. A TabAccessible stores just the bar and an index and reads the rest from the bar at each
 * call, so it needs no update when texts or the selection change.
 */
#include "TabBarAccessible.h"

#include <QTabBar>

namespace {

class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(QTabBar* bar, int index) : m_bar(bar), m_index(index) {}

    // The interface belongs to a position, not to a certain tab. If a bar of three tabs loses one,
    // the interface for index 2 turns invalid (2 < 2 fails) and becomes valid again when a third
    // tab is added. The QPointer covers a bar that is gone.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_bar);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        // An accessible name set for the tab wins; otherwise the label is used without its
        // mnemonic marks, so "&Tags" is read as "Tags".
        if (t == QAccessible::Name)
            return m_bar->accessibleTabName(m_index).isEmpty()
                       ? QString(m_bar->tabText(m_index)).remove(QLatin1Char('&'))
                       : m_bar->accessibleTabName(m_index);
        if (t == QAccessible::Description)
            return m_bar->tabToolTip(m_index);
        return {};
    }

    QRect rect() const override {
        if (!isValid() || !m_bar->isVisible())
            return {};
        // tabRect is relative to the bar, while accessibility clients expect screen coordinates.
        const QRect r = m_bar->tabRect(m_index);
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool shown = m_bar->currentIndex() == m_index;
        s.selectable = true;
        s.selected = shown;
        s.focusable = true;
        // The keyboard focus is held by the bar as a whole, so it is reported on the current tab.
        s.focused = shown && m_bar->hasFocus();
        s.invisible = !m_bar->isVisible() || !m_bar->isTabVisible(m_index);
        s.offscreen = s.invisible;
        s.disabled = !m_bar->isEnabled() || !m_bar->isTabEnabled(m_index);
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: with two base classes the action part lies at another address than the
        // object itself, and the void pointer would hide the difference.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid())
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

} // namespace

TabBarAccessible::TabBarAccessible(QTabBar* bar)
    : QAccessibleWidget(bar, QAccessible::PageTabList) {}

// A tab has no QObject whose end would tell Qt to drop its interface, so the registered ones are
// deleted here by Id.
TabBarAccessible::~TabBarAccessible() {
    for (QAccessible::Id id : std::as_const(m_tabs))
        QAccessible::deleteAccessibleInterface(id);
}

QTabBar* TabBarAccessible::bar() const {
    return static_cast<QTabBar*>(widget());
}

QString TabBarAccessible::text(QAccessible::Text t) const {
    // The tabs of a tab widget are named after it.
    const QString own = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && own.isEmpty() && bar()->parentWidget())
        return bar()->parentWidget()->accessibleName();
    return own;
}

int TabBarAccessible::childCount() const {
    return bar()->count();
}

QAccessibleInterface* TabBarAccessible::child(int index) const {
    if (index < 0 || index >= bar()->count())
        return nullptr;
    if (!m_tabs.contains(index))
        m_tabs.insert(index,
                      QAccessible::registerAccessibleInterface(new TabAccessible(bar(), index)));
    return QAccessible::accessibleInterface(m_tabs.value(index));
}

// Searches the interfaces made so far, which is enough because a tab's interface comes from child.
int TabBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    return -1;
}

QAccessibleInterface* TabBarAccessible::focusChild() const {
    // With no tabs the current index is -1, which child turns into null.
    return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
}
