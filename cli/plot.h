// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "flight.h"
#include "flight_point.h"
#include "options.h"

namespace cli {

// The flight's picture in options.plotFormat. The drawing lives in a module of its own,
// loaded here, so that a flight without a picture loads no Qt GUI library. Returns false
// with the reason when it cannot be drawn.
bool DrawFlight(const Options& options, const sim::FlightParams& fp, const study::FlightResult& result,
                charts::PointReduction points, std::string& bytes, std::string& error);

}  // namespace cli
