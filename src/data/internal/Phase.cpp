/*
 * Calls one process-wide listener synchronously; reach() loads the pointer once, so test and call
 * agree.
 */
#include "Phase.h"

#include <atomic>

namespace Phase {

namespace {
std::atomic<Listener> g_listener = nullptr;
} // namespace

void listen(Listener listener) {
    g_listener = listener;
}

void reach(const char* name) {
    if (const Listener l = g_listener)
        l(name);
}

} // namespace Phase
