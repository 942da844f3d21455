// SPDX-License-Identifier: GPL-3.0-or-later
#include "signals.h"

#include <csignal>

namespace cli {

namespace {

std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) { caughtSignal.store(signal, std::memory_order_relaxed); }

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

const std::atomic<int>& Interruption() { return caughtSignal; }

}  // namespace cli
