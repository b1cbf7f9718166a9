#pragma once

#include "LogonStore.h"
#include "Panel.h"

class DataSession;
class QLineEdit;

// The settings window's first page: the old password and the new one twice.
class PasswordPage : public Panel {
    Q_OBJECT
public:
    PasswordPage(DataSession& session, QWidget* parent);
    // Where Tab goes from the window's tabs.
    QWidget* firstControl() const;

signals:
    void closeRequested();

private:
    void changePassword();

    LogonStore m_logon;
    QLineEdit* m_txtOldPwd;
    QLineEdit* m_txtNewPwd1;
    QLineEdit* m_txtNewPwd2;
};
