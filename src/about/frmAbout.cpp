#include "frmAbout.h"

#include "SysInfo.h"
#include "Version.h"
#include "ui/DialogSetup.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QPushButton>

namespace {
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(at);
    return l;
}

QFrame* line(QWidget* parent, int index, QRect at, const QColor& color) {
    auto* l = new QFrame(parent);
    l->setObjectName(QStringLiteral("Line1_%1").arg(index));
    l->setGeometry(at);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, color);
    l->setPalette(pal);
    return l;
}
} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    const QString title = QStringLiteral("Quillory");
    setUpDialog(this, "frmAbout", QStringLiteral("关于-") + title, 4620, 2775, EscapeCloses::Yes);

    auto* lblTitle = label(this, "lblTitle", title, twRect(300, 180, 3885, 300));
    QFont big = lblTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblTitle->setFont(big);
    label(this, "lblVersion", QStringLiteral("版本 ") + QStringLiteral(QUILLORY_VERSION),
          twRect(300, 600, 3885, 225));
    const QStringList lines = {QStringLiteral("买卖记账：记录每一笔买入和卖出，"), QString(),
                               QStringLiteral("按日期查询统计，数据加密保存。"), QString(),
                               QStringLiteral("联系方式：quillory@example.com")};
    auto* description = label(this, "lblDescription", lines.join(QLatin1Char('\n')), twRect(300, 900, 3885, 1050));
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* l : {lblTitle, description})
        l->setStyleSheet(QStringLiteral("color: black;"));

    line(this, 1, QRect(tw(160), tw(2159), tw(4383) - tw(160), 1), QColor(128, 128, 128));
    line(this, 0, QRect(tw(160), tw(2159) + 1, tw(4368) - tw(160), 2), Qt::white);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(twRect(900, 2280, 1500, 345));
    ok->setDefault(true);
    auto* sysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    sysInfo->setGeometry(twRect(2640, 2280, 1485, 345));
    sysInfo->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(sysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(this); });
    ok->setFocus();
}
