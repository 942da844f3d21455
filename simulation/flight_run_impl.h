// SPDX-License-Identifier: GPL-3.0-or-later
// The run's members, for flight_run.cpp and for a test that flies a dynamics of its own.
//
// Bit for bit, the run follows an independent implementation of the same model: keep the
// order of operations of every formula as it stands. The error estimate leaves out the
// textbook's 1/30 on purpose; the tolerance is compared with it as it is.
#pragma once

#include "flight_run.h"
#include "illinois.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace sim {

namespace run_detail {

constexpr double DaySeconds = 3600 * 24;
constexpr double TimeLimitDays = 365.26;
constexpr double FirstStep = 0.03125;  // s

inline double Sgn(double value) { return value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0); }

// A crossing is found to this fraction of its step, far below the tolerance's effect.
constexpr double CrossingResolution = 1e-10;
constexpr int CrossingIterations = 60;
constexpr int MaxLandingAttempts = 1000;
// How fine a part is halved, of its length, looking for a grazing passage; and how often at most.
constexpr double GrazeResolution = 1e-6;
constexpr int GrazeSplits = 4096;

// Whether g went from `before` to `after` in the row's direction.
inline bool Changed(const EventRow& row, double before, double after) {
    const bool rose = before <= 0 && after > 0, fell = before >= 0 && after < 0;
    return row.direction > 0 ? rose : row.direction < 0 ? fell : rose || fell;
}

}  // namespace run_detail

using namespace run_detail;

template <class Dynamics>
RunEnd FlightRunOf<Dynamics>::MainCalculation() {
    return KeepCrossings(Fly());
}

template <class Dynamics>
RunEnd FlightRunOf<Dynamics>::Fly() {
    try {
        SetUp();
        if (surfaceRadius_ > 0 && events_.minRadius < surfaceRadius_) return RunEnd::Surface;
        // A dynamics' End row already passed at the start (a target orbit) ends the flight there.
        for (std::size_t i = 0; i < table_.count; ++i)
            if (table_.rows[i].kind == EventKind::Other && table_.rows[i].action == EventAction::End && book_.found[i])
                return table_.rows[i].end;
        for (;;) {
            SegBgnTime = TimeNow;
            for (;;) {
                if (StepSize < 0) ++counts_.backward;
                MersonStep();
                if (NoteStep()) return endedBy_;
                StepSize = Checked(std::fabs(StepSize) * Direction);
                TimeLeft = Checked((SegBgnTime + OutInterval) - TimeNow);
                if (TimeLeft == 0) break;
                // A forward step is never shortened: it passes the output time and the
                // next step goes back by exactly the overshoot.
                if (Sgn(TimeLeft) != Direction) StepSize = TimeLeft;
            }
            OutputPoint();
            if (const auto end = EndTest()) return *end;
        }
    } catch (const RunAbandoned&) {
        return RunEnd::Stopped;
    } catch (const RunFault&) {
        // A mass run out between output points is out of fuel, whatever the arithmetic
        // of the nearly empty craft did next. The mass falls with time, so one below the
        // bound at the failed evaluation was below it since the fuel crossing.
        for (std::size_t i = 0; i < table_.count; ++i) {
            const EventRow& row = table_.rows[i];
            // The mass never rises, though it may pause (an opt-in shadow): the same holds.
            if (row.kind != EventKind::Fuel || !(fp_.MassFlow > 0) || !(FuelBound > StateNow[Mass])) continue;
            if (!noted_[i]) Find(i, ThisStep(), 0);
            fuelAfterFault_ = true;
            return RunEnd::OutOfFuel;
        }
        return RunEnd::Fault;
    }
}

template <class Dynamics>
double FlightRunOf<Dynamics>::G(const EventRow& row, double time, const StateVector& state, double radius) const {
    if (row.kind != EventKind::Other) return BuiltInG(row, state, radius);
    if constexpr (requires { dyn_.G(row, time, state); }) return dyn_.G(row, time, state);
    return 0;
}

