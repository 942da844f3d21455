// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "flight_params.h"

namespace sim {

// The shortest text that reads back to the same float64: '.' as separator, never the
// locale, an exponent as "e-07" or "e+20" where that is shorter.
void AppendShortest(std::string& out, double value);
std::string ShortestText(double value);

// The columns of one output point, in order: the CSV's, and the Python module's arrays.
inline constexpr const char* FlightCsvColumns[] = {"time_s", "x_m",     "y_m",      "vx_m_s",
                                                   "vy_m_s", "mass_kg", "radius_m", "speed_m_s"};
using FlightCsvValues = std::array<double, std::size(FlightCsvColumns)>;
// The values of one point in the order of the columns: time in s, the accepted state, the
// radius shown (m) and the speed (m/s).
FlightCsvValues FlightCsvRow(double time, const StateVector& state, double radius, double speed);

// One output point per row, RFC 4180: comma separated, CRLF at the end of every row.
// The header names the point columns.
extern const std::string FlightCsvHeader;
void AppendFlightCsvRow(std::string& out, double time, const StateVector& state, double radius,
                        double speed);

}  // namespace sim
