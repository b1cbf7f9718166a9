#pragma once

#include "AutoBackup.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class DataSession;
class QThread;

// When the program makes its own verified copies of the data file: at the first start of
// a day, at the end of a run that changed the file, and when the user asks. Each is made
// on a thread of its own, so that the window never waits for one; the end of the run waits
// only for the copy in progress, and then for the one it makes itself.
class BackupSchedule : public QObject {
    Q_OBJECT
public:
    explicit BackupSchedule(DataSession& session, QObject* parent = nullptr);
    ~BackupSchedule() override;

    // After the logon: the day's copy, when copies are on and the day has none yet.
    void startOfRun();
    // A copy now, on or off; false when one is being made already.
    bool makeNow();
    // At the end of the run: when copies are on and the file changed since the last copy
    // began, one more; waits for it and for the one in progress.
    void endOfRun();

    bool busy() const { return m_thread != nullptr; }
    // Whether copies are made on their own, and where they go; both are kept in the data
    // file. The error says why a setting could not be read or kept.
    bool enabled();
    Status setEnabled(bool on);
    QString folder();
    Status setFolder(const QString& folder);
    // The newest copy in the folder, none when there is none; read from the disk.
    std::optional<AutoBackup::Copy> newestCopy();
    // The copies as they are set now: of the data file, with its key, in their folder.
    AutoBackup backup();
    // Why the last copy of this run failed; empty when it did not.
    const QString& lastFailure() const { return m_failure; }

signals:
    void started();
    // A copy is done: `message` says where it is, or why it failed.
    void finished(bool ok, const QString& message);

private:
    void start();
    void collect();

    DataSession& m_session;
    QThread* m_thread = nullptr;
    std::optional<Result<AutoBackup::Copy>> m_result; // set by the copy's thread
    quint64 m_writesCopied = 0; // the session's writes when the last copy began
    QString m_failure;
};
