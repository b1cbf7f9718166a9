/*
 * Drives buttons and line edits with simulated mouse and key events, so a window's own handlers
 * run as for a user.
 */
#include "Driver.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QtTest>

void Driver::click(const QObject* window, const char* name) {
    QTest::mouseClick(find<QAbstractButton>(window, name), Qt::LeftButton);
}

void Driver::type(const QObject* window, const char* name, const QString& text) {
    auto* edit = find<QLineEdit>(window, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}
