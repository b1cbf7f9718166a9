#pragma once

#include "LogonStore.h"
#include "Panel.h"

class BackupSchedule;
class DataSession;
class QLineEdit;

// The settings window's first page: the old password and the new one twice.
class PasswordPage : public Panel {
    Q_OBJECT
public:
    PasswordPage(DataSession& session, BackupSchedule& backups, QWidget* parent);
    // Where Tab goes from the window's tabs.
    QWidget* firstControl() const;

signals:
    void closeRequested();

private:
    void changePassword();
    // Before the first password is set: it can never be recovered, and the books do not
    // open without it. Offers a verified copy first; false when that copy failed.
    bool warnOfTheFirstPassword();

    BackupSchedule& m_backups;
    LogonStore m_logon;
    QLineEdit* m_txtOldPwd;
    QLineEdit* m_txtNewPwd1;
    QLineEdit* m_txtNewPwd2;
};
