// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "flight_params.h"

namespace sim {

// The shortest text that reads back to the same float64: '.' as separator, never the
// locale, an exponent as "e-07" or "e+20" where that is shorter.
void AppendShortest(std::string& out, double value);
std::string ShortestText(double value);

// The columns of one output point, in order: the CSV's, and the Python module's arrays.
// time in s, the accepted state, the radius shown (m) and the speed (m/s) of one point.
struct PointColumn {
    const char* name;
    double (*value)(double time, const StateVector& state, double radius, double speed);
};
inline constexpr PointColumn PointColumns[] = {
    {"time_s", [](double t, const StateVector&, double, double) { return t; }},
    {"x_m", [](double, const StateVector& s, double, double) { return s[PosX]; }},
    {"y_m", [](double, const StateVector& s, double, double) { return s[PosY]; }},
    {"vx_m_s", [](double, const StateVector& s, double, double) { return s[VelX]; }},
    {"vy_m_s", [](double, const StateVector& s, double, double) { return s[VelY]; }},
    {"mass_kg", [](double, const StateVector& s, double, double) { return s[Mass]; }},
    {"radius_m", [](double, const StateVector&, double r, double) { return r; }},
    {"speed_m_s", [](double, const StateVector&, double, double v) { return v; }},
};

// One output point per row, RFC 4180: comma separated, CRLF at the end of every row.
// The header names the point columns.
extern const std::string FlightCsvHeader;
void AppendFlightCsvRow(std::string& out, double time, const StateVector& state, double radius,
                        double speed);

}  // namespace sim
