#include "MainStatusBar.h"

#include "Twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StaBar"));
    setSizeGripEnabled(true);
    setGeometry(twRect(0, 9225, 13800, 375));
    for (int i = 0; i < 2; ++i) {
        m_panel[i] = new QLabel(this);
        m_panel[i]->setObjectName(QStringLiteral("StaBar_%1").arg(i + 1));
        m_panel[i]->setFrameShape(QFrame::StyledPanel);
        m_panel[i]->setFrameShadow(QFrame::Sunken);
    }
    m_panel[1]->setText(QStringLiteral("合计金额："));
    m_panel[1]->setToolTip(QStringLiteral("合计金额："));

    m_clockPanel = new QWidget(this);
    auto* clockLayout = new QHBoxLayout(m_clockPanel);
    clockLayout->setContentsMargins(2, 0, 2, 0);
    clockLayout->setSpacing(4);
    auto* clockIcon = new QLabel(m_clockPanel);
    clockIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    m_panel[2] = new QLabel(m_clockPanel);
    m_panel[2]->setObjectName(QStringLiteral("StaBar_3"));
    clockLayout->addWidget(clockIcon);
    clockLayout->addWidget(m_panel[2], 1);

    // The total takes what the first panel, the clock and the size grip leave, so that
    // nothing overlaps at any width or scale; a total longer than that is cut, not pushed
    // under the clock (a screen reader has it whole).
    m_panel[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(m_panel[0]);
    addWidget(m_panel[1], 1);
    addWidget(m_clockPanel);
}

void MainStatusBar::setTotal(const QString& text) {
    m_panel[1]->setText(text);
}

void MainStatusBar::setTime(const QString& text) {
    m_panel[2]->setText(text);
}

void MainStatusBar::say(const QString& text) {
    m_panel[0]->setText(text);
    m_panel[0]->setToolTip(text);
    fitTo(width());
}

void MainStatusBar::fitTo(int W) {
    const QString said = m_panel[0]->text();
    const int saidW = said.isEmpty() ? 0 : m_panel[0]->fontMetrics().horizontalAdvance(said) + 12;
    m_panel[0]->setFixedWidth(qMin(qMax(tw(800), saidW), W / 2));
    // Wide enough for the whole time stamp with the default fonts.
    const int clockText =
        m_panel[2]->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"));
    m_clockPanel->setFixedWidth(qMax(tw(2200), clockText + 16 + 16));
}
