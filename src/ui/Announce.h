#pragma once

#include <QString>

class QWidget;

// Has a screen reader say `text` now, without moving the focus: the total a query found,
// say. What is announced in one turn of the event loop is said together, as a
// notification of the active window (a reader says a notification as it appears).
// `window`, when given, is where it is said: a window that announces itself as it opens
// may not have the focus yet.
void announce(const QString& text, QWidget* window = nullptr);
