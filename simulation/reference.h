// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "flight_params.h"

namespace sim {

// Edelbaum's circle-to-circle spiral under tangential thrust: dv = sqrt(mu/r0) - sqrt(mu/r1);
// constant model t = dv / a, mass-flow model m1 = m0 exp(-dv/Ve), t = (m0 - m1) / dm/dt.
// It holds for a slow spiral over many revolutions, so it applies only when
// - the thrust is along the motion (Tetta 180 degrees) and the flight goes outwards;
// - the start speed is circular within 1 %;
// - the thrust is small against gravity over the whole flight: the largest acceleration
//   (at the end mass for the mass-flow model) at most MaxThrustToGravity of the gravity
//   at the target radius, the smallest of the flight;
// - the spiral lasts at least MinRevolutions periods of the start orbit.
// Nothing otherwise.
std::optional<double> EdelbaumSeconds(const FlightParams& fp);

// The flight's time then differs from the spiral's by about 2 (a/g)^2 from the thrust
// (2e-4 at the bound) and by up to about 0.15 / revolutions from the start, whose circle
// the thrust turns into a slightly eccentric orbit (below 1 % at the bound).
inline constexpr double MaxThrustToGravity = 0.01;
inline constexpr double MinRevolutions = 20;

}  // namespace sim
