#include "Startup.h"

#include "BackupSchedule.h"
#include "DataFile.h"
#include "DataSession.h"
#include "ExportFile.h"
#include "FrmLogon.h"
#include "FrmMain.h"
#include "Msg.h"
#include "SingleInstance.h"

#include <QThreadPool>

Startup::Startup(DataFile::Location where, const QString& lockDir)
    : m_where(std::move(where)), m_lockDir(lockDir) {}

Startup::Startup(const QString& programDir, const QString& lockDir)
    : Startup(DataFile::Location{DataFile::pathIn(programDir), false}, lockDir) {}

Startup::~Startup() {
    // The main window goes before the store it works on; the logon window, if still open,
    // is closed with it.
    m_main.reset();
    delete m_logon;
}

bool Startup::start() {
    // Its folder first, so that the lock names the file as it will be.
    if (const Status made = DataFile::makeFolder(m_where); !made) {
        Msg::warn(nullptr, made.error());
        return false;
    }
    // A data.hdb that links to another file is that file: the lock, the session and every
    // replacement (a restore, a password change) go to it, and the link stays a link.
    const QString dataPath = DataFile::resolveLinks(m_where.path);
    m_instance = std::make_unique<SingleInstance>(dataPath, m_lockDir);
    if (!m_instance->tryLock()) {
        Msg::show(nullptr, QStringLiteral("本程序已经在运行！"), QStringLiteral("提示"),
                  Msg::Icon::Warning);
        return false;
    }
    // This copy holds the lock: whatever a killed restore left is nobody's work any more.
    DataFile::removeLeftovers(dataPath);
    ExportFile::removeLeftovers(QDateTime::currentDateTime());
    if (const Status made = DataFile::makeIfMissing(
            {dataPath, m_where.perUser, m_where.portableNew}, DataFile::key());
        !made) {
        Msg::warn(nullptr, made.error());
        return false;
    }
    m_session = std::make_unique<DataSession>(dataPath, DataFile::key());
    // The key's derivation takes a tenth of a second or more; it is done while the logon
    // window waits for the user, on a thread of the pool (which the program waits for at
    // its end). A logon that comes first waits for it and derives nothing twice.
    QThreadPool::globalInstance()->start(
        [dataPath, key = DataFile::key()] { DataFile::deriveKeyAhead(dataPath, key); });
    m_logon = new FrmLogon(*m_session);
    connect(m_logon, &FrmLogon::accepted, this, &Startup::showMainWindow);
    m_logon->show();
    return true;
}

void Startup::showMainWindow() {
    m_main = std::make_unique<FrmMain>(*m_session);
    m_main->show();
    emit mainWindowShown();
    m_main->backups().startOfRun();
}

void Startup::finish() {
    if (m_main)
        m_main->backups().endOfRun();
}
