#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>

class QAbstractItemView;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// Controls placed where the window's layout puts them, named as tests and screen
// readers know them. Buttons are never pressed by Enter unless a window says so.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, QRect at);
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QRect at);
QRadioButton* makeOption(QWidget* parent, const QString& name, const QString& text, QRect at);
QLineEdit* makeTextBox(QWidget* parent, const QString& name, QRect at, bool password = false);
// Hides what is typed, showing "*" for each character.
void maskAsPassword(QLineEdit* box);
// A drawn line: a thin frame filled with one colour, which the mouse passes through.
QFrame* makeLine(QWidget* parent, const QString& name, QRect at, const QColor& color);

// A list reached by Tab, Shift+Tab or its key selects the row it shows as current (the
// first when none is), so that the commands acting on the selection find one.
void selectOnKeyboardFocus(QAbstractItemView* list);

// A double-click on the blank part of the list, where no item is to be opened, runs
// `action` (a double-click on an item goes on as before).
void onBlankDoubleClick(QAbstractItemView* list, std::function<void()> action);

// Enter in the box first queues a Tab, as if the user had typed it, then runs `action`.
// The key itself goes no further.
void onEnterMoveOn(QLineEdit* box, std::function<void()> action);

// Places a top-level window in the middle of the screen.
void centreOnScreen(QWidget* window);
