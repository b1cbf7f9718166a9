#include "Startup.h"

#include "DataFile.h"
#include "FrmLogon.h"
#include "FrmMain.h"
#include "Msg.h"
#include "SingleInstance.h"
#include "Store.h"

Startup::Startup(const QString& programDir, const QString& lockDir)
    : m_programDir(programDir), m_instance(std::make_unique<SingleInstance>(programDir, lockDir)) {}

Startup::~Startup() {
    // The main window goes before the store it works on; the logon window, if still open,
    // is closed with it.
    m_main.reset();
    delete m_logon;
}

bool Startup::start() {
    if (!m_instance->tryLock()) {
        Msg::show(nullptr, QStringLiteral("本程序已经在运行！"), QStringLiteral("提示"),
                  Msg::Icon::Warning);
        return false;
    }
    const QString dataPath = DataFile::pathIn(m_programDir);
    // This copy holds the lock: whatever a killed restore left is nobody's work any more.
    DataFile::removeLeftovers(dataPath);
    m_store = std::make_unique<Store>(dataPath, DataFile::key());
    m_logon = new FrmLogon(*m_store);
    connect(m_logon, &FrmLogon::accepted, this, &Startup::showMainWindow);
    m_logon->show();
    return true;
}

void Startup::showMainWindow() {
    m_main = std::make_unique<FrmMain>(*m_store);
    m_main->show();
    emit mainWindowShown();
}
