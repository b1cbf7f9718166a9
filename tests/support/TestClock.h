#pragma once

#include "Clock.h"

#include <QDateTime>

// A stopped clock that a test moves by hand; the system clock is back when it goes.
struct TestClock {
    QDateTime now;
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0)))
        : now(std::move(start)) {
        Clock::setSource([this] { return now; });
    }
    ~TestClock() { Clock::setSource({}); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
    void advance(qint64 seconds) { now = now.addSecs(seconds); }
};
