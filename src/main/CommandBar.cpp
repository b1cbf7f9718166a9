/*
 * Builds the command bar from fixed positions in twips and turns mouse events on its icon into a
 * hover frame and a signal. The buttons' clicks are not handled here: the owner connects to them
 * through the accessors. One event filter watches both the icon and the bar, because a move over
 * the icon shows the frame and a move over the bare bar hides it. When the bar's width changes,
 * the owner calls placeAboutIcon afterwards.
 */
#include "CommandBar.h"

#include "AppIcon.h"
#include "Controls.h"
#include "Panel.h"
#include "Twips.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Puts the button into a holder widget of its own, which then owns it. The box is in the parent's
// coordinates, the button's place in the holder's.
QWidget* buttonBox(QWidget* parent, int index, QRect box, QPushButton* button, QRect at) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("Picture1_%1").arg(index));
    holder->setGeometry(box);
    button->setParent(holder);
    button->setGeometry(at);
    button->setAutoDefault(false);
    return holder;
}

} // namespace

CommandBar::CommandBar(QWidget* parent) : Panel(parent) {
    setObjectName(QStringLiteral("Frame1"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setGeometry(twRect(180, 0, 13095, 975));
    // Without tracking, moves arrive only while a mouse button is held, and hovering would neither
    // show nor hide the frame.
    setMouseTracking(true);

    const struct {
        const char* name;
        const char* caption;
        int index;
        QRect box, at;
    } buttons[4] = {
        {"CmdBuy", "买入物品(&A)", 3, twRect(60, 180, 1815, 735), twRect(120, 60, 1575, 500)},
        {"CmdSell", "卖出物品(E)", 2, twRect(2040, 180, 1815, 735), twRect(120, 60, 1575, 500)},
        {"CmdFind", "收支查询(F)", 1, twRect(4200, 180, 1755, 735), twRect(60, 60, 1575, 500)},
        {"CmdSet", "软件设置(S)", 0, twRect(6180, 180, 1995, 735), twRect(120, 60, 1575, 500)},
    };
    // The order of the table is the order buy(), sell(), find() and set() rely on. The index
    // column only goes into the holder's name.
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QPushButton(QString::fromUtf8(buttons[i].caption));
        m_buttons[i]->setObjectName(QString::fromLatin1(buttons[i].name));
        buttonBox(this, buttons[i].index, buttons[i].box, m_buttons[i], buttons[i].at);
    }

    const QColor grey(128, 128, 128);
    const int xs[3] = {1980, 3960, 6100};
    const int whiteBottom[3] = {950, 930, 930};
    for (int i = 0; i < 3; ++i) {
        makeLine(this, QStringLiteral("Line1_%1").arg(2 * i),
                 QRect(tw(xs[i]), tw(100), 1, tw(whiteBottom[i]) - tw(100)), Qt::white);
        // The grey line stands one pixel to the right of the white one, so each pair looks like a
        // groove. The pairs are numbered 0 and 1, 2 and 3, 4 and 5.
        makeLine(this, QStringLiteral("Line1_%1").arg(2 * i + 1),
                 QRect(tw(xs[i]) + 1, tw(100), 1, tw(950) - tw(100)), grey);
    }

    m_shp = new Decoration(this);
    m_shp->setObjectName(QStringLiteral("Shp"));
    m_shp->setGeometry(twRect(11100, 225, 690, 690));
    m_shp->setStyleSheet(
        QStringLiteral("#Shp { border: 1px dotted rgb(128,128,128); background: transparent; }"));
    // The frame overlaps the icon, so it must let the mouse through to it.
    m_shp->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shp->hide();

    m_imgAbout = new PressableImage(this);
    m_imgAbout->setKeyText(QStringLiteral("F1"));
    connect(m_imgAbout, &PressableImage::pressed, this, &CommandBar::aboutClicked);
    m_imgAbout->setObjectName(QStringLiteral("ImgAbout"));
    m_imgAbout->setGeometry(twRect(11925, 300, 480, 480));
    m_imgAbout->setPixmap(appPixmap(m_imgAbout->width()));
    m_imgAbout->setToolTip(QStringLiteral("关于本程序"));
    m_imgAbout->setAccessibleName(QStringLiteral("关于本程序"));
    m_imgAbout->setCursor(Qt::PointingHandCursor);
    m_imgAbout->setMouseTracking(true);

    m_imgAbout->installEventFilter(this);
    installEventFilter(this);
}

// Uses the bar's current width, so it has to run after the bar is resized. On a bar too narrow for
// icon and margin the icon stays where it was.
void CommandBar::placeAboutIcon() {
    const int imgX = width() - m_imgAbout->width() - tw(600);
    if (imgX >= 0)
        m_imgAbout->move(imgX, m_imgAbout->y());
}

bool CommandBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == m_imgAbout) {
            // The frame's place is worked out at each move, because placeAboutIcon may have moved
            // the icon since the last one.
            const QRect img = m_imgAbout->geometry();
            m_shp->setGeometry(img.left() + tw(10), img.top() + tw(10), img.width() + tw(20),
                               img.height() + tw(20));
            m_shp->show();
        } else if (watched == this) {
            // Only the bar itself hides the frame; moves over the icon or a button climb
            // up to it as well and do not count.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (!childAt(at))
                m_shp->hide();
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_imgAbout) {
        // The click counts on release, and only with the pointer still inside the icon: dragging
        // off it before letting go cancels. The event itself is passed on in any case.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_imgAbout->rect().contains(mouse->position().toPoint()))
            emit aboutClicked();
    }
    return Panel::eventFilter(watched, event);
}
