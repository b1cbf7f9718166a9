#pragma once

#include "LogonStore.h"

#include "Panel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class DataSession;

// The logon window: asks for the password and hands over to the main window.
class FrmLogon : public TopWindow {
    Q_OBJECT
public:
    explicit FrmLogon(DataSession& session, QWidget* parent = nullptr);

signals:
    // The password was accepted; the window has closed itself.
    void accepted();

private:
    void logon();
    // The file's first page is damaged (`why`): asks whether to restore it from a backup,
    // and does.
    void offerRestore(const QString& why);
    // After a wrong password: the one way on from a forgotten one, a restore of a copy made
    // before the password, chosen among the copies beside the data file.
    void forgotPassword();
    // Restores the data file from `source`, and says how it went.
    void restoreFrom(const QString& source);

    DataSession& m_session;
    LogonStore m_logon;
    QLineEdit* m_txtPwd;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdExit;
    QLabel* m_hint;
    QPushButton* m_cmdForgot;
};
