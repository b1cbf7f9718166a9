/*
 * Builds the about dialog: labels, a two-tone rule and two buttons, placed at fixed positions
 * given in twips. The description is laid out first, because the height it lacks decides how far
 * everything below it moves and how much the window grows. OK accepts the dialog, while the other
 * button hands over to StartSysInfo and leaves it open.
 */
#include "frmAbout.h"

#include "Controls.h"
#include "DialogSetup.h"
#include "SysInfo.h"
#include "Twips.h"
#include "Version.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    const QString title = QStringLiteral("Quillory");
    setUpDialog(this, "frmAbout", QStringLiteral("关于-") + title, 4620, 2775, EscapeCloses::Yes);

    auto* lblTitle =
        makeLabel(this, QStringLiteral("lblTitle"), title, twRect(300, 180, 3885, 300));
    QFont big = lblTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblTitle->setFont(big);
    makeLabel(this, QStringLiteral("lblVersion"),
              QStringLiteral("版本 ") + QStringLiteral(QUILLORY_VERSION),
              twRect(300, 600, 3885, 225));
    // The empty strings become blank lines once joined, so three sentences take five lines.
    const QStringList lines = {QStringLiteral("买卖记账：记录每一笔买入和卖出，"), QString(),
                               QStringLiteral("按日期查询统计，数据加密保存。"), QString(),
                               QStringLiteral("联系方式：https://github.com/quillory/quillory")};
    auto* description = makeLabel(this, QStringLiteral("lblDescription"),
                                  lines.join(QLatin1Char('\n')), twRect(300, 900, 3885, 1050));
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* l : {lblTitle, description})
        l->setStyleSheet(QStringLiteral("color: black;"));

    // Five lines of Chinese text need more room than the layout gives with some fonts:
    // the rule, the buttons and the window move down by what is missing.
    const int extra = std::max(0, description->sizeHint().height() - description->height());
    // A size hint of 90 pixels in a label 70 high makes `extra` 20; a text that fits makes it 0
    // and the layout stays as given.
    description->resize(description->width(), description->height() + extra);
    setFixedSize(width(), height() + extra);

    makeLine(this, QStringLiteral("Line1_1"),
             QRect(tw(160), tw(2159) + extra, tw(4383) - tw(160), 1), QColor(128, 128, 128));
    // Starts one pixel below the grey line, so that both show and the rule looks engraved.
    makeLine(this, QStringLiteral("Line1_0"),
             QRect(tw(160), tw(2159) + 1 + extra, tw(4368) - tw(160), 2), Qt::white);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // `extra` is in pixels, so it is added after the conversion from twips.
    ok->setGeometry(twRect(900, 2280, 1500, 345).translated(0, extra));
    ok->setDefault(true);
    auto* sysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    sysInfo->setGeometry(twRect(2640, 2280, 1485, 345).translated(0, extra));
    // Keeps Enter on OK even while this button has the focus; Space still presses it.
    sysInfo->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(sysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(this); });
    ok->setFocus();
}
