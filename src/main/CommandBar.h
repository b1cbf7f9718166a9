#pragma once

#include "Panel.h"

class QLabel;
class QPushButton;

// The main window's bar of commands: the four buttons, the lines between them and the
// About icon, whose dotted frame shows while the mouse is over it.
class CommandBar : public Panel {
    Q_OBJECT
public:
    explicit CommandBar(QWidget* parent);

    QPushButton* buy() const { return m_buttons[0]; }
    QPushButton* sell() const { return m_buttons[1]; }
    QPushButton* find() const { return m_buttons[2]; }
    QPushButton* set() const { return m_buttons[3]; }
    QLabel* aboutIcon() const { return m_imgAbout; }

    // Keeps the About icon at its distance from the right end.
    void placeAboutIcon();

signals:
    void aboutClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* m_buttons[4] = {};
    QFrame* m_shp = nullptr;
    PressableImage* m_imgAbout = nullptr;
};
