#pragma once

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;

// A control acts on every change of its state, however it is made (a click, a key, a
// screen reader's toggle, a change in code), and exactly once for each.

// An option button: `action` runs when it becomes checked, and when a click lands on it
// while it is checked already (a click that changes nothing still means "this one").
void onOptionChosen(QAbstractButton* option, std::function<void()> action);

// A check box: `action` gets the new state at every change.
void onCheckChanged(QCheckBox* box, std::function<void(bool)> action);

// A drop-down list: `action` gets the index at every change of the selection, and when
// the user picks the item that is selected already.
void onItemChosen(QComboBox* box, std::function<void(int)> action);
