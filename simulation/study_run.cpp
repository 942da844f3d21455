// SPDX-License-Identifier: GPL-3.0-or-later
#include "study_run.h"

#include "dynamics.h"
#include "study_dynamics.h"
#include "study_run_impl.h"

namespace sim {

// Every dynamics the study integrator flies.
template class StudyRunOf<StudyDynamics>;
template class StudyRunOf<FixedAngleDynamics>;
// StudyRunOf<TransferDynamics> and <SpatialDynamics> are made in transfer_dynamics.cpp, where Eval is seen.

}  // namespace sim