template <class Dynamics>
bool FlightRunOf<Dynamics>::NoteStep() {
    // Equations without rows of their own (the window's) have no switch: the rows at the step's end.
    if constexpr (!requires(const Dynamics& d, EventTable& t) { d.AddEvents(t); })
        return NoteRows(TimeNow, StateNow, [this] { return ThisStep(); });
    // A switch inside the step comes first: the step as flown ends on it, and the other rows
    // are tested there, not over a part flown past it with the old equations.
    std::optional<Crossing> upTo;
    const std::optional<Switch> first = repeatingCount_ ? FirstSwitch(upTo) : std::nullopt;
    const Crossing* at = first && !(upTo && Direction * (first->at.time - upTo->time) > 0) ? &first->at
                         : upTo                                                            ? &*upTo
                                                                                           : nullptr;
    const double time = at ? at->time : TimeNow;
    const StateVector& state = at ? at->state : StateNow;
    // The step as flown, where a row passed in it is searched.
    if (NoteRows(time, state, [&] {
            StepStart from = ThisStep();
            if (at) from.step = time - from.time;
            return from;
        }))
        return true;
    // Past the output time the step overshot: the step back to it comes first, and gBgn_
    // stays, the part of the step before the switch having no crossing.
    if (!first || at != &first->at || Direction * (time - (SegBgnTime + OutInterval)) > 0) return false;
    const EventRow& row = table_.rows[first->row];
    ++events_.restarts;
    TimeNow = time;
    StateNow = state;
    if constexpr (requires { dyn_.OnEvent(row, time, state); }) dyn_.OnEvent(row, time, state);
    const double r = RadiusOf<Comps>(state);
    for (std::size_t k = 0; k < repeatingCount_; ++k) {
        const std::size_t i = repeating_[k];
        gBgn_[i] = G(table_.rows[i], time, state, r);
    }
    // Past the event, even where g is exactly 0 at the landing.
    if (!Changed(row, first->before, gBgn_[first->row])) gBgn_[first->row] = first->after;
    return false;
}

template <class Dynamics>
template <class Flown>
bool FlightRunOf<Dynamics>::NoteRows(double time, const StateVector& state, const Flown& flown) {
    const double r = RadiusOf<Comps>(state);
    // An End row passed: the flight ends inside this step, at its crossing.
    for (std::size_t k = 0; k < endCount_; ++k) {
        const std::size_t i = endRows_[k];
        if (const double g = G(table_.rows[i], time, state, r); g > 0) {
            Find(i, flown(), g);
            endedBy_ = table_.rows[i].end;
            return true;
        }
    }
    events_.minRadius = std::min(events_.minRadius, r);
    // The one-time rows not found yet; a found one leaves the list.
    for (std::size_t k = 0; k < pendingCount_;) {
        const std::size_t i = pending_[k];
        if (const double g = G(table_.rows[i], time, state, r); g > 0) {
            Find(i, flown(), g);
            pending_[k] = pending_[--pendingCount_];
        } else {
            ++k;
        }
    }
    return false;
}

template <class Dynamics>
std::optional<typename FlightRunOf<Dynamics>::Switch> FlightRunOf<Dynamics>::FirstSwitch(
    std::optional<Crossing>& upTo) {
    // A step back to an output time goes over a part of the step before it, which was
    // tested up to its first switch: its end is enough.
    const double check = Sgn(StepTaken) == Direction ? check_.Of(dyn_, table_, StepBgnTime, StateBgn)
                                                     : std::numeric_limits<double>::infinity();
    // A step far past the output time, which the run steps back from, is tested up to that
    // time only, the time itself its last sub-point, and then at its end.
    const double outOffset = (SegBgnTime + OutInterval) - StepBgnTime;
    const bool far = std::fabs(StepTaken) > check && Direction * (StepTaken - outOffset) > check;
    const double span = far ? outOffset : StepTaken;
    const int parts = CheckParts(span, check) + (far ? 1 : 0);
    if (parts == 1) {
        // Nearly every step: tested at its end, and nothing turned.
        std::array<double, EventTable::Capacity> now{};
        bool turned = false;
        const double r = RadiusOf<Comps>(StateNow);
        for (std::size_t k = 0; k < repeatingCount_; ++k) {
            const std::size_t i = repeating_[k];
            const EventRow& row = table_.rows[i];
            now[i] = G(row, TimeNow, StateNow, r);
            turned = turned || (row.action == EventAction::Restart && Changed(row, gBgn_[i], now[i]));
        }
        // A step back runs over a part tested on the way out.
        if (!turned && (Sgn(StepTaken) != Direction || Covered(StepTaken, StepBgnTime, StateBgn, TimeNow, StateNow))) {
            for (std::size_t k = 0; k < repeatingCount_; ++k) gBgn_[repeating_[k]] = now[repeating_[k]];
            return std::nullopt;
        }
    }
    return ScanSwitches(ThisStep(), parts, far, span, upTo);
}

