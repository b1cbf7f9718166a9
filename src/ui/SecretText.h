#pragma once

// Nothing of a password reaches a screen reader but what a sighted user sees: Qt 6.4 sends
// the real characters typed into or deleted from a password box in its text events. Every
// such event of a box that hides its text goes out with one "*" per character instead.
// Installed once, with the program's accessible roles.
void keepPasswordsOffTheBus();
