#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class Store;

// The logon window: asks for the password and hands over to the main window.
class FrmLogon : public QWidget {
    Q_OBJECT
public:
    explicit FrmLogon(Store& store, QWidget* parent = nullptr);

signals:
    // The password was accepted; the window has closed itself.
    void accepted();

private:
    void logon();

    Store& m_store;
    QLineEdit* m_txtPwd;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdExit;
};
