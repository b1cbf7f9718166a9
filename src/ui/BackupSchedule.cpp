#include "BackupSchedule.h"

#include "Clock.h"
#include "DataSession.h"
#include "OptionStore.h"

#include <QThread>

BackupSchedule::BackupSchedule(DataSession& session, QObject* parent)
    : QObject(parent), m_session(session) {}

BackupSchedule::~BackupSchedule() {
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

AutoBackup BackupSchedule::backup() {
    // A file whose identity does not read (one that can only be read, of an earlier
    // version) takes every copy that opens with its key for its own, as before.
    const Result<QString> id = OptionStore(m_session).bookId();
    return AutoBackup(m_session.path(), m_session.key(), folder(), id ? *id : QString());
}

bool BackupSchedule::enabled() {
    const Result<bool> on = OptionStore(m_session).autoBackup();
    return !on || *on; // a setting that does not read leaves the copies on
}

Status BackupSchedule::setEnabled(bool on) {
    return OptionStore(m_session).setAutoBackup(on);
}

QString BackupSchedule::folder() {
    const Result<QString> chosen = OptionStore(m_session).autoBackupFolder();
    return chosen ? chosen->trimmed() : QString();
}

Status BackupSchedule::setFolder(const QString& folder) {
    return OptionStore(m_session).setAutoBackupFolder(folder.trimmed());
}

std::optional<AutoBackup::Copy> BackupSchedule::newestCopy() {
    return backup().newest();
}

void BackupSchedule::startOfRun() {
    // What a copy killed midway left in the chosen folder goes at the next start.
    backup().removeLeftovers(QDateTime::currentDateTime());
    if (enabled() && backup().dueOn(Clock::now()))
        start();
}

bool BackupSchedule::makeNow() {
    if (busy())
        return false;
    start();
    return true;
}

void BackupSchedule::endOfRun() {
    if (m_thread)
        m_thread->wait();
    collect();
    if (!enabled() || m_session.writes() == m_writesCopied)
        return;
    start();
    m_thread->wait();
    collect();
}

void BackupSchedule::start() {
    m_writesCopied = m_session.writes();
    // Everything the thread needs is taken here: it never touches the session.
    auto copier = std::make_shared<AutoBackup>(backup());
    const QDateTime now = Clock::now();
    m_thread = QThread::create([this, copier, now] { m_result = copier->makeCopy(now); });
    connect(m_thread, &QThread::finished, this, &BackupSchedule::collect);
    m_thread->start(QThread::LowPriority);
    emit started();
}

void BackupSchedule::collect() {
    if (!m_thread || !m_thread->isFinished())
        return;
    delete m_thread;
    m_thread = nullptr;
    if (!m_result)
        return;
    const Result<AutoBackup::Copy> r = std::move(*m_result);
    m_result.reset();
    if (!r) {
        m_failure = r.error();
        emit finished(false, m_failure);
        return;
    }
    m_failure.clear();
    emit finished(true, QStringLiteral("已自动备份：%1（%2 条记录）")
                            .arg(r->made.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                            .arg(r->summary.entries));
}
