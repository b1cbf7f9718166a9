/*
 * Makes two separate process settings on Linux, trying the second even when the first fails, and
 * does nothing elsewhere.
 */
#include "CoreDumps.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace CoreDumps {

bool keepKeysOut() {
#ifdef Q_OS_LINUX
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && limited;
#else
    return true;
#endif
}

} // namespace CoreDumps
