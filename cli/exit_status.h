// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flight.h"

namespace cli {

// The program's exit statuses, as --help lists them.
enum class ExitStatus : int {
    Success = 0,   // the target radius reached, every row of a sweep written, the help shown
    RunError = 1,  // a run error or out of memory; after a signal the program ends by it
    Usage = 2,
    OutOfFuel = 3,
    TimeLimit = 4,
    Stopped = 5,      // by --max-evaluations
    Write = 6,        // the output could not be written
    Surface = 7,      // the radius fell below --surface-radius
    TargetOrbit = 8,  // the osculating orbit reached --target-a and --target-e
    LawEnd = 9,       // the steering law ended the flight: Edelbaum's after its velocity change
};

inline int Code(ExitStatus status) { return static_cast<int>(status); }

// How the flight ended.
inline ExitStatus FlightStatus(const study::FlightResult& result) {
    if (result.interrupted) return ExitStatus::RunError;
    switch (result.end) {
    case sim::RunEnd::TargetRadius: return ExitStatus::Success;
    case sim::RunEnd::OutOfFuel: return ExitStatus::OutOfFuel;
    case sim::RunEnd::TimeLimit: return ExitStatus::TimeLimit;
    case sim::RunEnd::Stopped: return ExitStatus::Stopped;
    case sim::RunEnd::Fault: return ExitStatus::RunError;
    case sim::RunEnd::Surface: return ExitStatus::Surface;
    case sim::RunEnd::TargetOrbit: return ExitStatus::TargetOrbit;
    case sim::RunEnd::LawEnd: return ExitStatus::LawEnd;
    }
    return ExitStatus::RunError;
}

}  // namespace cli
