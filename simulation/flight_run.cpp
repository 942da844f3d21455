// SPDX-License-Identifier: GPL-3.0-or-later
// Bit for bit, the run follows an independent implementation of the same model: keep the
// order of operations of every formula as it stands. The error estimate leaves out the
// textbook's 1/30 on purpose; the tolerance is compared with it as it is.
#include "flight_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {

namespace {

constexpr double DaySeconds = 3600 * 24;
constexpr double TimeLimitDays = 365.26;
constexpr double FirstStep = 0.03125;  // s

// Every stored value of the run passes through here: invalid operations, divisions by
// zero and overflows all leave a non-finite value behind. Underflow does not.
inline double Checked(double value) {
    if (!std::isfinite(value)) [[unlikely]]
        throw RunFault{};
    return value;
}

inline double Sgn(double value) { return value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0); }

inline double RadiusOf(const StateVector& s) { return std::sqrt(s[PosX] * s[PosX] + s[PosY] * s[PosY]); }

// A crossing is found to this fraction of its step, far below the tolerance's effect.
constexpr double CrossingResolution = 1e-10;
constexpr int CrossingIterations = 60;
constexpr int MaxLandingAttempts = 1000;

}  // namespace

RunEnd FlightRun::MainCalculation() { return KeepCrossings(Fly()); }

