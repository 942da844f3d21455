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
// How fine a part is halved, of its length, looking for a grazing passage; and how often at most.
inline constexpr double GrazeResolution = 1e-6;
inline constexpr int GrazeSplits = 4096;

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
      everyPoint_(observer.EveryPoint()),
      tolerances_(tolerances),
      surfaceRadius_(surfaceRadius),
      stepper_(System{dynamics, this}, Dop853Tolerances{tolerances.rtol, tolerances.atol}) {}

template <class Dynamics>
RunEnd StudyRunOf<Dynamics>::MainCalculation() {
    const RunEnd end = Fly();
    if (kept_) {
        if constexpr (HasSamples<Dynamics>()) observer_.Sample(kept_->sample);
        observer_.OutputPoint(kept_->time, kept_->state, kept_->radius, kept_->speed);
    }
    return KeepCrossings(end);
}

template <class Dynamics>
double StudyRunOf<Dynamics>::G(const EventRow& row, double time, const StateVector& state) const {
    return G(row, time, state, study_run::RadiusOf<Dynamics>(state));
}

template <class Dynamics>
double StudyRunOf<Dynamics>::G(const EventRow& row, double time, const StateVector& state, double radius) const {
    if (row.kind != EventKind::Other) return BuiltInG(row, state, radius);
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
    kept_.reset();
    stepper_ = Stepper(System{given_, this}, Dop853Tolerances{tolerances_.rtol, tolerances_.atol});
    outInterval_ = Checked(std::pow(2.0, discret_));
    nextOut_ = outInterval_;
    fuelBound_ = Checked(fp_.Mass0 * 0.1);
    table_ = BuiltInEvents(fp_, fuelBound_, surfaceRadius_);
    if constexpr (requires { given_.AddEvents(table_); }) given_.AddEvents(table_);
    pointRowCount_ = 0;
    partialPoints_ = !everyPoint_;
    for (std::size_t i = 0; i < table_.count; ++i) {
        const EventRow& row = table_.rows[i];
        if (row.repeats || row.action != EventAction::Note) continue;
        pointRows_[pointRowCount_++] = i;
        if (row.kind == EventKind::Other) partialPoints_ = false;
    }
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
    StateVector atA = stepper_.Y0();
    for (int p = 1; p <= parts && !acting; ++p) {
        double b = p == parts ? t1 : t0 + (t1 - t0) * p / parts;
        StateVector at = p == parts ? stepper_.Y1() : stepper_.Dense(b);
        if constexpr (requires(const EventRow& row) { Dyn().SignKept(row, t0, at); }) {
            // A passage between two tests in light: the part shrinks to where a row turned.
            if (const std::optional<Graze> turn = Grazed(a, atA, b, at)) {
                for (std::size_t i = 0; i < table_.count; ++i)
                    if (table_.rows[i].repeats) gBgn_[i] = G(table_.rows[i], turn->a, turn->atA);
                a = turn->a, b = turn->b, at = turn->atB;
            }
        }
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
        atA = at;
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
double StudyRunOf<Dynamics>::SignKept(const EventRow& row, double time, const StateVector& state) const {
    if constexpr (requires { Dyn().SignKept(row, time, state); }) return Dyn().SignKept(row, time, state);
    return std::numeric_limits<double>::infinity();
}

template <class Dynamics>
std::optional<typename StudyRunOf<Dynamics>::Graze> StudyRunOf<Dynamics>::Grazed(double a, const StateVector& atA,
                                                                                  double b, const StateVector& atB) {
    // Halves, the earlier first, until every half is shown clear (its ends' g of one sign and
    // kept so long from either end that they meet) or a row turns between its ends. A passage
    // shorter than a millionth of the part may go unseen.
    const double finest = study_run::GrazeResolution * (b - a);
    std::array<Graze, 64> stack{};
    std::size_t depth = 0;
    stack[depth++] = {a, b, atA, atB};
    bool top = true;
    int splits = 0;
    while (depth > 0) {
        const Graze part = stack[--depth];
        bool clear = true;
        for (std::size_t i = 0; i < table_.count; ++i) {
            const EventRow& row = table_.rows[i];
            if (!row.repeats) continue;
            const double gA = G(row, part.a, part.atA), gB = G(row, part.b, part.atB);
            if (study_run::Changed(row, gA, gB)) {
                if (top) return std::nullopt;  // the part itself shows the turn
                return part;
            }
            const double kept = SignKept(row, part.a, part.atA) + SignKept(row, part.b, part.atB);
            clear = clear && kept >= part.b - part.a;
        }
        top = false;
        if (clear || part.b - part.a <= finest || ++splits > study_run::GrazeSplits || depth + 2 > stack.size())
            continue;
        const double m = part.a + (part.b - part.a) / 2;
        const StateVector atM = stepper_.Dense(m);
        stack[depth++] = {m, part.b, atM, part.atB};
        stack[depth++] = {part.a, m, part.atA, atM};
    }
    return std::nullopt;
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

// Without an observer of every point (everyPoint_ false) a point is made only as far as its
// tests read it, and nothing about the flight changes. A point decides by its mass, position
// and velocity: the rows' g (the built-in rows' by the radius and the mass; a row of the
// dynamics makes the points whole), the end tests (fuel, radius, time) and the Checked radius
// and speed, whose failure is the run's. The interpolant makes each component by its own
// arithmetic, so a component made is the same bits whatever else is. Inside a step the
// position is made always; the mass unless the interpolant holds it at the step's start (no
// mass flow), where its value is that; the velocity unless the step's bound on it (PointParts)
// keeps the speed's square finite, where the Checked speed cannot fail. The points that can
// reach the observer are made whole: the one an end test stops at and the step's last, which
// is the latest point whenever the run leaves by a step's evaluation (a fault, a stop); one
// whose Checked radius or speed fails first makes the point before it whole, the step being
// still there. The interpolant itself (three evaluations a step) is made as before, at the
// step's first point inside it: an end test reads it at every point, and a radius may pass
// the target radius between a step's ends and be back below it at the step's end, so that
// nothing known from the step's ends decides a point. Hence the same evaluations, polls and
// counts, and the same ends, times, crossings and last point.
template <class Dynamics>
std::optional<RunEnd> StudyRunOf<Dynamics>::OutputPoints(double until, bool before) {
    unsigned parts = 0;  // the components a point inside the step needs, once known
    while (before ? nextOut_ < until : nextOut_ <= until) {
        const double t = nextOut_;
        nextOut_ = t + outInterval_;
        const bool last = before ? !(nextOut_ < until) : !(nextOut_ <= until);
        const bool whole = !partialPoints_ || last || t == stepper_.T0() || t == stepper_.T1();
        if (!whole && !parts) parts = PointParts();
        StateVector s = whole ? stepper_.Dense(t) : stepper_.DenseOf(t, parts);
        const double r = study_run::RadiusOf<Dynamics>(s);
        // A one-time row the step's end is not past may be past at a point inside the step (a
        // radius that peaks there): the window's run, whose points end its steps, notes it there.
        for (std::size_t k = 0; k < pointRowCount_; ++k) {
            const std::size_t i = pointRows_[k];
            const EventRow& row = table_.rows[i];
            if (noted_[i]) continue;
            if (const double g = G(row, t, s, r); g > 0) {
                // Whole: the crossing may be the point itself.
                Crossing c = Locate(row, stepper_.T0(), G(row, stepper_.T0(), stepper_.Y0()), t, g,
                                    whole ? s : stepper_.Dense(t));
                c.sample = SampleOf(Dyn(), c.time, c.state);
                book_.Found(i, c);
                noted_[i] = true;
            }
        }
        if (everyPoint_) book_.Tell(table_, 1, t, false, observer_);
        ++counts_.points;
        // Interpolated, with the switches of the step it lies in.
        if constexpr (HasSamples<Dynamics>())
            if (everyPoint_) observer_.Sample(PointSampleAt(t, s));
        const bool speedRead = whole || (parts >> VelX & 1);
        const double v = speedRead ? SpeedOf<ComponentsOf<Dynamics>()>(s) : 0;
        if (!(std::isfinite(r) && std::isfinite(v)) && kept_ && !kept_->whole) {
            const StateVector prior = stepper_.Dense(kept_->time);
            KeepPoint(kept_->time, &prior);
        }
        const double radius = Checked(r);
        const double speed = Checked(v);
        if (everyPoint_) observer_.OutputPoint(t, s, radius, speed);
        book_.toldTime = endTime_ = t;
        // The window's end tests in its order: fuel, radius, time.
        std::optional<RunEnd> end;
        if (fuelBound_ > s[Mass])
            end = RunEnd::OutOfFuel;
        else if (radius > fp_.RadiusEnd)
            end = RunEnd::TargetRadius;
        else if (!(study_run::TimeLimit - t > 0))
            end = RunEnd::TimeLimit;
        if (!everyPoint_) {
            if (end && !whole) s = stepper_.Dense(t);
            KeepPoint(t, whole || end ? &s : nullptr);
        }
        if (end) return end;
    }
    return std::nullopt;
}

template <class Dynamics>
unsigned StudyRunOf<Dynamics>::PointParts() {
    constexpr bool spatial = ComponentsOf<Dynamics>() > PlanarCompCount;
    unsigned parts = 1u << PosX | 1u << PosY | (spatial ? 1u << PosZ : 0);
    if (!stepper_.DenseConstant(Mass)) parts |= 1u << Mass;
    // |v| < 1e150 m/s in each direction: v^2 below 4e300, however the interpolant rounds.
    bool bounded = stepper_.DenseBound(VelX) < 1e150 && stepper_.DenseBound(VelY) < 1e150;
    if constexpr (spatial) bounded = bounded && stepper_.DenseBound(VelZ) < 1e150;
    if (!bounded) parts |= 1u << VelX | 1u << VelY | (spatial ? 1u << VelZ : 0);
    return parts;
}

template <class Dynamics>
void StudyRunOf<Dynamics>::KeepPoint(double t, const StateVector* whole) {
    if (!kept_) kept_.emplace();
    kept_->time = t;
    kept_->whole = whole != nullptr;
    if (!whole) return;  // a point inside the step, made whole if it turns out the last
    const StateVector& s = *whole;
    kept_->state = s;
    // As the point had them: it passed their Checked.
    kept_->radius = study_run::RadiusOf<Dynamics>(s);
    kept_->speed = SpeedOf<ComponentsOf<Dynamics>()>(s);
    kept_->sample = PointSampleAt(t, s);
}

// A point's thrust state is the observer's, not the flight's: where its evaluation at the
// interpolated state fails (a mass of exactly 0 there, which the step's own stages missed) it
// is left unknown rather than ending the flight, which a flight whose points nobody keeps
// could not tell.
template <class Dynamics>
PointSample StudyRunOf<Dynamics>::PointSampleAt(double t, const StateVector& s) const {
    try {
        return SampleOf(Dyn(), t, s);
    } catch (const RunFault&) {
        constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
        PointSample sample{unknown, unknown, unknown, unknown};
        if constexpr (requires { Dyn().Shadowed(); }) sample.shadowed = Dyn().Shadowed();
        if constexpr (requires { Dyn().Coasting(); }) sample.coasting = Dyn().Coasting();
        return sample;
    }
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
