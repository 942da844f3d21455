// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "flight_params.h"
#include "run_window.h"

namespace sim {

// The ways out of a run from deep inside a step; MainCalculation catches each.
struct RunFault {};      // a stored value is not a finite number
struct RunAbandoned {};  // the user confirmed a stop
struct RunUnloaded {};   // the window was closed while events were processed

struct RunCounts {
    std::uint64_t points = 0;
    std::uint64_t steps = 0;
    std::uint64_t rejected = 0;
    std::uint64_t backward = 0;
    std::uint64_t evaluations = 0;
};

// One run of the flight: its working storage and the three operations that share it.
// It lives for one MainCalculation only and reaches the window through RunWindow.
class FlightRun {
public:
    FlightRun(FlightParams& fp, RunWindow& window) : fp_(fp), window_(window) {}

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
    void EndRun(RunEnd end);  // buttons, then the end message

    FlightParams& fp_;
    RunWindow& window_;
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

    // sin and cos of Tetta: the same four values at every evaluation of a run.
    double SinTetta = 0;
    double CosTetta = 0;

    // Result texts keep their capacity from point to point.
    std::string timeText_, radiusText_, speedText_;
};

}  // namespace sim
