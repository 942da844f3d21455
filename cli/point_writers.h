// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flight.h"
#include "options.h"
#include "safe_file.h"

namespace cli {

// What --format writes at every output point of the flight of fp into out: text rows as
// the window shows them, CSV rows, or nothing (the summary). The CSV's header and start
// row are written here too.
study::PointSink PointWriter(const Options& o, const sim::FlightParams& fp, sim::SafeFile& out);
// After the flight: the CSV's row of the crossing the flight ended on, if any.
void WriteEndRow(const Options& o, const sim::FlightParams& fp, const study::FlightResult& result,
                 sim::SafeFile& out);

}  // namespace cli
