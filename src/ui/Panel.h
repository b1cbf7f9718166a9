#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <functional>

class QAccessibleEvent;

// Makes the classes below, every combo box and tab bar, and a main window inside another
// window, known to the screen reader as described
// here. Done by the first of them made, and once at the start for the combo boxes.
void installAccessibleRoles();

// Hands what the program tells a screen reader of its own accord (a focus moved inside a
// list, a value a key chose) to the reader, when one listens. Tests, where no reader
// runs, listen here instead: the listener hears every such event first.
void tellScreenReader(QAccessibleEvent* event);
// Whether anyone hears those events: without a reader the work of making them is saved.
bool screenReaderListens();
void listenToScreenReaderEvents(std::function<void(QAccessibleEvent*)> listener);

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

// A picture that does something when clicked (the About icon): a screen reader is offered
// a press action for it, with the key that does the same.
class PressableImage : public QLabel {
    Q_OBJECT
public:
    explicit PressableImage(QWidget* parent);
    void setKeyText(const QString& key) { m_key = key; }
    const QString& keyText() const { return m_key; }

signals:
    void pressed();

private:
    QString m_key;
};

// What a screen reader is told without a move of the focus (see announce()): an empty
// spot of its window, its accessible name the words, reported as a notification.
class Announcement : public QWidget {
    Q_OBJECT
public:
    explicit Announcement(QWidget* window);
};
