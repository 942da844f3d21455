// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flight_params.h"

namespace sim {

// The osculating orbit of a state about the Earth: the conic it would follow with the
// thrust off from this moment.
struct OrbitElements {
    double semiMajorAxis = 0;  // m; negative for a hyperbola, infinite for a parabola
    double eccentricity = 0;
};

OrbitElements Osculating(const StateVector& state);

// The osculating orbit's plane and periapsis in 3-D (degrees): its inclination from the x-y
// plane (0 to 180), the ascending node's longitude from +x (0 to 360) and the periapsis from
// the node along the motion (0 to 360). In the x-y plane there is no node: the RAAN is 0 and
// the periapsis is counted from +x.
struct OrbitAngles {
    double inclination = 0, raan = 0, argp = 0;
};
OrbitAngles Orientation(const StateVector& state);

// The velocity change the thrust has given since the start (m/s): a·t for the constant
// model, Ve·ln(m0/m) for the mass-flow one.
double DeltaV(const FlightParams& fp, double time, double mass);

// The time the thrust has been on at `time` in `state`: all of it for the window's
// physics, the integrated time thrusting for the transfer's.
inline double ThrustingTime(const FlightParams& fp, double time, const StateVector& state) {
    return fp.physics.ChangesDynamics() ? state[ThrustTime] : time;
}

// Propellant used since the start (kg); none for the constant model.
double PropellantUsed(const FlightParams& fp, double mass);

}  // namespace sim
