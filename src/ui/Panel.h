#pragma once

#include <QFrame>
#include <QWidget>

// Frames as a screen reader should hear them. A plain QFrame is reported as the frame of
// a window, and a screen reader then takes the controls inside it for those of another,
// inactive window and drops the focus. A Panel groups controls; a Decoration is drawn
// only (a line, an outline) and is reported as a separator.
class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent);
};

class Decoration : public QFrame {
    Q_OBJECT
public:
    explicit Decoration(QWidget* parent);
};

// A window that is neither a dialog nor a QMainWindow (the main window): reported as a
// window with its title, where a plain QWidget would be an anonymous filler.
class TopWindow : public QWidget {
    Q_OBJECT
public:
    explicit TopWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};
