// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "flight_params.h"
#include "orbit.h"
#include "run_observer.h"

namespace sim {

// The shortest text that reads back to the same float64: '.' as separator, never the
// locale, an exponent as "e-07" or "e+20" where that is shorter.
void AppendShortest(std::string& out, double value);
std::string ShortestText(double value);

// What a row of the flight's CSV is made from: one state and what follows from it, each
// computed once.
struct FlightCsvPoint {
    double time = 0;  // s
    StateVector state{};
    double radius = 0;  // m, hypot(x, y)
    double speed = 0;   // m/s, as the run computes it for the result field
    OrbitElements orbit;
    double deltaV = 0;      // m/s, so far
    double propellant = 0;  // kg, so far
    // With the transfer physics, from the run's sample of the point: the thrust's direction
    // (degrees from +x, counter-clockwise) and its share: 1 when it is on, 0 when not (in
    // shadow, on a coast), between where the Q-law throttles.
    double thrustDegrees = 0;
    double thrustOn = 1;
    // In 3-D: the osculating plane and periapsis, and the thrust's angles (degrees) in the
    // plane from the velocity (counter-clockwise about the angular momentum, as the plot's
    // angle from the velocity in the plane) and out of it (toward the angular momentum
    // positive).
    OrbitAngles orientation;
    double thrustIn = 0, thrustOut = 0;
    // From the sample too: the thruster's power (W), the light on the arrays (1 full, 0 in the
    // umbra) and the thrust as a share of the start's in full light.
    double power = 0, light = 1, throttle = 1;
};
// sample: the run's own at the point (RunObserver::Sample), or StartSample's at the start.
FlightCsvPoint MakeFlightCsvPoint(const FlightParams& fp, double time, const StateVector& state,
                                  const PointSample& sample);

// The 3-D columns' test: a flight of the 3-D model (--inclination, --raan, --obliquity).
inline bool Spatial(const FlightParams& fp) { return fp.physics.Spatial(); }
// The power model's columns and the light's (--model power, --shadow-model conical).
inline bool Powered(const FlightParams& fp) { return fp.physics.supply.on; }
inline bool Lit(const FlightParams& fp) { return fp.physics.Conical() || (fp.physics.supply.on && fp.physics.shadow); }

// The CSV's columns and the Python module's arrays, in order: one row per column. A column
// with `shown` is written only for the flights it says so of (an option that adds it).
struct FlightCsvColumn {
    const char* name;
    double (*value)(const FlightCsvPoint&);
    bool (*shown)(const FlightParams&) = nullptr;
};
inline constexpr FlightCsvColumn FlightCsvColumns[] = {
    {"time_s", [](const FlightCsvPoint& p) { return p.time; }},
    {"x_m", [](const FlightCsvPoint& p) { return p.state[PosX]; }},
    {"y_m", [](const FlightCsvPoint& p) { return p.state[PosY]; }},
    {"vx_m_s", [](const FlightCsvPoint& p) { return p.state[VelX]; }},
    {"vy_m_s", [](const FlightCsvPoint& p) { return p.state[VelY]; }},
    {"mass_kg", [](const FlightCsvPoint& p) { return p.state[Mass]; }},
    {"radius_m", [](const FlightCsvPoint& p) { return p.radius; }},
    {"speed_m_s", [](const FlightCsvPoint& p) { return p.speed; }},
    {"a_m", [](const FlightCsvPoint& p) { return p.orbit.semiMajorAxis; }},
    {"e", [](const FlightCsvPoint& p) { return p.orbit.eccentricity; }},
    {"dv_m_s", [](const FlightCsvPoint& p) { return p.deltaV; }},
    {"propellant_kg", [](const FlightCsvPoint& p) { return p.propellant; }},
    {"thrust_deg", [](const FlightCsvPoint& p) { return p.thrustDegrees; },
     [](const FlightParams& fp) { return fp.physics.ChangesDynamics(); }},
    {"thrust_on", [](const FlightCsvPoint& p) { return p.thrustOn; },
     [](const FlightParams& fp) { return fp.physics.ChangesDynamics(); }},
    {"z_m", [](const FlightCsvPoint& p) { return p.state[PosZ]; }, Spatial},
    {"vz_m_s", [](const FlightCsvPoint& p) { return p.state[VelZ]; }, Spatial},
    {"i_deg", [](const FlightCsvPoint& p) { return p.orientation.inclination; }, Spatial},
    {"raan_deg", [](const FlightCsvPoint& p) { return p.orientation.raan; }, Spatial},
    {"argp_deg", [](const FlightCsvPoint& p) { return p.orientation.argp; }, Spatial},
    {"thrust_in_deg", [](const FlightCsvPoint& p) { return p.thrustIn; }, Spatial},
    {"thrust_out_deg", [](const FlightCsvPoint& p) { return p.thrustOut; }, Spatial},
    {"power_w", [](const FlightCsvPoint& p) { return p.power; }, Powered},
    {"light", [](const FlightCsvPoint& p) { return p.light; }, Lit},
    {"throttle", [](const FlightCsvPoint& p) { return p.throttle; }, Powered},
};
inline bool Shown(const FlightCsvColumn& column, const FlightParams& fp) {
    return !column.shown || column.shown(fp);
}

// Every column's value, shown or not, in the table's order.
using FlightCsvValues = std::array<double, std::size(FlightCsvColumns)>;
FlightCsvValues FlightCsvRow(const FlightParams& fp, double time, const StateVector& state, const PointSample& sample);

// RFC 4180: comma separated, CRLF at the end of every row. The start state at time 0,
// then one row per output point and per crossing between them, in time order.
// The header names the columns shown for the flight of fp.
std::string FlightCsvHeader(const FlightParams& fp);
void AppendFlightCsvRow(std::string& out, const FlightParams& fp, double time, const StateVector& state,
                        const PointSample& sample);
// The header and the start state's row.
void AppendFlightCsvStart(std::string& out, const FlightParams& fp);

}  // namespace sim
