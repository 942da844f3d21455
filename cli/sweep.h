// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "options.h"

namespace cli {

// Flies the grid of options.sweeps, options.jobs flights at a time, and writes its CSV
// to options.output or stdout. Returns the exit status.
int RunSweep(const Options& options);

}  // namespace cli