template <class Dynamics>
constexpr bool FlightRunOf<Dynamics>::HasSignKept() {
    return requires(const Dynamics& d, const EventRow& row, const StateVector& s) { d.SignKept(row, 0.0, s); };
}

template <class Dynamics>
bool FlightRunOf<Dynamics>::Covered(double length, double timeA, const StateVector& atA, double timeB,
                                    const StateVector& atB) const {
    if constexpr (HasSignKept()) {
        for (std::size_t k = 0; k < repeatingCount_; ++k) {
            const EventRow& row = table_.rows[repeating_[k]];
            if (row.action != EventAction::Restart) continue;
            if (dyn_.SignKept(row, timeA, atA) + dyn_.SignKept(row, timeB, atB) < std::fabs(length)) return false;
        }
    }
    return true;
}

template <class Dynamics>
std::optional<typename FlightRunOf<Dynamics>::Graze> FlightRunOf<Dynamics>::Grazed(
    const StepStart& from, const Graze& whole, const std::array<double, EventTable::Capacity>& gWholeA) {
    // Halves, the earlier first, until every half is covered or a row turns between its ends;
    // each half's middle stepped to from the step's start. A passage shorter than a millionth
    // of the part may go unseen.
    const double finest = GrazeResolution * std::fabs(whole.b - whole.a);
    std::array<Graze, 64> stack{};
    std::size_t depth = 0;
    stack[depth++] = whole;
    int splits = 0;
    while (depth > 0) {
        const Graze part = stack[--depth];
        // The part's own start keeps the scan's g there: past a switch just met, even at g = 0.
        const double rA = RadiusOf<Comps>(part.atA.state), rB = RadiusOf<Comps>(part.atB.state);
        for (std::size_t k = 0; k < repeatingCount_ && splits > 0; ++k) {  // the whole's ends showed none
            const std::size_t i = repeating_[k];
            const EventRow& row = table_.rows[i];
            const double gA = part.a == whole.a ? gWholeA[i] : G(row, part.atA.time, part.atA.state, rA);
            if (row.action == EventAction::Restart && Changed(row, gA, G(row, part.atB.time, part.atB.state, rB)))
                return part;
        }
        if (Covered(part.b - part.a, part.atA.time, part.atA.state, part.atB.time, part.atB.state) ||
            std::fabs(part.b - part.a) <= finest || ++splits > GrazeSplits || depth + 2 > stack.size())
            continue;
        const double m = part.a + (part.b - part.a) / 2;
        const Crossing atM = LandAt(from, m);
        stack[depth++] = {m, part.b, atM, part.atB};
        stack[depth++] = {part.a, m, part.atA, atM};
    }
    return std::nullopt;
}

