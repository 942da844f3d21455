// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flight.h"
#include "options.h"
#include "safe_file.h"

namespace cli {

// What --format writes at every output point into out: text rows as the window shows
// them, CSV rows, or nothing (the summary). The CSV's header is written here too.
study::PointSink PointWriter(const Options& o, sim::SafeFile& out);

}  // namespace cli
