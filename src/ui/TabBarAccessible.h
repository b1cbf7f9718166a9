#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class QTabBar;

// A tab bar as a screen reader should hear it: a page tab list whose tabs report the one
// shown as selected (Qt's own tabs never do, and a reader then cannot tell which page is
// open) and offer a press action that shows their page.
class TabBarAccessible : public QAccessibleWidget {
public:
    explicit TabBarAccessible(QTabBar* bar);
    ~TabBarAccessible() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;

private:
    QTabBar* bar() const;
    mutable QHash<int, QAccessible::Id> m_tabs; // made when first asked for
};
