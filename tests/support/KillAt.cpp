#include "KillAt.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

QString storeWorker() {
    // Found at run time, not named at build time: an absolute path compiled in would make
    // every clone's test objects differ, and the compiler cache miss them.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/store_worker");
}

QString killAt(const QString& worker, const QStringList& arguments, const QString& phase) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLORY_STOP_AT"), phase);
    p.setProcessEnvironment(env);
    p.start(worker, arguments);
    const QByteArray stopped = "stopped " + phase.section(QLatin1Char('#'), 0, 0).toUtf8();
    QByteArray said;
    while (p.waitForReadyRead(60000) || p.bytesAvailable()) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            said += line + '\n';
            if (line == stopped) {
                p.kill();
                p.waitForFinished();
                return {};
            }
        }
        if (p.state() == QProcess::NotRunning)
            break;
    }
    p.kill();
    p.waitForFinished();
    return QStringLiteral("the worker never stopped at %1; it said:\n%2%3")
        .arg(phase, QString::fromUtf8(said), QString::fromUtf8(p.readAllStandardError()));
}