template <class Dynamics>
std::optional<typename FlightRunOf<Dynamics>::Switch> FlightRunOf<Dynamics>::ScanSwitches(
    const StepStart& from, int parts, bool far, double span, std::optional<Crossing>& upTo) {
    // The sub-points and the crossings are stepped to on a copy; what they cost is the run's.
    FlightRunOf copy(*this);
    copy.refining_ = true;
    copy.counts_.evaluations = 0;
    const int even = parts - (far ? 1 : 0);  // the parts of span
    std::array<double, EventTable::Capacity> before = gBgn_, now{};
    std::optional<Switch> first;
    double a = 0;
    Crossing there{from.time, from.state};  // at a
    // A step back, and the far step's part past the output time, are flown again forward.
    const bool grazes = HasSignKept() && Sgn(from.step) == Direction;
    for (int p = 1; p <= parts && !first; ++p) {
        const bool last = p == parts;
        double b = last ? from.step : p == even ? span : span * p / even;
        const Crossing here = last ? Crossing{TimeNow, StateNow} : copy.LandAt(from, b);
        if (far && p == even) upTo = here;
        const double r = RadiusOf<Comps>(here.state);
        bool turned = false;
        for (std::size_t k = 0; k < repeatingCount_; ++k) {
            const std::size_t i = repeating_[k];
            const EventRow& row = table_.rows[i];
            now[i] = G(row, here.time, here.state, r);
            turned = turned || (row.action == EventAction::Restart && Changed(row, before[i], now[i]));
        }
        if (grazes && !turned && !(far && last) && !Covered(b - a, there.time, there.state, here.time, here.state)) {
            if (const std::optional<Graze> turn = copy.Grazed(from, {a, b, there, here}, before)) {
                // The part shrinks to the half where a row turned.
                const double rA = RadiusOf<Comps>(turn->atA.state), rB = RadiusOf<Comps>(turn->atB.state);
                for (std::size_t k = 0; k < repeatingCount_; ++k) {
                    const std::size_t i = repeating_[k];
                    if (turn->a != a) before[i] = G(table_.rows[i], turn->atA.time, turn->atA.state, rA);
                    now[i] = G(table_.rows[i], turn->atB.time, turn->atB.state, rB);
                }
                a = turn->a, b = turn->b;
            }
        }
        for (std::size_t k = 0; k < repeatingCount_; ++k) {
            const std::size_t i = repeating_[k];
            const EventRow& row = table_.rows[i];
            if (row.action != EventAction::Restart || !Changed(row, before[i], now[i])) continue;
            const Crossing at = copy.Search(row, from, a, before[i], b, now[i]);
            if (!first || Direction * (at.time - first->at.time) < 0) first = Switch{i, at, before[i], now[i]};
        }
        before = now;
        a = b;
        there = here;
    }
    counts_.evaluations += copy.counts_.evaluations;
    if (!first)
        for (std::size_t k = 0; k < repeatingCount_; ++k) gBgn_[repeating_[k]] = now[repeating_[k]];
    return first;
}

template <class Dynamics>
typename FlightRunOf<Dynamics>::StepStart FlightRunOf<Dynamics>::ThisStep() const {
    return {StepBgnTime, StepTaken, DynBgn, StateBgn, DerivBgn};
}

template <class Dynamics>
void FlightRunOf<Dynamics>::Find(std::size_t i, const StepStart& from, double gEnd) {
    noted_[i] = true;
    FlightRunOf copy(*this);
    copy.refining_ = true;
    copy.counts_.evaluations = 0;
    // A crossing that cannot be stepped to again is left unknown.
    try {
        Crossing c = copy.Search(table_.rows[i], from, gEnd);
        c.sample = SampleOf(from.dyn, c.time, c.state);  // the step's switches
        book_.Found(i, c);
    } catch (const RunFault&) {}
    events_.evaluations += copy.counts_.evaluations;
}

template <class Dynamics>
RunEnd FlightRunOf<Dynamics>::KeepCrossings(RunEnd end) {
    book_.Keep(table_, end, TimeNow, Direction, events_);
    if ((end == RunEnd::TargetOrbit || end == RunEnd::LawEnd) && events_.orbit) TimeNow = events_.orbit->time;

    if (end == RunEnd::Surface && events_.surface) {
        TimeNow = events_.surface->time;
        events_.minRadius = std::min(events_.minRadius, RadiusOf<Comps>(events_.surface->state));
    }
    // Out of fuel after a run error: no output point told it.
    if (fuelAfterFault_ && events_.fuel) TimeNow = events_.fuel->time;
    book_.Tell(table_, Direction, Direction * std::numeric_limits<double>::infinity(), true, observer_);
    return end;
}

template <class Dynamics>
Crossing FlightRunOf<Dynamics>::LandAt(const StepStart& from, double offset) {
    StepBgnTime = from.time;
    StateBgn = from.state;
    DerivBgn = from.deriv;
    dyn_ = from.dyn;
    const double landing = from.time + offset;
    double step = offset;
    // Nearly always one attempt: the noted step itself was accepted whole.
    for (int attempts = 0;; ++attempts) {
        if (attempts > MaxLandingAttempts || (step == 0 && offset != 0)) throw RunFault{};
        StepSize = step;
        MersonAttempt();
        if (ErrMax > Tolerance) {
            step = step / 2;
            continue;
        }
        if (step == offset || TimeNow == landing) return {landing, StateNow};
        StepBgnTime = TimeNow;
        EvalDerivs();
        StateBgn = StateNow;
        DerivBgn = DerivNow;
        offset = landing - TimeNow;
        if (std::fabs(step) > std::fabs(offset)) step = offset;
    }
}

