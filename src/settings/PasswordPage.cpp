/*
 * Takes the old password and the new one twice, and has LogonStore make the change. When the input
 * could set a first password and none is set yet, changePassword() goes through
 * warnOfTheFirstPassword(), where a failed backup stops it. The backup and the change both run
 * through BusyWork::run(), and message boxes report the result. Cancelling only emits
 * closeRequested, which leaves the closing to whoever is connected.
 */
#include "PasswordPage.h"

#include "BackupSchedule.h"
#include "BusyWork.h"
#include "Clock.h"
#include "Controls.h"
#include "Msg.h"
#include "Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PasswordPage::PasswordPage(DataSession& session, BackupSchedule& backups, QWidget* parent)
    : Panel(parent), m_backups(backups), m_logon(session) {
    const char16_t* const captions[] = {u"输入旧密码：", u"输入新密码：", u"确认新密码："};
    // Each label starts 60 twips below the top of its box (540 against 480, 1200 against 1140,
    // 1860 against 1800), so a row that moves needs both numbers changed.
    const int tops[] = {540, 1200, 1860};
    QLabel* labels[3];
    for (int i = 0; i < 3; ++i)
        labels[i] = makeLabel(this, QStringLiteral("Label1_%1").arg(i),
                              QString::fromUtf16(captions[i]), twRect(420, tops[i], 1155, 375));
    m_txtOldPwd =
        makeTextBox(this, QStringLiteral("TxtOldPwd"), twRect(1560, 480, 3075, 375), true);
    m_txtNewPwd1 =
        makeTextBox(this, QStringLiteral("TxtNewPwd1"), twRect(1560, 1140, 3075, 375), true);
    m_txtNewPwd2 =
        makeTextBox(this, QStringLiteral("TxtNewPwd2"), twRect(1560, 1800, 3075, 375), true);
    auto* ok = makeButton(this, QStringLiteral("CmdPwdOk"), QStringLiteral("确定(&O)"),
                          twRect(540, 2820, 1575, 435));
    auto* cancel = makeButton(this, QStringLiteral("CmdPwdCancel"), QStringLiteral("取消(&C)"),
                              twRect(2760, 2820, 1575, 435));
    // Each box is read out with its label.
    labels[0]->setBuddy(m_txtOldPwd);
    labels[1]->setBuddy(m_txtNewPwd1);
    labels[2]->setBuddy(m_txtNewPwd2);
    connect(ok, &QPushButton::clicked, this, &PasswordPage::changePassword);
    connect(cancel, &QPushButton::clicked, this, &PasswordPage::closeRequested);
}

QWidget* PasswordPage::firstControl() const {
    return m_txtOldPwd;
}

// Declining the copy also returns true: the question decides only whether a copy is made first,
// not whether the password is set.
bool PasswordPage::warnOfTheFirstPassword() {
    if (!Msg::ask(window(),
                  QStringLiteral("请记住这个密码：设置之后，账本用它加密；忘记密码将无法找回，"
                                 "没有它就打不开账本。\n是否先做一个经过检查的备份，再设置密码？"),
                  Msg::kTitleInfo))
        return true;
    // Taken before the work starts, because backup() reads the key, the folder and the book's
    // identity from the session; the work itself then needs only this object.
    AutoBackup copies = m_backups.backup();
    const Result<AutoBackup::Copy> made =
        BusyWork::run(window(), QStringLiteral("正在备份数据，请稍候……"),
                      [&] { return copies.keepBeforePassword(Clock::now()); });
    if (!made) {
        Msg::warn(window(), made.error() + QStringLiteral("\n密码没有设置。"));
        return false;
    }
    return true;
}

void PasswordPage::changePassword() {
    // Copied out of the boxes here, so that the work below touches no widget.
    const QString old = m_txtOldPwd->text(), new1 = m_txtNewPwd1->text(),
                  new2 = m_txtNewPwd2->text();
    // Asks only when the input could set a first password. With an empty old password and two new
    // ones that differ, it goes straight to LogonStore without a question.
    if (old.isEmpty() && !new1.isEmpty() && new1 == new2) {
        const Result<bool> set = m_logon.passwordSet();
        if (!set) {
            Msg::warn(window(), set.error());
            return;
        }
        // When a password is set already, the empty old one is left for LogonStore to judge.
        if (!*set && !warnOfTheFirstPassword())
            return;
    }
    const Result<LogonStore::PasswordOutcome> r =
        BusyWork::run(window(), QStringLiteral("正在修改密码，请稍候……"),
                      [&] { return m_logon.changePassword(old, new1, new2); });
    // An error here means that the change could not be carried out; input that was turned down
    // comes back as an outcome and is told apart below.
    if (!r) {
        Msg::warn(window(), r.error());
        return;
    }
    switch (r.value()) {
    case LogonStore::PasswordOutcome::WrongOld:
        Msg::show(window(), QStringLiteral("原密码输入不正确！"), Msg::kAppTitle, Msg::Icon::None);
        m_txtOldPwd->setFocus();
        break;
    case LogonStore::PasswordOutcome::Mismatch:
        Msg::show(window(), QStringLiteral("两次输入的密码不一致！"), Msg::kTitleInfo,
                  Msg::Icon::Warning);
        break;
    case LogonStore::PasswordOutcome::Changed:
        Msg::show(window(), QStringLiteral("密码修改成功！"), Msg::kTitleInfo,
                  Msg::Icon::Information);
        break;
    case LogonStore::PasswordOutcome::NoPasswordRow:
        Msg::warn(window(), QStringLiteral("数据文件中没有密码记录，无法修改密码。"));
        break;
    }
}
