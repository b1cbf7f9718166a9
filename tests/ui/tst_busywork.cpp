#include "BusyWork.h"

#include <QApplication>
#include <QProgressDialog>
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
        window.show();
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
    }

    void aQuestionOfTheWorkIsAskedOnTheWindowsThread() {
        QWidget window;
        QThread* askedOn = nullptr;
        const QString answer = BusyWork::run(&window, QStringLiteral("正在恢复数据"), [&] {
            return BusyWork::askFromWorker([&] {
                askedOn = QThread::currentThread();
                return QStringLiteral("密码");
            });
        });
        QCOMPARE(answer, QStringLiteral("密码"));
        QCOMPARE(askedOn, qApp->thread());
    }
};

QTEST_MAIN(TestBusyWork)
#include "tst_busywork.moc"
