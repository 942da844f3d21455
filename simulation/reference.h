// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "flight_params.h"

namespace sim {

// Edelbaum's circle-to-circle spiral under tangential thrust: dv = sqrt(mu/r0) - sqrt(mu/r1);
// constant model t = dv / a, mass-flow model m1 = m0 exp(-dv/Ve), t = (m0 - m1) / dm/dt.
// Applies only when the thrust is along the motion (Tetta 180 degrees), the start speed
// is circular within 1 % and the flight goes outwards; nothing otherwise.
std::optional<double> EdelbaumSeconds(const FlightParams& fp);

}  // namespace sim
