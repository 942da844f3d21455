// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "flight_params.h"
#include "run_observer.h"

namespace sim {

// The moments a run looks for inside its steps. Each row has a g-function of the time and
// the state that turns positive where the event happens; the run tests it after every
// accepted step and finds the crossing on a copy of itself.
enum class EventKind {
    Target,   // the radius passes the target radius outwards
    Fuel,     // less than a tenth of the start mass is left
    Surface,  // the radius falls below the surface radius
    Other,    // a row of the dynamics: its G and OnEvent say what it is
};

enum class EventAction {
    Note,     // kept as a crossing; the flight goes on (its end, if any, is tested at output points)
    End,      // the flight ends at the crossing
    Restart,  // the run lands on the crossing, the dynamics changes there and the step restarts
};

struct EventRow {
    EventKind kind = EventKind::Other;
    EventAction action = EventAction::Note;
    double bound = 0;  // the radius (m) or the mass (kg) of a built-in row
    // Note and End rows are found once: at the first step whose end is past them. A
    // repeating row is found at every step where g changes sign in `direction` (+1 rising,
    // -1 falling, 0 either).
    bool repeats = false;
    int direction = 1;
    // The fuel bound of a mass that falls at a constant flow: its time is known in closed
    // form inside a step.
    bool linearMass = false;
    // A row of the dynamics: which of its events this is.
    int tag = 0;
    // The end a Note or End row stands for (the crossing the flight ended on).
    RunEnd end = RunEnd::Fault;
    // Told to the observer as a crossing row between output points.
    bool told = true;
};

// The rows of one run, in a fixed room so that a run allocates nothing.
struct EventTable {
    static constexpr std::size_t Capacity = 16;
    std::array<EventRow, Capacity> rows{};
    std::size_t count = 0;

    void Add(const EventRow& row) { rows[count++] = row; }
    const EventRow* begin() const { return rows.data(); }
    const EventRow* end() const { return rows.data() + count; }
};

// The built-in rows' g: `radius` is the state's hypot, computed once per step by the run.
inline double BuiltInG(const EventRow& row, const StateVector& state, double radius) {
    switch (row.kind) {
    case EventKind::Target: return radius - row.bound;
    case EventKind::Fuel: return row.bound - state[Mass];
    case EventKind::Surface: return row.bound - radius;
    case EventKind::Other: break;
    }
    return 0;
}

// The rows every flight has: the target radius and the fuel bound (noted, their ends tested
// at output points), and the surface when a surface radius is set (the flight ends there).
inline EventTable BuiltInEvents(const FlightParams& fp, double fuelBound, double surfaceRadius) {
    EventTable table;
    table.Add({EventKind::Target, EventAction::Note, fp.RadiusEnd, false, 1, false, 0, RunEnd::TargetRadius});
    table.Add({EventKind::Fuel, EventAction::Note, fuelBound, false, 1, fp.MassFlow > 0, 0, RunEnd::OutOfFuel});
    if (surfaceRadius > 0)
        table.Add({EventKind::Surface, EventAction::End, surfaceRadius, false, 1, false, 0, RunEnd::Surface});
    return table;
}

// The longest a repeating row's g may go untested (s): a step longer than that is tested at
// sub-points, so that g turning and turning back inside one step is still seen. A dynamics
// gives it by
//   double MaxCheck(const EventRow&, double time, const StateVector&) const;
// a bound that holds for its own length of time from (time, state); without it a step is
// tested at its end only.
template <class Dynamics>
double MaxCheckOf(const Dynamics& dynamics, const EventRow& row, double time, const StateVector& state) {
    if constexpr (requires { dynamics.MaxCheck(row, time, state); }) return dynamics.MaxCheck(row, time, state);
    return std::numeric_limits<double>::infinity();
}

// The repeating rows' least MaxCheck, taken afresh once the one taken last has run out.
struct CheckInterval {
    double seconds = 0;  // s; infinite: no bound
    double at = 0;       // s, when it was taken

    template <class Dynamics>
    double Of(const Dynamics& dynamics, const EventTable& table, double time, const StateVector& state) {
        if (seconds < std::numeric_limits<double>::infinity() && std::fabs(time - at) < seconds) return seconds;
        seconds = std::numeric_limits<double>::infinity();
        at = time;
        for (const EventRow& row : table)
            if (row.repeats) seconds = std::min(seconds, MaxCheckOf(dynamics, row, time, state));
        return seconds;
    }
};

// The equal parts a step of `length` s is tested in, none longer than `maxCheck` s.
inline int CheckParts(double length, double maxCheck) {
    constexpr double MostParts = 1 << 20;  // a bound of the dynamics far below its steps is a fault of its own
    const double parts = std::ceil(std::fabs(length) / maxCheck);
    return parts > 1 ? static_cast<int>(std::min(parts, MostParts)) : 1;
}

}  // namespace sim
