#pragma once

#include "Report.h"

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The progress box of a long export or print, which can cancel it; none for a short one
// (under 100,000 rows).
class LongWork {
public:
    LongWork(QWidget* parent, const QString& label, qsizetype rows);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // What the work calls now and then; false once the user cancelled.
    Report::Progress progress();

private:
    std::unique_ptr<QProgressDialog> m_box;
};

// The allocator keeps what a closed preview freed for later; this gives it back to the
// system.
void giveBackFreedMemory();
