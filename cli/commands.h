// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exit_status.h"
#include "options.h"

namespace cli {

// Says "veldarin-flight: MESSAGE" on stderr.
void Say(const std::string& message);

// One flight: its data, its summary and its picture.
ExitStatus FlyOne(const Options& options);

// The grid of options.sweeps, options.jobs flights at a time, its CSV to options.output
// or stdout.
ExitStatus RunSweep(const Options& options);

// The Pareto front of the tuned options' ranges (options.tuned), to options.output or stdout.
ExitStatus RunTune(const Options& options);

// The part files of a sharded sweep into the sweep's CSV.
ExitStatus MergeParts(const Options& options);

}  // namespace cli