RunEnd FlightRun::Fly() {
    try {
        SetUp();
        if (surfaceRadius_ > 0 && events_.minRadius < surfaceRadius_) return RunEnd::Surface;
        for (;;) {
            SegBgnTime = TimeNow;
            for (;;) {
                if (StepSize < 0) ++counts_.backward;
                MersonStep();
                if (NoteStep()) return RunEnd::Surface;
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
        if (fp_.MassFlow > 0 && FuelBound > StateNow[Mass]) {
            if (!noted_[Fuel]) Find(Fuel, [from = ThisStep()](FlightRun& r) { return r.FindFuel(from); });
            fuelAfterFault_ = true;
            return RunEnd::OutOfFuel;
        }
        return RunEnd::Fault;
    }
}

bool FlightRun::NoteStep() {
    const double r = RadiusOf(StateNow);
    if (surfaceRadius_ > 0 && r < surfaceRadius_) {
        // The flight ends inside this step: its smallest radius is the crossing's.
        Find(Surface,
             [from = ThisStep(), r](FlightRun& run) { return run.FindRadius(from, r, run.surfaceRadius_, false); });
        return true;
    }
    events_.minRadius = std::min(events_.minRadius, r);
    if (r > fp_.RadiusEnd && !noted_[Target])
        Find(Target,
             [from = ThisStep(), r](FlightRun& run) { return run.FindRadius(from, r, run.fp_.RadiusEnd, true); });
    if (FuelBound > StateNow[Mass] && !noted_[Fuel])
        Find(Fuel, [from = ThisStep()](FlightRun& run) { return run.FindFuel(from); });
    return false;
}

FlightRun::StepStart FlightRun::ThisStep() const {
    return {StepBgnTime, StepTaken, PolarBgn, StateBgn, DerivBgn};
}

template <class How>
void FlightRun::Find(Bound bound, How how) {
    noted_[bound] = true;
    FlightRun copy(*this);
    copy.refining_ = true;
    copy.counts_.evaluations = 0;
    // A crossing that cannot be stepped to again is left unknown.
    try {
        found_[bound] = how(copy);
    } catch (const RunFault&) {}
    events_.evaluations += copy.counts_.evaluations;
}

RunEnd FlightRun::KeepCrossings(RunEnd end) {
    const double endTime = TimeNow;
    auto passed = [&](Bound bound, RunEnd its) {
        const std::optional<Crossing>& c = found_[bound];
        return c && (end == its || (Direction > 0 ? c->time <= endTime : c->time >= endTime)) ? c : std::nullopt;
    };
    events_.target = passed(Target, RunEnd::TargetRadius);
    events_.fuel = passed(Fuel, RunEnd::OutOfFuel);
    events_.surface = found_[Surface];

    if (end == RunEnd::Surface && events_.surface) {
        TimeNow = events_.surface->time;
        events_.minRadius = std::min(events_.minRadius, RadiusOf(events_.surface->state));
    }
    // Out of fuel after a run error: no output point told it.
    if (fuelAfterFault_ && events_.fuel) TimeNow = events_.fuel->time;
    TellCrossings({events_.target, events_.fuel, events_.surface}, Direction * std::numeric_limits<double>::infinity());
    return end;
}

void FlightRun::TellCrossings(const std::array<std::optional<Crossing>, BoundCount>& crossings, double until) {
    for (;;) {
        int next = -1;
        for (int i = 0; i < BoundCount; ++i) {
            const std::optional<Crossing>& c = crossings[i];
            if (told_[i] || !c || Direction * (c->time - until) > 0) continue;
            if (next < 0 || Direction * (c->time - crossings[next]->time) < 0) next = i;
        }
        if (next < 0) return;
        told_[next] = true;
        const Crossing& c = *crossings[next];
        if (c.time == until || c.time == toldTime_) continue;
        observer_.CrossingPoint(c.time, c.state);
        toldTime_ = c.time;
    }
}

Crossing FlightRun::LandAt(const StepStart& from, double offset) {
    StepBgnTime = from.time;
    StateBgn = from.state;
    DerivBgn = from.deriv;
    PolarAngle = from.polarAngle;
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

Crossing FlightRun::FindRadius(const StepStart& from, double endRadius, double bound, bool outward) {
    // Positive once the bound is passed; a regula falsi with the Illinois halving.
    auto beyond = [&](double r) { return outward ? r - bound : bound - r; };
    double a = 0, fa = beyond(RadiusOf(from.state));
    double b = from.step, fb = beyond(endRadius);
    if (!(fa <= 0)) return {from.time, from.state};  // already past at the step's start
    std::optional<Crossing> found;
    // Finer than the step's start time can tell apart is no finer.
    const double resolution = std::max(CrossingResolution * std::fabs(from.step),
                                       4 * std::numeric_limits<double>::epsilon() * std::fabs(from.time));
    int side = 0;
    for (int i = 0; i < CrossingIterations && std::fabs(b - a) > resolution; ++i) {
        double s = b - fb * (b - a) / (fb - fa);
        if (!(std::min(a, b) < s && s < std::max(a, b))) s = a + (b - a) / 2;
        const Crossing at = LandAt(from, s);
        const double fs = beyond(RadiusOf(at.state));
        if (fs == 0) return at;  // on the bound, to the last bit of the radius
        if (fs > 0) {
            b = s, fb = fs, found = at;
            if (side > 0) fa /= 2;
            side = 1;
        } else {
            a = s, fa = fs;
            if (side < 0) fb /= 2;
            side = -1;
        }
    }
    return found ? *found : LandAt(from, b);
}

Crossing FlightRun::FindFuel(const StepStart& from) {
    // The mass falls linearly with time: the bound is reached at a known offset.
    return LandAt(from, (from.state[Mass] - FuelBound) / fp_.MassFlow * Direction);
}

std::optional<RunEnd> FlightRun::EndTest() const {
    if (FuelBound > StateNow[Mass]) return RunEnd::OutOfFuel;
    if (Radius > fp_.RadiusEnd) return RunEnd::TargetRadius;
    if (Sgn(Checked(TimeLimit - TimeNow)) != Direction) return RunEnd::TimeLimit;
    return std::nullopt;
}

void FlightRun::SetUp() {
    events_ = RunEvents{};
    found_ = {};
    noted_ = told_ = {};
    toldTime_ = 0;
    fuelAfterFault_ = false;
    StateNow = StateBgn = DerivNow = DerivBgn = IncA = IncB = OutValues = StateVector{};
    TimeNow = 0;
    TimeLimit = DaySeconds * TimeLimitDays;  // 31558464 s
    OutInterval = Checked(std::pow(2.0, discret_));
    Tolerance = Checked(std::pow(10.0, -fp_.Accuracy));
    StepSize = FirstStep;
    StateNow = StartState(fp_);
    Direction = Sgn(OutInterval);
    SinTetta = Checked(std::sin(fp_.Tetta));
    CosTetta = Checked(std::cos(fp_.Tetta));

    FuelBound = Checked(fp_.Mass0 * 0.1);
    events_.minRadius = RadiusOf(StateNow);
    // Beyond a bound at the start: the crossing is the start.
    auto atStart = [&](Bound bound) {
        found_[bound] = Crossing{0, StateNow};
        noted_[bound] = true;
    };
    if (events_.minRadius > fp_.RadiusEnd) atStart(Target);
    if (surfaceRadius_ > 0 && events_.minRadius < surfaceRadius_) atStart(Surface);
}

void FlightRun::MersonStep() {
    StepBgnTime = TimeNow;
    EvalDerivs();  // f1, kept for every attempt
    PolarBgn = PolarAngle;
    for (int k = 1; k <= CompCount; ++k) {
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

void FlightRun::MersonAttempt() {
    StepThird = Checked(StepSize / 3);
    StepFourThirds = Checked(4 * StepThird);

    // Stage 2 at t0 + h/3: y0 + k1/3.
    for (int k = 1; k <= CompCount; ++k) {
        IncA[k] = Checked(StepThird * DerivBgn[k]);
        StateNow[k] = Checked(StateBgn[k] + IncA[k]);
    }
    TimeNow = Checked(StepBgnTime + StepThird);
    EvalDerivs();

    // Stage 3 at t0 + h/3: y0 + k1/6 + k2/6.
    for (int k = 1; k <= CompCount; ++k)
        StateNow[k] = Checked((StepThird * DerivNow[k] + IncA[k]) / 2 + StateBgn[k]);
    EvalDerivs();

    // Stage 4 at t0 + h/2: y0 + k1/8 + 3 k3/8.
    for (int k = 1; k <= CompCount; ++k) {
        IncB[k] = Checked(StepSize * DerivNow[k]);
        StateNow[k] = Checked((IncA[k] + IncB[k]) * 0.375 + StateBgn[k]);
    }
    TimeNow = Checked(StepSize / 2 + StepBgnTime);
    EvalDerivs();

    // Stage 5 at t0 + h: y0 + k1/2 - 3 k3/2 + 2 k4.
    for (int k = 1; k <= CompCount; ++k) {
        IncA[k] = Checked(StepFourThirds * DerivNow[k] + IncA[k]);
        StateNow[k] = Checked((IncA[k] - IncB[k]) * 1.5 + StateBgn[k]);
    }
    ErrMax = 0;
    TimeNow = Checked(StepBgnTime + StepSize);
    EvalDerivs();

    // New state y0 + k1/6 + 2 k4/3 + k5/6; error (2 k1 - 9 k3 + 8 k4 - k5) / 3,
    // relative to the new value unless that is exactly zero.
    for (int k = 1; k <= CompCount; ++k) {
        ErrEst = Checked(StepThird * DerivNow[k]);
        StateNow[k] = Checked((ErrEst + IncA[k]) / 2 + StateBgn[k]);
        ErrEst = Checked((2 * IncA[k] - 3 * IncB[k]) - ErrEst);
        if (StateNow[k] != 0) ErrEst = Checked(ErrEst / StateNow[k]);
        if (std::fabs(ErrEst) > ErrMax) ErrMax = std::fabs(ErrEst);
    }
}

void FlightRun::EvalDerivs() {
    ++counts_.evaluations;
    const double m = StateNow[Mass];
    const double x = StateNow[PosX];
    const double y = StateNow[PosY];

    // x^2 by power 2 is exactly x * x.
    Radius = Checked(std::sqrt(x * x + y * y));
    GravAccel = Checked((EarthMu / Radius) / Radius);

    // On the negative x and y axes no case applies and the previous angle stays.
    if (x >= 0 && y >= 0)
        PolarAngle = std::atan(Checked(y / x));
    else if (x < 0 && y > 0)
        PolarAngle = Pi + std::atan(Checked(y / x));
    else if (x < 0 && y < 0)
        PolarAngle = Pi + std::atan(Checked(y / x));
    else if (x > 0 && y < 0)
        PolarAngle = TwoPi + std::atan(Checked(y / x));

    const double sP = std::sin(PolarAngle);
    const double cP = std::cos(PolarAngle);
    const double T = fp_.Thrust;
    const double g = GravAccel;
    const double A = SinTetta * T - g * m;
    DerivNow[Mass] = -fp_.MassFlow;
    DerivNow[VelX] = Checked((A * cP + (CosTetta * T) * sP) / m);
    DerivNow[VelY] = Checked((A * sP - (CosTetta * T) * cP) / m);
    DerivNow[PosX] = StateNow[VelX];
    DerivNow[PosY] = StateNow[VelY];

    if (!refining_ && observer_.Poll()) throw RunAbandoned{};
}

void FlightRun::OutputPoint() {
    TellCrossings(found_, TimeNow);
    ++counts_.points;
    OutValues[2] = Radius;
    OutValues[3] = Checked(std::sqrt(StateNow[VelX] * StateNow[VelX] + StateNow[VelY] * StateNow[VelY]));
    observer_.OutputPoint(TimeNow, StateNow, OutValues[2], OutValues[3]);
    toldTime_ = TimeNow;
}

}  // namespace sim
