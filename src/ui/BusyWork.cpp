#include "BusyWork.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {
std::atomic<int> boxDelayMs{400};
} // namespace

void BusyWork::setBoxDelayMs(int ms) {
    boxDelayMs = ms;
}

void BusyWork::runInWorker(QWidget* window, const QString& what,
                           const std::function<void()>& work) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QProgressDialog box(what, QString(), 0, 0, window);
    box.setObjectName(QStringLiteral("BusyBox"));
    box.setWindowTitle(QStringLiteral("请稍候"));
    box.setWindowModality(Qt::WindowModal);
    box.setMinimumDuration(INT_MAX); // shown by the timer below, not by the dialog's own
    box.setCancelButton(nullptr);
    box.setAccessibleName(what);
    box.reset();
    box.hide();

    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(work));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer showBox;
    showBox.setSingleShot(true);
    QObject::connect(&showBox, &QTimer::timeout, &box, [&box] {
        box.setRange(0, 0);
        box.show();
    });
    worker->start();
    showBox.start(boxDelayMs.load());
    // Paints and timers go on; keys and clicks wait until the work is done, as they would
    // have while the window was busy itself. A question the work asks (askFromWorker)
    // opens a box of its own, which takes input as usual.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    showBox.stop();
    box.hide();
    QGuiApplication::restoreOverrideCursor();
}

void BusyWork::onWindowThread(const std::function<void()>& f) {
    if (QThread::currentThread() == qApp->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}
