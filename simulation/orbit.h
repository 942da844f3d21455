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

// The velocity change the thrust has given since the start (m/s): a·t for the constant
// model, Ve·ln(m0/m) for the mass-flow one.
double DeltaV(const FlightParams& fp, double time, double mass);

// Propellant used since the start (kg); none for the constant model.
double PropellantUsed(const FlightParams& fp, double mass);

}  // namespace sim
