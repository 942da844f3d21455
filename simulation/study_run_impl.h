// SPDX-License-Identifier: GPL-3.0-or-later
// StudyRunOf's body, for study_run.cpp's instantiations and a test's own dynamics.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "illinois.h"
#include "study_run.h"

namespace sim {

namespace study_run {

inline constexpr double TimeLimit = 3600 * 24 * 365.26;  // s, as the window's run
inline constexpr double FirstStep = 0.03125;             // s; the controller grows it sixfold a step
inline constexpr int LocateIterations = 100;

template <class Dynamics>
double RadiusOf(const StateVector& s) {
    return sim::RadiusOf<ComponentsOf<Dynamics>()>(s);
}

inline bool Changed(const EventRow& row, double before, double after) {
    const bool rose = before <= 0 && after > 0, fell = before >= 0 && after < 0;
    return row.direction > 0 ? rose : row.direction < 0 ? fell : rose || fell;
}

}  // namespace study_run

template <class Dynamics>
StudyRunOf<Dynamics>::StudyRunOf(const FlightParams& fp, const Dynamics& dynamics, int discret, RunObserver& observer,
                                 StudyTolerances tolerances, double surfaceRadius)
    : fp_(fp),
      given_(dynamics),
      discret_(discret),
      observer_(observer),
      tolerances_(tolerances),
      surfaceRadius_(surfaceRadius),
      stepper_(System{dynamics, this}, Dop853Tolerances{tolerances.rtol, tolerances.atol}) {}

template <class Dynamics>
RunEnd StudyRunOf<Dynamics>::MainCalculation() {
    return KeepCrossings(Fly());
}

template <class Dynamics>
double StudyRunOf<Dynamics>::G(const EventRow& row, double time, const StateVector& state) const {
    if (row.kind != EventKind::Other) return BuiltInG(row, state, study_run::RadiusOf<Dynamics>(state));
    if constexpr (requires { Dyn().G(row, time, state); }) return Dyn().G(row, time, state);
    return 0;
}

template <class Dynamics>
void StudyRunOf<Dynamics>::SetUp() {
    counts_ = {};
    events_ = {};
    book_ = {};
    book_.samples = HasSamples<Dynamics>();
    noted_ = {};
    check_ = {};
    endTime_ = 0;
    fuelAfterFault_ = false;
    stepper_ = Stepper(System{given_, this}, Dop853Tolerances{tolerances_.rtol, tolerances_.atol});
    outInterval_ = Checked(std::pow(2.0, discret_));
    nextOut_ = outInterval_;
    fuelBound_ = Checked(fp_.Mass0 * 0.1);
    table_ = BuiltInEvents(fp_, fuelBound_, surfaceRadius_);
    if constexpr (requires { given_.AddEvents(table_); }) given_.AddEvents(table_);
    const StateVector start = StartState(fp_);
    events_.minRadius = study_run::RadiusOf<Dynamics>(start);
    for (std::size_t i = 0; i < table_.count; ++i) {
        const EventRow& row = table_.rows[i];
        gBgn_[i] = G(row, 0, start);
        // Beyond a one-time row at the start: the crossing is the start.
        if (!row.repeats && gBgn_[i] > 0 && row.kind != EventKind::Fuel) {
            book_.Found(i, Crossing{0, start, SampleOf(given_, 0, start)});
            noted_[i] = true;
        }
    }
}

template <class Dynamics>
RunEnd StudyRunOf<Dynamics>::Fly() {
    try {
        SetUp();
        if (surfaceRadius_ > 0 && events_.minRadius < surfaceRadius_) return RunEnd::Surface;
        stepper_.Restart(0, StartState(fp_), study_run::FirstStep);
        for (;;) {
            const std::uint64_t rejected = stepper_.Rejected();
            stepper_.Step();
            ++counts_.steps;
            counts_.rejected += stepper_.Rejected() - rejected;
            const std::optional<std::size_t> acting = NoteStep();
            if (!acting) {
                events_.minRadius = std::min(events_.minRadius, study_run::RadiusOf<Dynamics>(stepper_.Y1()));
                if (const auto end = OutputPoints(stepper_.T1(), false)) return *end;
                continue;
            }
            const EventRow& row = table_.rows[*acting];
            const Crossing at = actingAt_;
            if (const auto end = OutputPoints(at.time, true)) return *end;
            events_.minRadius = std::min(events_.minRadius, study_run::RadiusOf<Dynamics>(at.state));
            if (row.action == EventAction::End) {
                endTime_ = at.time;
                return row.end;
            }
            // A Restart: the dynamics changes at the crossing and the next step starts there,
            // from the state stepped to with the old dynamics, not interpolated: the
            // interpolant's error, an order above the step's, would add up over the switches.
            // The row's side of the crossing is the located state's.
            ++events_.restarts;
            const double next = stepper_.NextStep();
            const StateVector landed = stepper_.Land(at.time);
            if constexpr (requires { stepper_.Sys().dynamics.OnEvent(row, at.time, at.state); })
                stepper_.Sys().dynamics.OnEvent(row, at.time, at.state);
            stepper_.Restart(at.time, landed, next);
            for (std::size_t i = 0; i < table_.count; ++i)
                if (table_.rows[i].repeats) gBgn_[i] = G(table_.rows[i], at.time, at.state);
            if (const auto end = OutputPoints(at.time, false)) return *end;
        }
    } catch (const RunAbandoned&) {
        return RunEnd::Stopped;
    } catch (const RunFault&) {
    } catch (const typename Stepper::StepTooSmall&) {}
    if (const auto end = FuelAfterFault()) return *end;
    return RunEnd::Fault;
}

template <class Dynamics>
std::optional<std::size_t> StudyRunOf<Dynamics>::NoteStep() {
    const double t0 = stepper_.T0(), t1 = stepper_.T1();
    std::optional<std::size_t> acting;
    std::array<std::optional<Crossing>, EventTable::Capacity> now{};  // the crossings of this step
    auto act = [&](std::size_t i) {
        if (table_.rows[i].action != EventAction::Note && (!acting || now[i]->time < now[*acting]->time)) acting = i;
    };
    // The repeating rows at sub-points of the interpolant no farther apart than their MaxCheck,
    // so that g turning and turning back inside a long step is seen: the first part where a
    // row that acts on the run changes holds the step's first switch.
    const int parts = CheckParts(t1 - t0, check_.Of(Dyn(), table_, t0, stepper_.Y0()));
    double a = t0;
    for (int p = 1; p <= parts && !acting; ++p) {
        const double b = p == parts ? t1 : t0 + (t1 - t0) * p / parts;
        const StateVector at = p == parts ? stepper_.Y1() : stepper_.Dense(b);
        for (std::size_t i = 0; i < table_.count; ++i) {
            const EventRow& row = table_.rows[i];
            if (!row.repeats) continue;
            const double g = G(row, b, at), before = gBgn_[i];
            gBgn_[i] = g;
            if (now[i] || !study_run::Changed(row, before, g)) continue;
            now[i] = Locate(row, a, before, b, g, at);
            now[i]->sample = SampleOf(Dyn(), now[i]->time, now[i]->state);
            act(i);
        }
        a = b;
    }
    for (std::size_t i = 0; i < table_.count; ++i) {
        const EventRow& row = table_.rows[i];
        if (noted_[i] || row.repeats) continue;
        const double gEnd = G(row, t1, stepper_.Y1());
        if (!(gEnd > 0)) continue;
        now[i] = Locate(row, t0, G(row, t0, stepper_.Y0()), t1, gEnd, stepper_.Y1());
        now[i]->sample = SampleOf(Dyn(), now[i]->time, now[i]->state);  // the step's switches
        act(i);
    }
    // What the step found after a crossing that acts on the run did not happen.
    const double cut = acting ? now[*acting]->time : t1;
    for (std::size_t i = 0; i < table_.count; ++i) {
        if (!now[i] || now[i]->time > cut) continue;
        const EventRow& row = table_.rows[i];
        if (!row.repeats) noted_[i] = true;
        // A Restart row is no crossing of the flight; a repeating Note row keeps its first.
        if (row.action != EventAction::Restart && !book_.found[i]) book_.Found(i, *now[i]);
    }
    if (acting) actingAt_ = *now[*acting];
    return acting;
}

template <class Dynamics>
Crossing StudyRunOf<Dynamics>::Locate(const EventRow& row, double a, double gA, double b, double gB,
                                      const StateVector& atB) {
    // The mass falls linearly with time: the bound's time is known.
    if (row.kind == EventKind::Fuel && row.linearMass) {
        const double t = std::clamp(a + (stepper_.Dense(a)[Mass] - fuelBound_) / fp_.MassFlow, a, b);
        return {t, stepper_.Dense(t)};
    }
    // Positive once past; a regula falsi with the Illinois halving, down to neighbouring
    // times. The interpolant costs no evaluations.
    const bool rising = !row.repeats || row.direction > 0 || (row.direction == 0 && gB > 0);
    const double fa = rising ? gA : -gA, fb = rising ? gB : -gB;
    if (!(fa <= 0)) return {a, stepper_.Dense(a)};
    StateVector past = atB;
    IllinoisBracket bracket{a, fa, b, fb};
    for (int i = 0; i < study_run::LocateIterations; ++i) {
        const double s = bracket.Next();
        if (!bracket.Inside(s)) break;  // down to neighbouring times
        const StateVector at = stepper_.Dense(s);
        const double g = G(row, s, at), fs = rising ? g : -g;
        if (fs > 0) past = at;
        bracket.Take(s, fs);
    }
    return {bracket.b, past};
}

template <class Dynamics>
std::optional<RunEnd> StudyRunOf<Dynamics>::OutputPoints(double until, bool before) {
    while (before ? nextOut_ < until : nextOut_ <= until) {
        const double t = nextOut_;
        const StateVector s = stepper_.Dense(t);
        // A one-time row the step's end is not past may be past at a point inside the step (a
        // radius that peaks there): the window's run, whose points end its steps, notes it there.
        for (std::size_t i = 0; i < table_.count; ++i) {
            const EventRow& row = table_.rows[i];
            if (noted_[i] || row.repeats || row.action != EventAction::Note) continue;
            if (const double g = G(row, t, s); g > 0) {
                Crossing c = Locate(row, stepper_.T0(), G(row, stepper_.T0(), stepper_.Y0()), t, g, s);
                c.sample = SampleOf(Dyn(), c.time, c.state);
                book_.Found(i, c);
                noted_[i] = true;
            }
        }
        book_.Tell(table_, 1, t, false, observer_);
        ++counts_.points;
        // Interpolated, with the switches of the step it lies in.
        if constexpr (HasSamples<Dynamics>()) observer_.Sample(Dyn().Sample(t, s));
        const double radius = Checked(study_run::RadiusOf<Dynamics>(s));
        observer_.OutputPoint(t, s, radius, Checked(SpeedOf<ComponentsOf<Dynamics>()>(s)));
        book_.toldTime = endTime_ = t;
        nextOut_ = t + outInterval_;
        // The window's end tests in its order: fuel, radius, time.
        if (fuelBound_ > s[Mass]) return RunEnd::OutOfFuel;
        if (radius > fp_.RadiusEnd) return RunEnd::TargetRadius;
        if (!(study_run::TimeLimit - t > 0)) return RunEnd::TimeLimit;
    }
    return std::nullopt;
}

// A mass run out inside a step is out of fuel, whatever the arithmetic of the nearly empty
// craft did next: the mass falls linearly, so the try that failed passed the fuel bound if
// its end's mass is below it. The crossing is stepped to from the last accepted state.
template <class Dynamics>
std::optional<RunEnd> StudyRunOf<Dynamics>::FuelAfterFault() {
    for (std::size_t i = 0; i < table_.count; ++i) {
        const EventRow& row = table_.rows[i];
        if (row.kind != EventKind::Fuel || !row.linearMass) continue;
        const double m1 = stepper_.Y1()[Mass];
        if (!(fuelBound_ > m1 - fp_.MassFlow * std::fabs(stepper_.NextStep()))) return std::nullopt;
        fuelAfterFault_ = true;
        if (book_.found[i]) return RunEnd::OutOfFuel;
        const double landing = stepper_.T1() + (m1 - fuelBound_) / fp_.MassFlow;
        try {
            while (stepper_.T1() < landing) stepper_.Step(landing);
            book_.Found(i, Crossing{landing, stepper_.Y1(), SampleOf(Dyn(), landing, stepper_.Y1())});
        } catch (const RunFault&) {
        } catch (const RunAbandoned&) {
        } catch (const typename Stepper::StepTooSmall&) {}
        return RunEnd::OutOfFuel;
    }
    return std::nullopt;
}

template <class Dynamics>
RunEnd StudyRunOf<Dynamics>::KeepCrossings(RunEnd end) {
    book_.Keep(table_, end, endTime_, 1, events_);
    if (fuelAfterFault_ && events_.fuel) endTime_ = events_.fuel->time;
    book_.Tell(table_, 1, std::numeric_limits<double>::infinity(), true, observer_);
    return end;
}

}  // namespace sim
