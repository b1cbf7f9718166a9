/*
 * Puts up the window that stands between start-up and the main window, and runs the password check
 * behind it. Enter in the password box and the OK button both lead to logon(), which either
 * announces acceptance and closes the window, or keeps it open for another try. Two failures open
 * a way to a restore: a damaged first page leads to offerRestore(), and a wrong password uncovers
 * the button for forgotPassword(). Both end in restoreFrom(), which doesn't log on by itself: the
 * user still has to submit a password for the restored file. The session is borrowed from the
 * caller and must outlive the window.
 */
#include "FrmLogon.h"

#include "AppIcon.h"
#include "BusyWork.h"
#include "Controls.h"
#include "CopyChooser.h"
#include "DataFile.h"
#include "DataSession.h"
#include "FileOperations.h"
#include "Msg.h"
#include "RestoreBackup.h"
#include "SaveFile.h"
#include "Twips.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include <optional>

namespace {
// The gradient runs from the top left corner to the bottom right and fills every pixel, which a
// new QPixmap leaves uninitialised. The icon is requested at half the width and centred by its
// actual size.
QPixmap sidePicture(QSize size) {
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(40, 80, 150));
    g.setColorAt(1, QColor(120, 170, 220));
    p.fillRect(pm.rect(), g);
    const QPixmap icon = appPixmap(size.width() / 2);
    p.drawPixmap((size.width() - icon.width()) / 2, (size.height() - icon.height()) / 2, icon);
    return pm;
}
} // namespace

FrmLogon::FrmLogon(DataSession& session, QWidget* parent)
    : TopWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint),
      m_session(session), m_logon(session) {
    setObjectName(QStringLiteral("FrmLogon"));
    setWindowTitle(QStringLiteral("登陆软件"));
    setWindowIcon(appIcon());
    setFixedSize(tw(5250), tw(2850));
    // Closing destroys the window, so it must be created with new, and a pointer kept elsewhere
    // has to notice its end, as a QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    // Taller than the window on purpose of layout: it starts 540 above the top edge and ends at
    // -540 + 3615 = 3075, past the window's 2850, so both ends are clipped.
    image->setGeometry(twRect(0, -540, 2235, 3615));
    image->setPixmap(sidePicture(image->size()));

    auto* welcome = new QLabel(QStringLiteral("欢迎您使用 ..."), this);
    welcome->setObjectName(QStringLiteral("Label2"));
    welcome->setGeometry(twRect(2400, 360, 2175, 375));
    welcome->setStyleSheet(QStringLiteral("color: rgb(64,64,64);"));

    m_txtPwd = new QLineEdit(this);
    m_txtPwd->setObjectName(QStringLiteral("TxtPwd"));
    m_txtPwd->setGeometry(twRect(2400, 1140, 2655, 375));
    maskAsPassword(m_txtPwd);
    m_txtPwd->setAccessibleName(QStringLiteral("登陆密码"));
    QFont pwdFont(QStringLiteral("宋体"), 12, QFont::Bold);
    m_txtPwd->setFont(pwdFont);
    onEnterMoveOn(m_txtPwd, [this] { logon(); });

    m_cmdOk = makeButton(this, QStringLiteral("CmdOk"), QStringLiteral("登陆(&O)"),
                         twRect(2400, 1740, 1275, 375));
    m_cmdExit = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("取消(&C)"),
                           twRect(3900, 1740, 1155, 375));

    auto* hint = new QLabel(QStringLiteral("初始登陆密码为空！"), this);
    m_hint = hint;
    hint->setObjectName(QStringLiteral("Label1"));
    // Wholly inside the window, which ends at 2850: its foot was cut at 2895.
    hint->setGeometry(twRect(2400, 2340, 2655, 315));
    hint->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
    hint->setFont(QFont(QStringLiteral("宋体"), 9, QFont::Bold));
    // In the hint's place once a password was wrong.
    m_cmdForgot = makeButton(this, QStringLiteral("CmdForgot"), QStringLiteral("忘记密码(&F)..."),
                             twRect(2400, 2250, 2655, 375));
    // Its place (2250 to 2625) overlaps the hint's (2340 to 2655), so the two must not be visible
    // together; logon() swaps them.
    m_cmdForgot->hide();

    centreOnScreen(this);

    setTabOrder(m_txtPwd, m_cmdOk);
    setTabOrder(m_cmdOk, m_cmdExit);
    setTabOrder(m_cmdExit, m_cmdForgot);
    m_txtPwd->setFocus();

    connect(m_cmdOk, &QPushButton::clicked, this, &FrmLogon::logon);
    connect(m_cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_cmdForgot, &QPushButton::clicked, this, &FrmLogon::forgotPassword);
}

