// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "checked.h"
#include "dynamics.h"
#include "events.h"
#include "flight_params.h"
#include "run_observer.h"
#include "run_record.h"

namespace sim {

// One run of the flight: its working storage, the Merson step over the dynamics, the
// output cadence and the event table. It takes the flight's numbers and the output
// interval's exponent, reports every output point to its observer and returns how it ended.
//
// The dynamics (dynamics.h) is a value the run owns and copies where it steps again. One
// that has rows of its own in the event table also has
//   void AddEvents(EventTable&) const;                       // at the run's set-up
//   double G(const EventRow&, double time, const StateVector&) const;  // its rows' g
//   void OnEvent(const EventRow&, double time, const StateVector&);    // a Restart row met
//   double MaxCheck(const EventRow&, double time, const StateVector&) const;  // optional, events.h
//   double SignKept(const EventRow&, double time, const StateVector&) const;  // optional: how long g keeps its sign
template <class Dynamics>
class FlightRunOf {
public:
    // A surfaceRadius above 0 ends the flight when its radius falls below it.
    FlightRunOf(const FlightParams& fp, int discret, RunObserver& observer, double surfaceRadius = 0)
        : fp_(fp), discret_(discret), observer_(observer), surfaceRadius_(surfaceRadius), dyn_(fp), DynBgn(dyn_) {}
    // With a dynamics made by the caller; the run starts every flight from a copy of it.
    FlightRunOf(const FlightParams& fp, const Dynamics& dynamics, int discret, RunObserver& observer,
                double surfaceRadius = 0)
        : fp_(fp),
          discret_(discret),
          observer_(observer),
          surfaceRadius_(surfaceRadius),
          dyn_(dynamics),
          given_(dynamics),
          DynBgn(dynamics) {}

    RunEnd MainCalculation();

    const RunCounts& Counts() const { return counts_; }
    // At the end: the last output point's time, or the crossing that ended the flight
    // between output points (out of fuel after a run error, the surface).
    double FlightTime() const { return TimeNow; }
    const RunEvents& Events() const { return events_; }
    const Dynamics& Dyn() const { return dyn_; }

private:
    friend struct FlightRunProbe;  // tests drive a single step or evaluation

    // Where a step that passed an event started: enough to step again from there.
    struct StepStart {
        double time = 0;
        double step = 0;  // the accepted step, signed
        Dynamics dyn;     // as after the step's first evaluation
        StateVector state{}, deriv{};
    };

    // A repeating row's first crossing in the step just taken, and its g on either side.
    struct Switch {
        std::size_t row = 0;
        Crossing at;
        double before = 0, after = 0;
    };

    RunEnd Fly();
    void SetUp();
    void MersonStep();
    void MersonAttempt();  // one try of StepSize from StepBgnTime, StateBgn and DerivBgn
    // After every accepted step: notes the first step past each row; true at an End row. A
    // Restart row passed inside the step comes first: the run lands on it and the dynamics
    // changes there, unless it lies past the output time the step overshot (the step back to
    // it comes first).
    bool NoteStep();
    // The End rows and the one-time rows at (time, state), a row passed searched over the
    // step flown() gives; true at an End row.
    template <class Flown>
    bool NoteRows(double time, const StateVector& state, const Flown& flown);
    // The first Restart row's crossing in the step just taken, g tested at sub-points no
    // farther apart than the rows' MaxCheck; else the rows' g at the step's end kept. A step
    // far past the output time is tested so up to that time, into upTo, where the other rows
    // are tested then: the run steps back there, and flies the rest again.
    std::optional<Switch> FirstSwitch(std::optional<Crossing>& upTo);
    // Its scan in `parts` parts on a copy of the run: even ones of the offset span (the whole
    // step, or up to the output time and then one to the end when far).
    std::optional<Switch> ScanSwitches(const StepStart& from, int parts, bool far, double span,
                                       std::optional<Crossing>& upTo);
    // Where the dynamics says how long a row's g keeps its sign (SignKept: an orbit grazing
    // the shadow in 3-D), a part of a forward step whose ends show no turn may still hold a
    // passage: whether that bound from both ends covers the part, and else the first half-part,
    // halved on this copy of the run, with a Restart row turned between its ends.
    struct Graze {
        double a = 0, b = 0;  // offsets in the step
        Crossing atA, atB;
    };
    static constexpr bool HasSignKept();
    bool Covered(double length, double timeA, const StateVector& atA, double timeB, const StateVector& atB) const;
    std::optional<Graze> Grazed(const StepStart& from, const Graze& whole,
                                const std::array<double, EventTable::Capacity>& gWholeA);
    StepStart ThisStep() const;
    double G(const EventRow& row, double time, const StateVector& state, double radius) const;
    // Finds the crossing of row `i` in the noted step at once, on a copy of the run, so that
    // the run's own state and counts go on untouched.
    void Find(std::size_t i, const StepStart& from, double gEnd);
    // The crossing of `row` inside the step from `from`, g being gEnd at its end; or between
    // the offsets a and b of that step, g being gA and gB there.
    Crossing Search(const EventRow& row, const StepStart& from, double gEnd);
    Crossing Search(const EventRow& row, const StepStart& from, double a, double gA, double b, double gB);
    // The state `offset` s after the start of a noted step, stepped there again.
    Crossing LandAt(const StepStart& from, double offset);
    // After the run: the crossings its end keeps, the flight time, and the observer told
    // of the kept crossings no output point came after.
    RunEnd KeepCrossings(RunEnd end);
    [[gnu::flatten]] void EvalDerivs();
    void OutputPoint();
    std::optional<RunEnd> EndTest() const;  // fuel, then radius, then time

    const FlightParams& fp_;
    const int discret_;  // the output interval is 2^discret_ s
    RunObserver& observer_;
    const double surfaceRadius_;
    RunCounts counts_;
    RunEvents events_;
    Dynamics dyn_;
    std::optional<Dynamics> given_;
    EventTable table_;
    CrossingBook book_;
    std::array<bool, EventTable::Capacity> noted_{};  // found, or not to be found again
    std::array<double, EventTable::Capacity> gBgn_{};                  // repeating rows: g at the latest state
    CheckInterval check_;
    // The rows a step tests, by kind of test: End rows, one-time rows not found yet, repeating rows.
    std::array<std::size_t, EventTable::Capacity> endRows_{}, pending_{}, repeating_{};
    std::size_t endCount_ = 0, pendingCount_ = 0, repeatingCount_ = 0;
    double FuelBound = 0;     // kg, a tenth of the start mass
    bool refining_ = false;   // stepping again on a copy: no polls
    RunEnd endedBy_ = RunEnd::Surface;  // the End row NoteStep met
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
    Dynamics DynBgn;       // the dynamics after the step's first evaluation

    static constexpr int Comps = ComponentsOf<Dynamics>();
};

// The window's run: its equations, its step, its events.
extern template class FlightRunOf<FixedAngleDynamics>;
using FlightRun = FlightRunOf<FixedAngleDynamics>;

}  // namespace sim
