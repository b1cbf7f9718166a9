#pragma once

#include <QStatusBar>

class QLabel;

// The main window's status bar: a panel for what undo or redo just did, the total, and
// the clock with its icon.
class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget* parent);

    void setTotal(const QString& text);
    void setTime(const QString& text);
    // What was just done, in the first panel, which widens for it.
    void say(const QString& text);
    // Lays the panels out for the window's width: the first and the clock as wide as
    // their texts need, the total in what is left.
    void fitTo(int width);

private:
    QLabel* m_panel[3] = {};
    QWidget* m_clockPanel = nullptr;
};
