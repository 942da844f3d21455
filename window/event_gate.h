// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The run processes the window's events at every evaluation so that Stop answers at
// once. A pass that finds nothing still costs a system call and Qt's bookkeeping, far
// more than the evaluation itself; the gate sits between Qt and the platform's event
// dispatcher, learns when something may be pending, and lets the run skip the passes
// that would find nothing.
namespace gate {

// Call before the QApplication is constructed. Without it (or in a build without the
// gate) ProcessEvents makes a real pass every time.
void Install();

// True once the gate is the application's event dispatcher.
bool Installed();

// A coarse monotonic clock in nanoseconds: a few milliseconds' resolution, a few
// nanoseconds to read.
std::int64_t Now();

// Processes all pending events unless nothing can be pending at now: no wake-up since
// the last pass, no timer due, the safety pass not due, no socket notifier. True when
// it made a real pass.
bool ProcessEvents(std::int64_t now);

// Real passes made by ProcessEvents so far.
std::uint64_t Passes();

}  // namespace gate
