#include "BusyWork.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>
#include <utility>

namespace {
std::atomic<int> boxDelayMs{400};

// The box and its timer of the work running now, so that a question the work asks is not
// hidden behind the box. Used on the windows' thread only.
struct Running {
    QProgressDialog* box = nullptr;
    QTimer* showBox = nullptr;
    // How many questions of the work are open now: while one is, its keys and clicks are
    // the user's answer and go through.
    int asking = 0;
};
Running* running = nullptr;
} // namespace

void BusyWork::setBoxDelayMs(int ms) {
    boxDelayMs = ms;
}

namespace {
// While cancellable work runs, only the box takes keys and clicks: the window's wait as
// they would while it was busy, the box's "取消" must get through, and so must the answer
// to a question the work asks (the box is hidden then, the window behind the question).
class OnlyTheBox : public QObject {
public:
    OnlyTheBox(QWidget* box, const Running& now) : m_box(box), m_now(now) {
        qApp->installEventFilter(this);
    }
    ~OnlyTheBox() override { qApp->removeEventFilter(this); }
    OnlyTheBox(const OnlyTheBox&) = delete;
    OnlyTheBox& operator=(const OnlyTheBox&) = delete;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (m_now.asking > 0)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            // The box's own Esc is a shortcut of the box's.
            for (const QObject* o = target; o; o = o->parent())
                if (o == m_box)
                    return false;
            return true;
        default:
            return false;
        }
    }

private:
    QWidget* m_box;
    const Running& m_now;
};
} // namespace

void BusyWork::runInWorker(QWidget* window, const QString& what, const std::function<void()>& work,
                           std::atomic<bool>* cancel) {
    // The box takes the focus while it shows (a screen reader says what it says); the
    // window and control that had it get it back.
    const QPointer<QWidget> activeBefore = QApplication::activeWindow();
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    // The window outlives the work, which uses what it holds: a screen reader can still
    // press its buttons (its actions are no input events), and a window closed meanwhile
    // goes only once the work is done.
    const QPointer<QWidget> owner = window;
    const bool deleteOnClose = window && window->testAttribute(Qt::WA_DeleteOnClose);
    if (deleteOnClose)
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QProgressDialog box(what, QString(), 0, 0, window);
    box.setObjectName(QStringLiteral("BusyBox"));
    box.setWindowTitle(QStringLiteral("请稍候"));
    box.setWindowModality(Qt::WindowModal);
    box.setMinimumDuration(INT_MAX); // shown by the timer below, not by the dialog's own
    if (cancel) {
        box.setCancelButtonText(QStringLiteral("取消(&C)"));
        QObject::connect(&box, &QProgressDialog::canceled, &box, [&box, cancel] {
            cancel->store(true);
            box.setLabelText(QStringLiteral("正在取消，请稍候……"));
            box.show(); // a dialog hides itself when cancelled; the work is not done yet
        });
    } else {
        box.setCancelButton(nullptr);
    }
    box.setAccessibleName(what);
    box.reset();
    box.hide();

    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(work));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer showBox;
    showBox.setSingleShot(true);
    // Once shown the box has taken the activation, even when a question hid it again.
    bool boxWasShown = false;
    QObject::connect(&showBox, &QTimer::timeout, &box, [&box, &boxWasShown] {
        box.setRange(0, 0);
        box.show();
        boxWasShown = true;
    });
    Running now{&box, &showBox};
    Running* outer = std::exchange(running, &now);
    worker->start();
    showBox.start(boxDelayMs.load());
    // Paints and timers go on; keys and clicks wait until the work is done, as they would
    // have while the window was busy itself. A question the work asks (askFromWorker)
    // opens a box of its own, which takes input as usual.
    std::optional<OnlyTheBox> onlyTheBox;
    if (cancel)
        onlyTheBox.emplace(&box, now);
    loop.exec(cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    onlyTheBox.reset();
    worker->wait();
    running = outer;
    showBox.stop();
    box.hide();
    if (boxWasShown && activeBefore) {
        activeBefore->activateWindow();
        QApplication::setActiveWindow(activeBefore);
        if (focusBefore)
            focusBefore->setFocus();
    }
    QGuiApplication::restoreOverrideCursor();
    if (owner && deleteOnClose) {
        owner->setAttribute(Qt::WA_DeleteOnClose, true);
        if (!owner->isVisible())
            owner->deleteLater();
    }
}

bool BusyWork::working() {
    return running != nullptr;
}

void BusyWork::onWindowThread(const std::function<void()>& f) {
    if (QThread::currentThread() == qApp->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(
        qApp,
        [&f] {
            // The question comes to the front with the usual cursor; the box comes back
            // after the usual delay if the work goes on long after it.
            Running* const asker = running;
            if (asker) {
                asker->showBox->stop();
                asker->box->hide();
                ++asker->asking;
            }
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            f();
            QGuiApplication::restoreOverrideCursor();
            if (asker) {
                --asker->asking;
                asker->showBox->start(boxDelayMs.load());
            }
        },
        Qt::BlockingQueuedConnection);
}
