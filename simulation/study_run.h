// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "checked.h"
#include "dop853.h"
#include "events.h"
#include "flight_params.h"
#include "run_observer.h"
#include "run_record.h"

namespace sim {

// The study integrator's tolerances (see Dop853Tolerances).
struct StudyTolerances {
    double rtol = 1e-12;
    double atol = 0;
};

// A flight on DOP853 over any dynamics of the run's interface (flight_run.h), its rows in
// the event table included: the same ends, crossings, observer calls and counts as
// FlightRunOf, but the steps are the controller's own. The output points and the events'
// times come from each step's seventh-order interpolant, so no output time shortens a step
// and no crossing costs a step again; a row that ends the flight or changes the dynamics
// (End, Restart) cuts the step at its crossing, and after a Restart the next step starts
// there with the derivatives evaluated afresh.
template <class Dynamics>
class StudyRunOf {
public:
    StudyRunOf(const FlightParams& fp, const Dynamics& dynamics, int discret, RunObserver& observer,
               StudyTolerances tolerances, double surfaceRadius = 0);

    RunEnd MainCalculation();

    // As FlightRunOf's. Steps and rejected are the controller's, evaluations every one,
    // the interpolants' included; backward is 0 (no step goes back) and the events cost
    // no evaluations of their own.
    const RunCounts& Counts() const { return counts_; }
    double FlightTime() const { return endTime_; }
    const RunEvents& Events() const { return events_; }
    // The dynamics as the flight left them (the switches its events threw).
    const Dynamics& Dyn() const { return stepper_.Sys().dynamics; }

private:
    // The dynamics with what every evaluation does besides: the count and the observer's poll.
    struct System {
        Dynamics dynamics;
        StudyRunOf* run;
        [[gnu::flatten]] void operator()(double t, const StateVector& y, StateVector& d) {
            dynamics.Eval(t, y, d);
            ++run->counts_.evaluations;
            if (run->observer_.Poll()) throw RunAbandoned{};
        }
    };
    using Stepper = Dop853<System, StateVector, 1, ComponentsOf<Dynamics>()>;

    RunEnd Fly();
    void SetUp();
    double G(const EventRow& row, double time, const StateVector& state) const;
    double G(const EventRow& row, double time, const StateVector& state, double radius) const;
    // The rows passed in the step just accepted, up to the first crossing that acts on the
    // run (an End or a Restart row; its crossing in actingAt_), whose row it returns. The
    // repeating rows are tested at sub-points no farther apart than their MaxCheck.
    std::optional<std::size_t> NoteStep();
    // Where the row's g turns past its crossing between the times a and b of the step (g there
    // gA and gB, the state at b atB), on the interpolant.
    Crossing Locate(const EventRow& row, double a, double gA, double b, double gB, const StateVector& atB);
    // A part of a step between two tests in which a repeating row's g may have turned and
    // turned back (an orbit grazing the shadow in 3-D), where the dynamics says how long g
    // keeps its sign (SignKept): the first half-part found with a turn between its ends.
    struct Graze {
        double a = 0, b = 0;
        StateVector atA{}, atB{};
    };
    double SignKept(const EventRow& row, double time, const StateVector& state) const;  // infinite without the hook
    std::optional<Graze> Grazed(double a, const StateVector& atA, double b, const StateVector& atB);
    // The output points up to `until` (before it when `before`), each followed by the end
    // tests; the end if one ends the flight.
    std::optional<RunEnd> OutputPoints(double until, bool before);
    // Without an observer of every point: the point the observer will be handed at the end,
    // its state if made whole.
    void KeepPoint(double t, const StateVector* whole);
    // The components a point inside the last step needs (bit i for component i).
    unsigned PointParts();
    PointSample PointSampleAt(double t, const StateVector& s) const;
    std::optional<RunEnd> FuelAfterFault();
    RunEnd KeepCrossings(RunEnd end);

    const FlightParams& fp_;
    const Dynamics given_;
    const int discret_;
    RunObserver& observer_;
    const bool everyPoint_;  // the observer's EveryPoint()
    // Without it, the latest output point; its state only once made whole (the timers too),
    // not when made as far as its tests read it.
    struct KeptPoint {
        double time = 0, radius = 0, speed = 0;
        StateVector state{};
        PointSample sample{};
        bool whole = true;
    };
    std::optional<KeptPoint> kept_;
    bool partialPoints_ = false;  // the points' rows read no more than the window's components
    // The one-time Note rows, which every output point tests until they are noted.
    std::array<std::size_t, EventTable::Capacity> pointRows_{};
    std::size_t pointRowCount_ = 0;
    const StudyTolerances tolerances_;
    const double surfaceRadius_;
    Stepper stepper_;
    RunCounts counts_;
    RunEvents events_;
    EventTable table_;
    CrossingBook book_;
    std::array<bool, EventTable::Capacity> noted_{};
    std::array<double, EventTable::Capacity> gBgn_{};  // repeating rows: g at the step's start
    CheckInterval check_;
    Crossing actingAt_;                                // the crossing of the row NoteStep returned
    double outInterval_ = 0;
    double nextOut_ = 0;  // s, the next output point's time
    double endTime_ = 0;
    double fuelBound_ = 0;
    bool fuelAfterFault_ = false;
};

}  // namespace sim
