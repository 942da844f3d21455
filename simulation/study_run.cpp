// SPDX-License-Identifier: GPL-3.0-or-later
#include "study_run.h"

#include "dynamics.h"
#include "study_dynamics.h"
#include "study_run_impl.h"
#include "transfer_dynamics.h"

namespace sim {

// Every dynamics the study integrator flies.
template class StudyRunOf<StudyDynamics>;
template class StudyRunOf<FixedAngleDynamics>;
template class StudyRunOf<TransferDynamics>;
template class StudyRunOf<SpatialDynamics>;

}  // namespace sim
