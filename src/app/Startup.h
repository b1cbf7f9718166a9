#pragma once

#include "DataFile.h"
#include "FrmLogon.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class FrmMain;
class SingleInstance;
class DataSession;

// From a start of the program to its main window: one running copy per data file, the
// logon on that file (made first when it is the user's own and missing), then the main
// window, which lives as long as this object does.
class Startup : public QObject {
    Q_OBJECT
public:
    // `lockDir` is where the single-instance lock lies; empty for the user's runtime folder.
    explicit Startup(DataFile::Location where, const QString& lockDir = QString());
    // The portable form: the data file in the program's folder.
    explicit Startup(const QString& programDir, const QString& lockDir = QString());
    ~Startup() override;

    // Shows the logon window; false (after telling the user) when another copy is
    // already running, and the program is to end.
    bool start();

    // The end of the run, once every window is closed: the copy that a change asks for.
    void finish();

    FrmLogon* logonWindow() const { return m_logon; }
    FrmMain* mainWindow() const { return m_main.get(); }

signals:
    // The password was accepted and the main window is showing.
    void mainWindowShown();

private:
    void showMainWindow();

    DataFile::Location m_where;
    QString m_lockDir;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<DataSession> m_session;
    QPointer<FrmLogon> m_logon;
    std::unique_ptr<FrmMain> m_main;
};
