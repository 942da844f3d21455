// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_run_impl.h"
#include "transfer_dynamics.h"

namespace sim {

// Every dynamics the program flies.
template class FlightRunOf<FixedAngleDynamics>;
template class FlightRunOf<TransferDynamics>;
template class FlightRunOf<SpatialDynamics>;

}  // namespace sim
