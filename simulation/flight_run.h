// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "flight_params.h"
#include "run_observer.h"

namespace sim {

// The ways out of a run from deep inside a step; MainCalculation catches each.
struct RunFault {};      // a stored value is not a finite number
struct RunAbandoned {};  // the observer asked to stop

// A moment of the flight between output points, found by stepping again from the start of
// the step that passed it.
struct Crossing {
    double time = 0;  // s
    StateVector state{};
};

// What the run notes besides its output points. A crossing is kept when the flight passed
// it before its end, or when it is the end: the target radius at its first passage, the
// fuel bound (less than a tenth of the start mass) and the surface radius.
struct RunEvents {
    std::optional<Crossing> target;
    std::optional<Crossing> fuel;
    std::optional<Crossing> surface;
    double minRadius = 0;           // m, of the start and every accepted state
    std::uint64_t evaluations = 0;  // spent finding the crossings, not among the run's counts
};

// The crossing the flight ended on, if it ended on one.
inline const Crossing* EndCrossing(RunEnd end, const RunEvents& events) {
    const std::optional<Crossing>* c = end == RunEnd::TargetRadius ? &events.target
                                       : end == RunEnd::OutOfFuel  ? &events.fuel
                                       : end == RunEnd::Surface    ? &events.surface
                                                                   : nullptr;
    return c && *c ? &**c : nullptr;
}

struct RunCounts {
    std::uint64_t points = 0;
    std::uint64_t steps = 0;
    std::uint64_t rejected = 0;
    std::uint64_t backward = 0;
    std::uint64_t evaluations = 0;
};

// One run of the flight: its working storage and the three operations that share it.
// It takes the flight's numbers and the output interval's exponent, reports every output
// point to its observer and returns how it ended.
class FlightRun {
public:
    // A surfaceRadius above 0 ends the flight when its radius falls below it.
    FlightRun(const FlightParams& fp, int discret, RunObserver& observer, double surfaceRadius = 0)
        : fp_(fp), discret_(discret), observer_(observer), surfaceRadius_(surfaceRadius) {}

    RunEnd MainCalculation();

    const RunCounts& Counts() const { return counts_; }
    // At the end: the last output point's time, or the crossing that ended the flight
    // between output points (out of fuel after a run error, the surface).
    double FlightTime() const { return TimeNow; }
    const RunEvents& Events() const { return events_; }

private:
    friend struct FlightRunProbe;  // tests drive a single step or evaluation

    // Where a step that passed a bound started: enough to step again from there.
    struct StepStart {
        double time = 0;
        double step = 0;  // the accepted step, signed
        double polarAngle = 0;
        StateVector state{}, deriv{};
    };

    RunEnd Fly();
    void SetUp();
    void MersonStep();
    void MersonAttempt();  // one try of StepSize from StepBgnTime, StateBgn and DerivBgn
    // After every accepted step: notes the first step past each bound; true at the surface.
    bool NoteStep();
    StepStart ThisStep() const;
    // The state `offset` s after the start of a noted step, stepped there again.
    Crossing LandAt(const StepStart& from, double offset);
    // The first moment the radius passes `bound` (upwards when `outward`) inside the step.
    Crossing FindRadius(const StepStart& from, double endRadius, double bound, bool outward);
    Crossing FindFuel(const StepStart& from);
    RunEnd FindCrossings(RunEnd end);
    void EvalDerivs();
    void OutputPoint();
    std::optional<RunEnd> EndTest() const;  // fuel, then radius, then time

    const FlightParams& fp_;
    const int discret_;  // the output interval is 2^discret_ s
    RunObserver& observer_;
    const double surfaceRadius_;
    RunCounts counts_;
    RunEvents events_;
    std::optional<StepStart> targetStep_, fuelStep_, surfaceStep_;
    double targetEndRadius_ = 0, surfaceEndRadius_ = 0;
    double FuelBound = 0;     // kg, a tenth of the start mass
    bool refining_ = false;   // stepping again after the run: no polls
    bool fuelAfterFault_ = false;

    StateVector StateNow{};
    StateVector StateBgn{};
    StateVector DerivNow{};
    StateVector DerivBgn{};
    StateVector IncA{};
    StateVector IncB{};
    StateVector OutValues{};

    double TimeNow = 0;        // s
    double TimeLimit = 0;      // s
    double OutInterval = 0;    // s
    double Tolerance = 0;
    double StepSize = 0;       // s, signed
    double Direction = 0;      // sign of OutInterval
    double SegBgnTime = 0;
    double TimeLeft = 0;
    double StepBgnTime = 0;
    double StepThird = 0;
    double StepFourThirds = 0;
    double ErrEst = 0;
    double ErrMax = 0;
    double StepTaken = 0;  // the step just accepted, before any doubling
    double PolarBgn = 0;   // PolarAngle after the step's first evaluation

    // Of the latest evaluation.
    double Radius = 0;      // m
    double GravAccel = 0;   // m/s^2
    double PolarAngle = 0;  // rad

    // sin and cos of Tetta: the same four values at every evaluation of a run.
    double SinTetta = 0;
    double CosTetta = 0;
};

}  // namespace sim
