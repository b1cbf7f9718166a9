#pragma once

#include <QString>
#include <QWidget>

// A small driver for windows in tests: controls are found by their object name, and a
// missing one fails loudly instead of crashing on a null pointer.
namespace Driver {

// The named child of `window`; the test stops with the name when there is none.
template <class T = QWidget> T* find(const QObject* window, const char* name) {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s named %s in %s", T::staticMetaObject.className(), name,
               qPrintable(window->objectName()));
    return w;
}

// Clicks the named button with the mouse.
void click(const QObject* window, const char* name);
// Gives the named line edit this text, typed key by key after it was emptied.
void type(const QObject* window, const char* name, const QString& text);

} // namespace Driver
