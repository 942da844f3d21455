#pragma once

#include <string>
#include <vector>

#include <QByteArray>

#include "flight.h"
#include "flight_charts.h"
#include "options.h"

namespace cli {

// The flight's picture in options.plotFormat, drawn on Qt's offscreen platform: the only
// place the program starts a QApplication. Empty when it cannot be drawn.
QByteArray DrawFlight(const Options& options, const sim::FlightParams& fp, const FlightResult& result,
                      std::vector<charts::FlightPoint> points);

}  // namespace cli