template <class Dynamics>
Crossing FlightRunOf<Dynamics>::Search(const EventRow& row, const StepStart& from, double gEnd) {
    // The mass falls linearly with time: the bound is reached at a known offset.
    if (row.kind == EventKind::Fuel && row.linearMass)
        return LandAt(from, (from.state[Mass] - FuelBound) / fp_.MassFlow * Direction);
    return Search(row, from, 0, G(row, from.time, from.state, RadiusOf<Comps>(from.state)), from.step, gEnd);
}

template <class Dynamics>
Crossing FlightRunOf<Dynamics>::Search(const EventRow& row, const StepStart& from, double a, double gA, double b,
                                       double gB) {
    // Positive once the event has happened; a regula falsi with the Illinois halving.
    const bool rising = !row.repeats || row.direction > 0 || (row.direction == 0 && gB > 0);
    auto past = [&](const Crossing& c) {
        const double g = G(row, c.time, c.state, RadiusOf<Comps>(c.state));
        return rising ? g : -g;
    };
    const double fa = rising ? gA : -gA, fb = rising ? gB : -gB;
    if (!(fa <= 0)) return a == 0 ? Crossing{from.time, from.state} : LandAt(from, a);  // already past at a
    std::optional<Crossing> found;
    // Finer than the step's start time can tell apart is no finer.
    const double resolution = std::max(CrossingResolution * std::fabs(from.step),
                                       4 * std::numeric_limits<double>::epsilon() * std::fabs(from.time));
    IllinoisBracket bracket{a, fa, b, fb};
    for (int i = 0; i < CrossingIterations && std::fabs(bracket.b - bracket.a) > resolution; ++i) {
        const double s = bracket.Next();
        const Crossing at = LandAt(from, s);
        const double fs = past(at);
        // On the bound, to the last bit. A repeating row lands strictly past it instead: at
        // g = 0 the next step would see the same change again.
        if (fs == 0 && !row.repeats) return at;
        if (fs > 0) found = at;
        bracket.Take(s, fs);
    }
    return found ? *found : LandAt(from, bracket.b);
}

template <class Dynamics>
std::optional<RunEnd> FlightRunOf<Dynamics>::EndTest() const {
    if (FuelBound > StateNow[Mass]) return RunEnd::OutOfFuel;
    if (dyn_.Radius > fp_.RadiusEnd) return RunEnd::TargetRadius;
    if (Sgn(Checked(TimeLimit - TimeNow)) != Direction) return RunEnd::TimeLimit;
    return std::nullopt;
}

template <class Dynamics>
void FlightRunOf<Dynamics>::SetUp() {
    events_ = RunEvents{};
    book_ = {};
    book_.samples = HasSamples<Dynamics>();
    noted_ = {};
    gBgn_ = {};
    check_ = {};
    fuelAfterFault_ = false;
    StateNow = StateBgn = DerivNow = DerivBgn = IncA = IncB = OutValues = StateVector{};
    TimeNow = 0;
    TimeLimit = DaySeconds * TimeLimitDays;  // 31558464 s
    OutInterval = Checked(std::pow(2.0, discret_));
    Tolerance = Checked(std::pow(10.0, -fp_.Accuracy));
    StepSize = FirstStep;
    StateNow = StartState(fp_);
    Direction = Sgn(OutInterval);
    if (given_) dyn_ = *given_;
    else if constexpr (std::is_constructible_v<Dynamics, const FlightParams&>) dyn_ = Dynamics(fp_);

    FuelBound = Checked(fp_.Mass0 * 0.1);
    table_ = BuiltInEvents(fp_, FuelBound, surfaceRadius_);
    if constexpr (requires { dyn_.AddEvents(table_); }) dyn_.AddEvents(table_);
    events_.minRadius = RadiusOf<Comps>(StateNow);
    endCount_ = pendingCount_ = repeatingCount_ = 0;
    for (std::size_t i = 0; i < table_.count; ++i) {
        const EventRow& row = table_.rows[i];
        const double g = G(row, 0, StateNow, events_.minRadius);
        gBgn_[i] = g;
        if (row.repeats) {
            repeating_[repeatingCount_++] = i;
        } else if (!row.repeats && g > 0 && row.kind != EventKind::Fuel) {
            // Beyond a one-time row at the start: the crossing is the start.
            book_.Found(i, Crossing{0, StateNow, SampleOf(dyn_, 0, StateNow)});
            noted_[i] = true;
        } else if (row.action == EventAction::End) {
            endRows_[endCount_++] = i;
        } else {
            pending_[pendingCount_++] = i;
        }
    }
}

