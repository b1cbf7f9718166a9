#include "FrmGuide.h"

#include "Controls.h"
#include "DialogSetup.h"
#include "Twips.h"

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>

FrmGuide::FrmGuide(QWidget* parent) : QDialog(parent) {
    setUpDialog(this, "FrmGuide", QStringLiteral("使用说明"), 9600, 8400, EscapeCloses::Yes);
    auto* page = new QTextBrowser(this);
    page->setObjectName(QStringLiteral("TxtGuide"));
    page->setAccessibleName(QStringLiteral("使用说明"));
    page->setGeometry(twRect(120, 120, 9360, 7500));
    page->setOpenLinks(false);
    page->setMarkdown(text());
    auto* close = makeButton(this, QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"),
                             twRect(7980, 7800, 1500, 435));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    page->setFocus();
}

// The guide is a resource of a static library: it is registered once, before it is read.
// (Outside any namespace, where the resource's own function is.)
static void registerGuide() {
    static const bool once = [] {
        Q_INIT_RESOURCE(guide);
        return true;
    }();
    Q_UNUSED(once);
}

QString FrmGuide::text() {
    registerGuide();
    QFile f(QStringLiteral(":/guide/guide.md"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
