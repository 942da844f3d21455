// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace cli {

// SIGINT, SIGTERM and SIGHUP end the flights at their next evaluation instead of the
// process, so no temporary file is left behind.
void CatchInterrupts();
// The signal caught, 0 before one: the flights' stop flag.
const std::atomic<int>& Interruption();
inline int Interrupted() { return Interruption().load(std::memory_order_relaxed); }

}  // namespace cli