void FrmLogon::logon() {
    const QString typed = m_txtPwd->text();
    // The verdict has three outcomes: an error when the check could not be made, false for a wrong
    // password, true for a right one. The work reads the copied text, not the widget.
    const Result<bool> verdict = BusyWork::run(this, QStringLiteral("正在验证密码，请稍候……"),
                                               [&] { return m_logon.checkLogon(typed); });
    if (verdict && *verdict) {
        if (!m_logon.logonNotice().isEmpty())
            Msg::warn(this, m_logon.logonNotice());
        // Emitted before close(): the connected slot shows the main window at once, so this is not
        // the last window when it closes, which would by default end the application.
        emit accepted();
        close();
        return;
    }
    // Damage is asked about only after an error; a wrong password is a valid verdict and falls to
    // the last branch.
    if (!verdict && m_logon.firstPageDamaged())
        offerRestore(verdict.error());
    else if (!verdict)
        Msg::warn(this, verdict.error());
    else {
        Msg::show(this, QStringLiteral("密码不正确！"), Msg::kAppTitle, Msg::Icon::Warning);
        // Nothing brings the hint back, so the button stays for the rest of this window's life.
        m_hint->hide();
        m_cmdForgot->show();
    }
    // Let the Tab queued by Enter land first, so the box keeps the focus for retyping.
    QCoreApplication::sendPostedEvents(m_txtPwd, QEvent::KeyPress);
    m_txtPwd->setFocus();
    // Selects the whole text, so that the next key typed replaces the rejected password.
    m_txtPwd->setSelection(0, int(m_txtPwd->text().size()));
}

void FrmLogon::offerRestore(const QString& why) {
    if (!Msg::ask(this,
                  QStringLiteral("%1\n是否从备份恢复数据？当前的数据文件会先复制到 backups "
                                 "文件夹中保留。")
                      .arg(why),
                  Msg::kAppTitle))
        return;
    const QString source = chooseOpenFile(this, QStringLiteral("请选择备份文件"),
                                          QFileInfo(m_session.path()).absolutePath(),
                                          QStringLiteral("数据文件 (*.hdb);;所有文件 (*)"));
    // An empty path means that no file was chosen, and the data file stays as it is.
    if (!source.isEmpty())
        restoreFrom(source);
}

void FrmLogon::forgotPassword() {
    if (!Msg::ask(this,
                  QStringLiteral("登陆密码无法找回：账本是用它加密的，没有它谁也打不开。\n"
                                 "唯一的办法是还原一份设置密码以前的备份（“设置密码前的副本”），"
                                 "那以后记的账要重新录入；当前的数据文件会先复制到 backups "
                                 "文件夹中保留，想起密码时仍可还原它。\n是否现在选择备份来还原？"),
                  Msg::kAppTitle, Msg::Default::No))
        return;
    // The copies beside the data file: the settings that name another folder are locked
    // in the file with the password.
    const QString source =
        CopyChooser::ask(m_session, DataFile::safetyCopyFolder(m_session.path()), this);
    if (!source.isEmpty())
        restoreFrom(source);
}

void FrmLogon::restoreFrom(const QString& source) {
    FileOperations files(m_session);
    if (const Status restored = restoreFromBackup(this, files, source); !restored) {
        Msg::warn(this, restored.error());
        return;
    }
    // The restored file brings its own password state, which may differ from that of the file it
    // replaced, so the message asks for a password only if that file has one.
    Msg::show(this,
              files.restoredHasPassword()
                  ? QStringLiteral("还原成功！\n请输入所还原数据的登陆密码。")
                  : QStringLiteral("还原成功！"),
              Msg::kTitleInfo, Msg::Icon::None);
    // The password is typed next, whatever took the focus while the restore ran.
    m_txtPwd->setFocus();
}
