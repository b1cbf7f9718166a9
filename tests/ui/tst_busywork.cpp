#include "BusyWork.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// Long work runs off the windows' thread while they keep painting, and hands its result
// back as if it had run in place.
class TestBusyWork : public QObject {
    Q_OBJECT
private slots:
    void workRunsAsideWhileTimersGoOnAndGivesItsResult() {
        QWidget window;
        window.show();
        int ticks = 0;
        QTimer clock;
        connect(&clock, &QTimer::timeout, [&] { ++ticks; });
        clock.start(10);
        QThread* ranOn = nullptr;
        const int result = BusyWork::run(&window, QStringLiteral("正在工作"), [&] {
            ranOn = QThread::currentThread();
            QThread::msleep(300);
            return 42;
        });
        QCOMPARE(result, 42);
        QVERIFY(ranOn && ranOn != qApp->thread());
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks))); // the window's clock went on
        QVERIFY(!QApplication::overrideCursor());
    }

    void aBoxSaysWhatIsBeingDoneAndGoesWithTheWork() {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        BusyWork::setBoxDelayMs(0);
        bool shownDuringWork = false;
        QString said;
        QTimer::singleShot(100, &window, [&] {
            if (auto* box = window.findChild<QProgressDialog*>(QStringLiteral("BusyBox"))) {
                shownDuringWork = box->isVisible();
                said = box->labelText();
            }
        });
        BusyWork::run(&window, QStringLiteral("正在备份数据，请稍候……"), [] {
            QThread::msleep(300);
            return true;
        });
        BusyWork::setBoxDelayMs(400);
        QVERIFY(shownDuringWork);
        QCOMPARE(said, QStringLiteral("正在备份数据，请稍候……"));
        QVERIFY(!window.findChild<QProgressDialog*>(QStringLiteral("BusyBox")));
        // Typing goes on where it was.
        QVERIFY(edit->hasFocus());
    }

    // Work that may be given up: the box's 取消 (here by the keyboard, Esc) tells the work,
    // which ends early; keys meant for the window meanwhile are dropped, not typed later.
    void cancellableWorkEndsWhenTheBoxIsCancelled() {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        BusyWork::setBoxDelayMs(0);
        QString button;
        QTimer::singleShot(100, &window, [&] {
            QTest::keyClicks(edit, "xy");
            auto* box = window.findChild<QProgressDialog*>(QStringLiteral("BusyBox"));
            if (!box)
                return;
            if (auto* b = box->findChild<QPushButton*>())
                button = b->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QElapsedTimer clock;
        clock.start();
        const bool cancelled = BusyWork::runCancellable(
            &window, QStringLiteral("正在恢复数据，请稍候……"), [](const std::atomic<bool>& cancel) {
                for (int i = 0; i < 500 && !cancel.load(); ++i)
                    QThread::msleep(10);
                return cancel.load();
            });
        BusyWork::setBoxDelayMs(400);
        QVERIFY(cancelled);
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(button, QStringLiteral("取消(&C)"));
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), QString());
        QVERIFY(edit->hasFocus());
    }

    // A window closed while its work runs (a screen reader pressed 取消) stays until the
    // work, which uses what the window holds, is done; then it goes.
    void aWindowClosedMeanwhileGoesOnlyAfterTheWork() {
        auto* dialog = new QDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        const QPointer<QDialog> alive = dialog;
        QTimer::singleShot(50, dialog, &QDialog::reject);
        BusyWork::run(dialog, QStringLiteral("正在备份数据"), [] {
            QThread::msleep(300);
            return true;
        });
        QVERIFY(alive); // the window was closed, and is still there
        QVERIFY(!alive->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!alive);
    }

    // The question comes in front of the box: the box is out of the way while it is asked.
    void aQuestionOfTheWorkIsAskedOnTheWindowsThread() {
        QWidget window;
        window.show();
        BusyWork::setBoxDelayMs(0);
        QThread* askedOn = nullptr;
        bool boxInTheWay = true;
        const QString answer = BusyWork::run(&window, QStringLiteral("正在恢复数据"), [&] {
            QThread::msleep(200); // the box is up by now
            return BusyWork::askFromWorker([&] {
                askedOn = QThread::currentThread();
                auto* box = window.findChild<QProgressDialog*>(QStringLiteral("BusyBox"));
                boxInTheWay = box && box->isVisible();
                return QStringLiteral("密码");
            });
        });
        BusyWork::setBoxDelayMs(400);
        QCOMPARE(answer, QStringLiteral("密码"));
        QCOMPARE(askedOn, qApp->thread());
        QVERIFY(!boxInTheWay);
    }

    // A question that cancellable work asks (a restore's "是否还原？", a backup's password)
    // takes the user's keys and clicks although the box takes all others while it runs.
    void aQuestionOfCancellableWorkTakesKeysAndClicks_data() {
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Return on the default 是") << false << true;
        QTest::newRow("a click on 否") << true << false;
    }
    void aQuestionOfCancellableWorkTakesKeysAndClicks() {
        QFETCH(bool, byClick);
        QFETCH(bool, expected);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        BusyWork::setBoxDelayMs(0);
        bool answeredByUser = false;
        // The user answers the box once it is up; a box still open after that is closed
        // so that a fault fails the test instead of hanging it.
        QTimer answer;
        answer.setInterval(50);
        int tries = 0;
        connect(&answer, &QTimer::timeout, &window, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (++tries == 1) {
                if (byClick)
                    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
                else
                    QTest::keyClick(box, Qt::Key_Return);
                answeredByUser = !box->isVisible();
            } else {
                box->done(QMessageBox::Cancel);
            }
        });
        answer.start();
        const bool yes = BusyWork::runCancellable(
            &window, QStringLiteral("正在恢复数据"), [](const std::atomic<bool>&) {
                QThread::msleep(100);
                return BusyWork::askFromWorker([] {
                    QMessageBox box(QMessageBox::Question, QStringLiteral("提示信息"),
                                    QStringLiteral("是否还原？"),
                                    QMessageBox::Yes | QMessageBox::No);
                    box.setDefaultButton(QMessageBox::Yes);
                    return box.exec() == QMessageBox::Yes;
                });
            });
        answer.stop();
        BusyWork::setBoxDelayMs(400);
        QVERIFY(answeredByUser);
        QCOMPARE(yes, expected);
    }
};

QTEST_MAIN(TestBusyWork)
#include "tst_busywork.moc"
