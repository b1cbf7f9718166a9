/*
 * Ties a cancellable progress box to a caller's loop through a callback that holds `this`, so the
 * LongWork must outlive the work it reports on.
 */
#include "LongWork.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <malloc.h>

namespace {
// Work over this many rows and more shows a progress box that can cancel it.
constexpr qsizetype kLongWork = 100000;
} // namespace

LongWork::LongWork(QWidget* parent, const QString& label, qsizetype rows) {
    if (rows < kLongWork)
        return;
    m_box = std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, 1000, parent);
    m_box->setObjectName(QStringLiteral("LongWork"));
    m_box->setWindowTitle(QStringLiteral("查询统计"));
    m_box->setWindowModality(Qt::WindowModal);
    m_box->setMinimumDuration(0);
    m_box->setValue(0);
}

// Defined here, where QProgressDialog is a complete type, because unique_ptr has to delete it.
LongWork::~LongWork() = default;

Report::Progress LongWork::progress() {
    return [this](qsizetype done, qsizetype total) {
        if (!m_box)
            return true;
        // Thousandths of the total: 50,000 of 200,000 rows gives 250. A total of 0 is divided as
        // 1.
        m_box->setValue(int(done * 1000 / std::max<qsizetype>(total, 1)));
        QCoreApplication::processEvents();
        return !m_box->wasCanceled();
    };
}

void giveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
