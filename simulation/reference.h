// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "flight_params.h"

namespace sim {

// Edelbaum's circle-to-circle spiral under tangential thrust: dv = sqrt(mu/r0) - sqrt(mu/r1);
// constant model t = dv / a, mass-flow model m1 = m0 exp(-dv/Ve), t = (m0 - m1) / dm/dt.
// With --steering edelbaum, his transfer to the circle of --target-a with the plane change
// di = |i0 - i_T|: dv = sqrt(v0^2 - 2 v0 v1 cos(pi/2 di) + v1^2) (EdelbaumTransfer), inwards or
// outwards. It holds for a slow spiral from a circle over many revolutions, so it applies only when
// - the thrust is along the motion (Tetta 180 degrees, or a direction the same as that:
//   540, -180) and the flight goes outwards, or the law is Edelbaum's;
// - the start orbit is nearly a circle: its eccentricity e0 times the circular speed v0 is
//   at most MaxStartOffCircle of dv;
// - the thrust is small against gravity over the whole flight: the largest acceleration
//   (at the end mass for the mass-flow model) at most MaxThrustToGravity of the gravity
//   at the outer radius, the smallest of the flight;
// - the spiral lasts at least MinRevolutions periods of the start orbit;
// - the spiral is over before the flight would end otherwise: m1 above the fuel bound (a
//   tenth of the start mass) and t within FlightTimeLimit.
// Nothing otherwise.
std::optional<double> EdelbaumSeconds(const FlightParams& fp);

// The crossing of the target radius then differs from the spiral's time by at most about
// 0.155 / revolutions from the start, whose circle the thrust turns into a slightly
// eccentric orbit, e0 (v0 + v1) / (2 dv) from the start orbit's own eccentricity (it and
// the end's each lie about e v / 2 off their circles in dv), and 2 (a/g)^2 from the
// thrust: at the bounds 0.78 % + 0.1 % + 0.02 %, below 1 %.
inline constexpr double MaxStartOffCircle = 0.001;
inline constexpr double MaxThrustToGravity = 0.01;
inline constexpr double MinRevolutions = 20;
// s, the flight's own limit of 365.26 days.
inline constexpr double FlightTimeLimit = 3600 * 24 * 365.26;

}  // namespace sim
