// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace cli {

// SIGINT, SIGTERM and SIGHUP end the flights at their next evaluation instead of the
// process, so that the outputs are cleaned up first. A signal the program was started
// ignoring (as under nohup) stays ignored.
void CatchInterrupts();
// The signal caught, 0 before one: the flights' stop flag.
const std::atomic<int>& Interruption();
inline int Interrupted() { return Interruption().load(std::memory_order_relaxed); }
// After the cleanup: ends the process by the signal caught, with its default action, so
// that the shell sees it (status 128+N; a loop of flights stops). Returns when none was
// caught.
void EndIfInterrupted();

}  // namespace cli
