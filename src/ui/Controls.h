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
// first when none is), so that the commands acting on the selection find one, and a
// screen reader hears that row whenever the list gets the focus.
void selectOnKeyboardFocus(QAbstractItemView* list);

// Tells a screen reader that the focus is on the list's current item, which it then
// reads: a reader follows the focus to the cell it lands on. The Soon form waits for the
// list's own focus, which Qt reports after the focus-in event and which names only the
// list, also when the focus comes back from a dialog. Both do nothing without a reader.
void announceCurrentItem(QAbstractItemView* list);
void announceCurrentItemSoon(QAbstractItemView* list);

// A double-click on the blank part of the list, where no item is to be opened, runs
// `action` (a double-click on an item goes on as before).
void onBlankDoubleClick(QAbstractItemView* list, std::function<void()> action);

// Enter in the box first queues a Tab, as if the user had typed it, then runs `action`.
// The key itself goes no further.
void onEnterMoveOn(QLineEdit* box, std::function<void()> action);

// Places a top-level window in the middle of the screen.
void centreOnScreen(QWidget* window);
