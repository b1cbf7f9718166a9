#pragma once

// What reaches a screen reader over the accessibility bus, mended where Qt 6.4 says too
// much: nothing of a password but what a sighted user sees (Qt sends the real characters
// typed into or deleted from a password box in its text events; they go out as one "*"
// each), and no focus from what is not on screen (a date picker's closed calendar says
// it has the focus whenever the date changes by key, and a reader then speaks the
// calendar instead of the new date), and no selection of a text box that is losing the
// focus or empty (sent before the focus of the box the focus goes to, it made a reader say
// "Text unselected" instead of that box). Installed once, with the program's roles.
void filterWhatReachesTheBus();
