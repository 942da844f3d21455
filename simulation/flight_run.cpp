// SPDX-License-Identifier: GPL-3.0-or-later
// Bit for bit, the run follows an independent implementation of the same model: keep the
// order of operations of every formula as it stands. The error estimate leaves out the
// textbook's 1/30 on purpose; the tolerance is compared with it as it is.
#include "flight_run.h"

#include <cmath>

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

}  // namespace

RunEnd FlightRun::MainCalculation() {
    try {
        SetUp();
        for (;;) {
            SegBgnTime = TimeNow;
            for (;;) {
                if (StepSize < 0) ++counts_.backward;
                MersonStep();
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
        return RunEnd::Fault;
    }
}

std::optional<RunEnd> FlightRun::EndTest() const {
    if (Checked(fp_.Mass0 * 0.1) > StateNow[Mass]) return RunEnd::OutOfFuel;
    if (Radius > fp_.RadiusEnd) return RunEnd::TargetRadius;
    if (Sgn(Checked(TimeLimit - TimeNow)) != Direction) return RunEnd::TimeLimit;
    return std::nullopt;
}

void FlightRun::SetUp() {
    StateNow = StateBgn = DerivNow = DerivBgn = IncA = IncB = OutValues = StateVector{};
    TimeNow = 0;
    TimeLimit = DaySeconds * TimeLimitDays;  // 31558464 s
    OutInterval = Checked(std::pow(2.0, discret_));
    Tolerance = Checked(std::pow(10.0, -fp_.Accuracy));
    StepSize = FirstStep;
    StateNow[Mass] = fp_.Mass0;
    StateNow[VelX] = fp_.VelX0;
    StateNow[VelY] = fp_.VelY0;
    StateNow[PosX] = fp_.RadiusBgn;
    StateNow[PosY] = fp_.PosY0;
    Direction = Sgn(OutInterval);
    SinTetta = Checked(std::sin(fp_.Tetta));
    CosTetta = Checked(std::cos(fp_.Tetta));
}

void FlightRun::MersonStep() {
    StepBgnTime = TimeNow;
    EvalDerivs();  // f1, kept for every attempt
    for (int k = 1; k <= CompCount; ++k) {
        StateBgn[k] = StateNow[k];
        DerivBgn[k] = DerivNow[k];
    }
    for (;;) {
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
        if (ErrMax > Tolerance) {
            StepSize = Checked(StepSize / 2);
            ++counts_.rejected;
            continue;
        }
        if (32 * ErrMax < Tolerance) StepSize = Checked(2 * StepSize);
        ++counts_.steps;
        return;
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

    if (observer_.Poll()) throw RunAbandoned{};
}

void FlightRun::OutputPoint() {
    ++counts_.points;
    OutValues[2] = Radius;
    OutValues[3] = Checked(std::sqrt(StateNow[VelX] * StateNow[VelX] + StateNow[VelY] * StateNow[VelY]));
    observer_.OutputPoint(TimeNow, StateNow, OutValues[2], OutValues[3]);
}

}  // namespace sim
