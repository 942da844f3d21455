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
    FlightRun(const FlightParams& fp, int discret, RunObserver& observer)
        : fp_(fp), discret_(discret), observer_(observer) {}

    RunEnd MainCalculation();

    const RunCounts& Counts() const { return counts_; }
    double FlightTime() const { return TimeNow; }

private:
    friend struct FlightRunProbe;  // tests drive a single step or evaluation

    void SetUp();
    void MersonStep();
    void EvalDerivs();
    void OutputPoint();
    std::optional<RunEnd> EndTest() const;  // fuel, then radius, then time

    const FlightParams& fp_;
    const int discret_;  // the output interval is 2^discret_ s
    RunObserver& observer_;
    RunCounts counts_;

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

    // Of the latest evaluation.
    double Radius = 0;      // m
    double GravAccel = 0;   // m/s^2
    double PolarAngle = 0;  // rad

    // sin and cos of Tetta: the same four values at every evaluation of a run.
    double SinTetta = 0;
    double CosTetta = 0;
};

}  // namespace sim
