#pragma once

#include <QFrame>
#include <QLabel>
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