template <class Dynamics>
void FlightRunOf<Dynamics>::MersonStep() {
    StepBgnTime = TimeNow;
    EvalDerivs();  // f1, kept for every attempt
    DynBgn = dyn_;
    for (int k = 1; k <= Comps; ++k) {
        StateBgn[k] = StateNow[k];
        DerivBgn[k] = DerivNow[k];
    }
    for (;;) {
        MersonAttempt();
        if (ErrMax > Tolerance) {
            StepSize = Checked(StepSize / 2);
            ++counts_.rejected;
            continue;
        }
        StepTaken = StepSize;
        if (32 * ErrMax < Tolerance) StepSize = Checked(2 * StepSize);
        ++counts_.steps;
        return;
    }
}

template <class Dynamics>
void FlightRunOf<Dynamics>::MersonAttempt() {
    StepThird = Checked(StepSize / 3);
    StepFourThirds = Checked(4 * StepThird);

    // Stage 2 at t0 + h/3: y0 + k1/3.
    for (int k = 1; k <= Comps; ++k) {
        IncA[k] = Checked(StepThird * DerivBgn[k]);
        StateNow[k] = Checked(StateBgn[k] + IncA[k]);
    }
    TimeNow = Checked(StepBgnTime + StepThird);
    EvalDerivs();

    // Stage 3 at t0 + h/3: y0 + k1/6 + k2/6.
    for (int k = 1; k <= Comps; ++k) StateNow[k] = Checked((StepThird * DerivNow[k] + IncA[k]) / 2 + StateBgn[k]);
    EvalDerivs();

    // Stage 4 at t0 + h/2: y0 + k1/8 + 3 k3/8.
    for (int k = 1; k <= Comps; ++k) {
        IncB[k] = Checked(StepSize * DerivNow[k]);
        StateNow[k] = Checked((IncA[k] + IncB[k]) * 0.375 + StateBgn[k]);
    }
    TimeNow = Checked(StepSize / 2 + StepBgnTime);
    EvalDerivs();

    // Stage 5 at t0 + h: y0 + k1/2 - 3 k3/2 + 2 k4.
    for (int k = 1; k <= Comps; ++k) {
        IncA[k] = Checked(StepFourThirds * DerivNow[k] + IncA[k]);
        StateNow[k] = Checked((IncA[k] - IncB[k]) * 1.5 + StateBgn[k]);
    }
    ErrMax = 0;
    TimeNow = Checked(StepBgnTime + StepSize);
    EvalDerivs();

    // New state y0 + k1/6 + 2 k4/3 + k5/6; error (2 k1 - 9 k3 + 8 k4 - k5) / 3,
    // relative to the new value unless that is exactly zero.
    for (int k = 1; k <= Comps; ++k) {
        ErrEst = Checked(StepThird * DerivNow[k]);
        StateNow[k] = Checked((ErrEst + IncA[k]) / 2 + StateBgn[k]);
        ErrEst = Checked((2 * IncA[k] - 3 * IncB[k]) - ErrEst);
        if (StateNow[k] != 0) ErrEst = Checked(ErrEst / StateNow[k]);
        if (std::fabs(ErrEst) > ErrMax) ErrMax = std::fabs(ErrEst);
    }
}

template <class Dynamics>
void FlightRunOf<Dynamics>::EvalDerivs() {
    ++counts_.evaluations;
    dyn_.Eval(TimeNow, StateNow, DerivNow);
    if (!refining_ && observer_.Poll()) throw RunAbandoned{};
}

template <class Dynamics>
void FlightRunOf<Dynamics>::OutputPoint() {
    book_.Tell(table_, Direction, TimeNow, false, observer_);
    ++counts_.points;
    OutValues[2] = dyn_.Radius;
    OutValues[3] = Checked(SpeedOf<Comps>(StateNow));
    if constexpr (HasSamples<Dynamics>()) observer_.Sample(dyn_.Sample(TimeNow, StateNow));
    observer_.OutputPoint(TimeNow, StateNow, OutValues[2], OutValues[3]);
    book_.toldTime = TimeNow;
}

}  // namespace sim
