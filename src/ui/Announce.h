#pragma once

#include <QString>

// Has a screen reader say `text` now, without moving the focus: the total a query found,
// say. What is announced in one turn of the event loop is said together, as a
// notification of the active window (a reader says a notification as it appears).
void announce(const QString& text);
