// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flight_params.h"

namespace sim {

// How a run ended. The first three are the flight's own ends, tested in this order
// at every output point; Surface only when a surface radius is set, at the step that
// passed it; TargetOrbit only when a target orbit is set, at its crossing; LawEnd when a
// steering law that ends the flight itself (Edelbaum's, after its velocity change) has.
enum class RunEnd { OutOfFuel, TargetRadius, TimeLimit, Stopped, Fault, Surface, TargetOrbit, LawEnd };

// The thrust as the run has it at a point: its dynamics' own state there (its switches, its
// law at the point's state), so that no output derives it again. The window's dynamics has
// no switches and gives none.
struct PointSample {
    double ux = 0, uy = 0, uz = 0;  // the thrust's unit direction, also while it is off
    double throttle = 1;            // the share of the thrust: 1 on, 0 off, between where a law throttles
    bool shadowed = false;
    bool coasting = false;
    // The light on the arrays (1 full, 0 in the umbra), the thruster's power (W) and the thrust
    // as a share of the start's in full light; the time in the penumbra so far (s).
    double light = 1;
    double power = 0;
    double thrustShare = 1;
    double penumbraSeconds = 0;
};

// Whoever watches a run: the window, the command line, a test. The run hands it numbers
// and asks it, once per evaluation, whether to stop; what the numbers look like on a
// screen or in a file is the observer's business.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // Every output point, before its end tests: the flight time (s), the accepted state,
    // the radius of the latest evaluation (m, the fifth stage's) and the speed (m/s).
    virtual void OutputPoint(double time, const StateVector& state, double radius, double speed) = 0;
    // Every crossing the flight passes between output points (the target radius, the fuel
    // bound, the surface radius), before the output point after it, or at the end when none
    // follows: its time (s) and state. What the run's events keep, nothing else.
    virtual void CrossingPoint(double /*time*/, const StateVector& /*state*/) {}
    // Just before each OutputPoint and CrossingPoint, when the dynamics has a thrust state of
    // its own (TransferDynamics): that point's sample.
    virtual void Sample(const PointSample& /*sample*/) {}
    // Once in every evaluation, after its arithmetic: true ends the run at once, as a
    // confirmed stop does.
    virtual bool Poll() = 0;
    // False for an observer that keeps only the last output point and no crossing rows (a
    // sweep's row, a summary): the study run then hands it that point alone, at the end,
    // and spares the other points what only an observer reads. The flight is the same.
    virtual bool EveryPoint() const { return true; }
};

}  // namespace sim
