// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "exit_status.h"
#include "flight.h"
#include "flight_point.h"
#include "options.h"

namespace cli {

// The drawing lives in a module of its own, loaded only for a picture, so that a flight
// without one loads no Qt GUI library; loaded before the flight, so that a broken install
// fails at once. False with the reason when it cannot be loaded.
bool LoadPlotModule(std::string& error);

// The flight's picture in options.plotFormat. Otherwise the status and the reason: Write
// when it cannot be drawn, RunError when the drawing ran out of memory or failed, and
// RunError with no reason once a signal was caught.
ExitStatus DrawFlight(const Options& options, const sim::FlightParams& fp, const study::FlightResult& result,
                      charts::PointReduction points, std::string& bytes, std::string& error);

}  // namespace cli
