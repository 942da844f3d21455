// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer_dynamics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "checked.h"
#include "dynamics.h"
#include "orbit.h"

namespace sim {

namespace {

// Where the Q-law looks for its best point on the osculating orbit.
constexpr int EffectivitySamples = 72;
// The Q-law's thruster comes back on only this far above its threshold: the effectivity's
// rounding (its partials are differences) would otherwise switch it to and fro at the edge.
constexpr double CoastHysteresis = 1e-3;

// The effectivity reaches 1 only at the best point itself, and where that is one of the
// samples it only touches 1: both thresholds stay below, the switch-back at least half the
// hysteresis above the switch-off. A threshold above 1 - CoastHysteresis acts as that.
double CoastOffThreshold(double threshold) { return std::min(threshold, 1 - CoastHysteresis); }
double CoastOnThreshold(double threshold) { return std::min(threshold + CoastHysteresis, 1 - CoastHysteresis / 2); }

// The Gauss equations' planar coefficients at one point of an orbit, per unit
// acceleration: (da/df_r, da/df_t) and (de/df_r, de/df_t).
struct GaussRates {
    double ar, at, er, et;
};

GaussRates Gauss(double a, double e, double p, double h, double r, double sinNu, double cosNu) {
    const double twoA2h = 2 * a * a / h;
    return {twoA2h * e * sinNu, twoA2h * p / r, p * sinNu / h, ((p + r) * cosNu + r * e) / h};
}

// dQ/df at a point: the partials of Q through the Gauss coefficients.
void Descent(const GaussRates& g, double qa, double qe, double& dr, double& dt) {
    dr = qa * g.ar + qe * g.er;
    dt = qa * g.at + qe * g.et;
}

}  // namespace

double J2Factor(double r) {
    const double q = EarthRadius / r;
    return 1.5 * EarthJ2 * (q * q);
}

double CircularSpeed(double r, bool j2) {
    const double v2 = EarthMu / r;
    return std::sqrt(j2 ? v2 * (1 + J2Factor(r)) : v2);
}

double SunAngle(const Physics& physics, double time) {
    const double start = physics.sunAngle * (std::numbers::pi / 180);
    return physics.sunTurning ? start + SunRate * time : start;
}

double ShadowFunction(double x, double y, double sunAngle) {
    const double sx = std::cos(sunAngle), sy = std::sin(sunAngle);
    const double along = x * sx + y * sy;
    const double across = x * sy - y * sx;
    return EarthRadius - (along < 0 ? std::fabs(across) : std::hypot(x, y));
}

double QLawQ(double a, double e, double targetA, double targetE) { return QLawQ(a, e, targetA, targetE, a, e); }

double QLawQ(double a, double e, double targetA, double targetE, double rateA, double rateE) {
    if (!(a > 0) || !(e >= 0 && e < 1) || !(rateA > 0) || !(rateE >= 0 && rateE < 1))
        return std::numeric_limits<double>::infinity();
    const double p = rateA * (1 - rateE * rateE);
    const double h = std::sqrt(EarthMu * p);
    const double aRate = 2 * std::sqrt(rateA * rateA * rateA * (1 + rateE) / (EarthMu * (1 - rateE)));
    const double eRate = 2 * p / h;
    const double scaled = (a - targetA) / (3 * targetA);
    const double sa = std::sqrt(1 + (scaled * scaled) * (scaled * scaled));
    const double qa = (a - targetA) / aRate, qe = (e - targetE) / eRate;
    return sa * qa * qa + qe * qe;
}

QLawChoice QLawSteer(const StateVector& s, double targetA, double targetE, bool effectivity) {
    const double x = s[PosX], y = s[PosY], vx = s[VelX], vy = s[VelY];
    const double r = std::hypot(x, y);
    const double hz = x * vy - y * vx;
    const double h = std::fabs(hz);
    const double p = h * h / EarthMu;
    // e cos nu and e sin nu from the state, so that a near-circle keeps its digits.
    const double eCos = p / r - 1;
    const double eSin = h * ((x * vx + y * vy) / r) / EarthMu;
    const double e = std::hypot(eCos, eSin);
    const double a = p / (1 - e * e);
    QLawChoice choice;
    if (!(e < 1) || !(a > 0)) {
        // Open: brake, which is the way back to any closed target.
        const double v = std::hypot(vx, vy);
        choice.ur = -((x * vx + y * vy) / r) / v;
        choice.ut = -(h / r) / v;
        return choice;
    }

    // The partials of Q with its rates held at their values here.
    const double aRate = 2 * std::sqrt(a * a * a * (1 + e) / (EarthMu * (1 - e)));
    const double eRate = 2 * p / h;
    const double scaled = (a - targetA) / (3 * targetA);
    const double sa = std::sqrt(1 + (scaled * scaled) * (scaled * scaled));
    const double da = (a - targetA) / aRate;
    const double qa = sa * 2 * da / aRate + (2 * scaled * scaled * scaled / (3 * targetA * sa)) * da * da;
    const double qe = 2 * (e - targetE) / (eRate * eRate);

    const double sinNu = e > 0 ? eSin / e : 0, cosNu = e > 0 ? eCos / e : 1;
    double dr = 0, dt = 0;
    const GaussRates rates = Gauss(a, e, p, h, r, sinNu, cosNu);
    Descent(rates, qa, qe, dr, dt);
    const double size = std::hypot(dr, dt);
    if (!(size > 0)) {
        choice.valid = false;
        choice.effectivity = 0;
        choice.throttle = 0;
        return choice;
    }
    choice.ur = -dr / size;
    choice.ut = -dt / size;
    const double parts =
        std::fabs(qa) * std::hypot(rates.ar, rates.at) + std::fabs(qe) * std::hypot(rates.er, rates.et);
    choice.throttle = std::min(1.0, size / (QLawBalance * parts));
    if (effectivity) {
        static const auto samples = [] {
            std::array<std::array<double, 2>, EffectivitySamples> sc{};
            for (int k = 0; k < EffectivitySamples; ++k) {
                const double nu = 2 * std::numbers::pi * k / EffectivitySamples;
                sc[static_cast<std::size_t>(k)] = {std::sin(nu), std::cos(nu)};
            }
            return sc;
        }();
        double best = size;
        for (const auto& [sn, cn] : samples) {
            const double rk = p / (1 + e * cn);
            double kr = 0, kt = 0;
            Descent(Gauss(a, e, p, h, rk, sn, cn), qa, qe, kr, kt);
            best = std::max(best, std::hypot(kr, kt));
        }
        choice.effectivity = size / best;
    }
    return choice;
}

// An orbit that stays above the Earth's radius R and enters the strip |across| < R behind the
// Earth leaves it by the other edge: the line of the entry edge cuts the conic twice at most,
// and the arc on the Earth's side of it meets the ray across the Sun's line from the centre at
// r >= R, so it reaches across <= -R before it can come round to the Sun's side. A passage
// is thus 2R long across the shadow's axis, and across it the craft moves no faster than its
// speed relative to the shadow: below the speed of a fall to the smallest radius it can
// reach with its energy, v^2 + 2 mu (1/r_min - 1/r), plus the turning shadow's own speed
// omega r_max at the farthest radius (2a; twice the radius now on an open orbit, which
// leaves soon). r_min is half the osculating periapsis (the margin for the thrust's change
// of the orbit within one step, and J2's 1e-3 of the pull), but no less than R, below which
// an orbit through the Earth is not guarded. Half the shortest passage leaves room for the
// thrust's change of the energy between the tests.
double ShadowMaxCheck(const StateVector& s, bool sunTurning) {
    const double x = s[PosX], y = s[PosY], vx = s[VelX], vy = s[VelY];
    const double r = std::sqrt(x * x + y * y), v2 = vx * vx + vy * vy;
    const double energy = v2 / 2 - EarthMu / r;
    const double hz = x * vy - y * vx;
    const double e = std::sqrt(std::max(0.0, 1 + 2 * energy * hz * hz / (EarthMu * EarthMu)));
    const double rMin = std::max(EarthRadius, std::min(r, hz * hz / EarthMu / (1 + e)) / 2);
    const double fastest = std::sqrt(v2 + 2 * EarthMu * std::max(0.0, 1 / rMin - 1 / r));
    const double rMax = energy < 0 ? -EarthMu / energy : 2 * r;
    return EarthRadius / (fastest + (sunTurning ? SunRate * rMax : 0));
}

// The true anomaly turns fastest at the periapsis, at h / r_p^2 (on an open orbit: at the
// radius now, near enough for the short time left on it).
double CoastMaxCheck(const StateVector& s) {
    const double x = s[PosX], y = s[PosY], vx = s[VelX], vy = s[VelY];
    const double r = std::sqrt(x * x + y * y);
    const double h = std::fabs(x * vy - y * vx);
    const double energy = (vx * vx + vy * vy) / 2 - EarthMu / r;
    const double e = std::sqrt(std::max(0.0, 1 + 2 * energy * h * h / (EarthMu * EarthMu)));
    const double rp = e < 1 ? h * h / EarthMu / (1 + e) : r;
    const double check = std::numbers::pi / EffectivitySamples * rp * rp / h;
    return check > 0 ? check : std::numeric_limits<double>::infinity();
}

double TargetOrbitFunction(const Physics& physics, const StateVector& state) {
    const OrbitElements o = Osculating(state);
    const double off = std::max(std::fabs(o.semiMajorAxis - physics.targetA) / physics.targetATol,
                                std::fabs(o.eccentricity - physics.targetE) / physics.targetETol);
    // Far off (an open orbit) is only far off: a finite value keeps the search's arithmetic.
    return std::isfinite(off) ? 1 - std::min(off, 1e12) : -1e12;
}

TransferDynamics::TransferDynamics(const FlightParams& fp)
    : physics_(fp.physics),
      thrust_(fp.Thrust),
      massFlow_(fp.MassFlow),
      sinTetta_(Checked(std::sin(fp.Tetta))),
      cosTetta_(Checked(std::cos(fp.Tetta))) {
    const StateVector start = StartState(fp);
    EventRow row;
    row.tag = ShadowEntry;
    shadowed_ = physics_.shadow && G(row, 0, start) > 0;
    row.tag = CoastEntry;
    coasting_ = Coasts() && G(row, 0, start) > 0;
}

bool TransferDynamics::Coasts() const { return physics_.steering == Steering::QLaw && physics_.qlawEffectivity > 0; }

void TransferDynamics::AddEvents(EventTable& table) const {
    // The mass stops falling in shadow and on coasts, and falls slower where the Q-law
    // throttles: no closed-form fuel time.
    if (physics_.shadow || physics_.steering == Steering::QLaw)
        for (std::size_t i = 0; i < table.count; ++i)
            if (table.rows[i].kind == EventKind::Fuel) table.rows[i].linearMass = false;
    auto add = [&](Tag tag, EventAction action, int direction, RunEnd end) {
        EventRow row;
        row.action = action;
        row.repeats = action == EventAction::Restart;
        row.direction = direction;
        row.tag = tag;
        row.end = end;
        row.told = action != EventAction::Restart;
        table.Add(row);
    };
    if (physics_.shadow) {
        add(ShadowEntry, EventAction::Restart, 1, RunEnd::Fault);
        add(ShadowExit, EventAction::Restart, -1, RunEnd::Fault);
    }
    if (Coasts()) {
        add(CoastEntry, EventAction::Restart, 1, RunEnd::Fault);
        add(CoastExit, EventAction::Restart, -1, RunEnd::Fault);
    }
    if (physics_.HasTarget()) add(OrbitReached, EventAction::End, 1, RunEnd::TargetOrbit);
}

double TransferDynamics::G(const EventRow& row, double time, const StateVector& state) const {
    switch (row.tag) {
    case ShadowEntry:
    case ShadowExit: return ShadowFunction(state[PosX], state[PosY], SunAngle(physics_, time));
    case CoastEntry: return CoastOffThreshold(physics_.qlawEffectivity) - CoastEffectivity(state);
    case CoastExit: return CoastOnThreshold(physics_.qlawEffectivity) - CoastEffectivity(state);
    case OrbitReached: return TargetOrbitFunction(physics_, state);
    }
    return 0;
}

double TransferDynamics::CoastEffectivity(const StateVector& state) const {
    if (state != effectivityState_) {
        effectivityState_ = state;
        effectivity_ = QLawSteer(state, physics_.targetA, physics_.targetE, true).effectivity;
    }
    return effectivity_;
}

double TransferDynamics::MaxCheck(const EventRow& row, double /*time*/, const StateVector& state) const {
    switch (row.tag) {
    case ShadowEntry:
    case ShadowExit: return ShadowMaxCheck(state, physics_.sunTurning);
    case CoastEntry:
    case CoastExit: return CoastMaxCheck(state);
    }
    return std::numeric_limits<double>::infinity();
}

void TransferDynamics::OnEvent(const EventRow& row, double /*time*/, const StateVector& /*state*/) {
    switch (row.tag) {
    case ShadowEntry: shadowed_ = true; break;
    case ShadowExit: shadowed_ = false; break;
    case CoastEntry: coasting_ = true; break;
    case CoastExit: coasting_ = false; break;
    }
}

PointSample TransferDynamics::Sample(double time, const StateVector& state) const {
    TransferDynamics at(*this);
    StateVector deriv{};
    at.Eval(time, state, deriv);
    return {at.ux_, at.uy_, 0, at.throttle_, shadowed_, coasting_};
}

PointSample StartSample(const FlightParams& fp) {
    if (!fp.physics.ChangesDynamics()) return {};
    return TransferDynamics(fp).Sample(0, StartState(fp));
}

void TransferDynamics::Eval(double /*time*/, const StateVector& s, StateVector& d) {
    const double m = s[Mass];
    const double x = s[PosX];
    const double y = s[PosY];
    QLawChoice q;
    if (physics_.steering == Steering::QLaw) q = QLawSteer(s, physics_.targetA, physics_.targetE, false);
    throttle_ = ThrustOn() ? q.throttle : 0;
    // Without a throttle these are the window's thrust and mass flow to the bit.
    const double T = throttle_ > 0 ? thrust_ * throttle_ : 0;

    Radius = Checked(std::sqrt(x * x + y * y));
    double g = Checked((EarthMu / Radius) / Radius);
    if (physics_.j2) g = Checked(g * (1 + J2Factor(Radius)));
    d[Mass] = throttle_ > 0 ? -(massFlow_ * throttle_) : 0;
    d[PosX] = s[VelX];
    d[PosY] = s[VelY];
    d[ThrustTime] = throttle_;
    d[ShadowTime] = shadowed_ ? 1 : 0;

    if (physics_.steering == Steering::RadialAngle) {
        // The window's arithmetic, so that a flight with J2 or the shadow differs from the
        // window's by those terms alone.
        SetPolarAngle(x, y, polarAngle_);
        const double sP = std::sin(polarAngle_);
        const double cP = std::cos(polarAngle_);
        const double A = sinTetta_ * T - g * m;
        d[VelX] = Checked((A * cP + (cosTetta_ * T) * sP) / m);
        d[VelY] = Checked((A * sP - (cosTetta_ * T) * cP) / m);
        ux_ = sinTetta_ * cP + cosTetta_ * sP;
        uy_ = sinTetta_ * sP - cosTetta_ * cP;
        return;
    }

    switch (physics_.steering) {
    case Steering::Prograde:
    case Steering::Retrograde: {
        const double v = Checked(std::sqrt(s[VelX] * s[VelX] + s[VelY] * s[VelY]));
        const double sign = physics_.steering == Steering::Prograde ? 1 : -1;
        ux_ = sign * s[VelX] / v;
        uy_ = sign * s[VelY] / v;
        break;
    }
    case Steering::Inertial:
        ux_ = cosTetta_;
        uy_ = sinTetta_;
        break;
    case Steering::QLaw: {
        const double rx = x / Radius, ry = y / Radius;
        const double turn = x * s[VelY] - y * s[VelX] < 0 ? -1 : 1;  // t^ along the motion
        ux_ = q.ur * rx - q.ut * turn * ry;
        uy_ = q.ur * ry + q.ut * turn * rx;
        break;
    }
    case Steering::RadialAngle: break;
    }
    const double f = T / m;
    d[VelX] = Checked(f * ux_ - g * (x / Radius));
    d[VelY] = Checked(f * uy_ - g * (y / Radius));
}

double TransferDynamics::ThrustAngle() const {
    const double angle = std::atan2(uy_, ux_);
    return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

}  // namespace sim
