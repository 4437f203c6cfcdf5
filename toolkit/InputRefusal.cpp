/*
 * Counts refusals in a relaxed atomic and sounds the system's default beep for each.
 */
#include "toolkit/InputRefusal.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<int> g_refused{0};

} // namespace

void RefuseInput() {
    g_refused.fetch_add(1, std::memory_order_relaxed);
    MessageBeep(MB_OK);
}

int RefusedInputCount() {
    return g_refused.load(std::memory_order_relaxed);
}
