// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_run_impl.h"

namespace sim {

// Every dynamics the program flies.
template class FlightRunOf<FixedAngleDynamics>;
// FlightRunOf<TransferDynamics> and <SpatialDynamics> are made in transfer_dynamics.cpp, where Eval is seen.

}  // namespace sim
