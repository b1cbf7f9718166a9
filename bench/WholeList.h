#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

// Lets a main window read the rest of a long journal, in turns of the event loop as the
// program's own loop takes them, until its total is counted.
inline void waitForWholeList(const QWidget& main) {
    const auto* total = main.findChild<QLabel*>(QStringLiteral("StaBar_2"));
    while (total && total->text().endsWith(QStringLiteral("正在统计…")))
        QCoreApplication::processEvents();
}
