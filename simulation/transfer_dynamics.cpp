// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer_dynamics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "checked.h"
#include "dynamics.h"
#include "flight_run_impl.h"
#include "orbit.h"
#include "study_run_impl.h"

namespace sim {

namespace {

// Where the Q-law looks for its best point on the osculating orbit.
constexpr int EffectivitySamples = 72;

// The Gauss equations' planar coefficients at one point of an orbit, per unit
// acceleration: (da/df_r, da/df_t) and (de/df_r, de/df_t).
struct GaussRates {
    double ar, at, er, et;
};

GaussRates Gauss(double a, double e, double p, double h, double r, double sinNu, double cosNu) {
    const double twoA2h = 2 * a * a / h;
    return {twoA2h * e * sinNu, twoA2h * p / r, p * sinNu / h, ((p + r) * cosNu + r * e) / h};
}

double Length(double a, double b) { return std::sqrt(a * a + b * b); }

// dQ/df at a point: the partials of Q through the Gauss coefficients.
void Descent(const GaussRates& g, double qa, double qe, double& dr, double& dt) {
    dr = qa * g.ar + qe * g.er;
    dt = qa * g.at + qe * g.et;
}

}  // namespace

double CircularSpeed(double r, bool j2) {
    const double v2 = EarthMu / r;
    return std::sqrt(j2 ? v2 * (1 + J2Factor(r)) : v2);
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

// The lengths here are sqrt(a^2 + b^2), not std::hypot, which took a third of the law's
// instructions to guard squares that overflow or underflow; none do where the answer counts.
// A position under 1.5e-154 m underflows, but then the evaluation's mu/r^2 overflows: a run
// error either way. e's parts are 0 or above 1e-17 (eCos is p/r - 1). The descent's partials
// are 0 on the target and otherwise sums of products of a - a_T (0 or an ulp of a_T at
// least), e - e_T and the Gauss rates, far inside the range for any bound orbit (a is at most
// p / 2.2e-16); a speed above 1e154 m/s, the open orbit's square, has no flight behind it.
QLawChoice QLawSteer(const StateVector& s, double targetA, double targetE, bool effectivity) {
    return QLawSteer(s, QLawTarget{targetA, targetE}, effectivity);
}

namespace {

// The law of an orbit by r, r.v and |h|; the speed, wanted only on an open orbit, from `speed`.
template <class Speed>
QLawChoice QLawOf(double r, double rv, double h, Speed speed, const QLawTarget& target, bool effectivity,
                  const QLawPlane* plane);

}  // namespace

QLawChoice QLawSteer(const StateVector& s, const QLawTarget& target, bool effectivity, const QLawPlane* plane) {
    const double x = s[PosX], y = s[PosY], vx = s[VelX], vy = s[VelY];
    const double hz = x * vy - y * vx;
    return QLawOf(
        Length(x, y), x * vx + y * vy, std::fabs(hz), [&] { return Length(vx, vy); }, target, effectivity, plane);
}

QLawChoice QLawSteer(double r, double rv, double h, const Vec3& v, const QLawTarget& target, bool effectivity,
                     const QLawPlane* plane) {
    return QLawOf(
        r, rv, h, [&] { return Norm(v); }, target, effectivity, plane);
}

namespace {

template <class Speed>
QLawChoice QLawOf(double r, double rv, double h, Speed speed, const QLawTarget& target, bool effectivity,
                  const QLawPlane* plane) {
    const double targetA = target.a, targetE = target.e;
    const double p = h * h / EarthMu;
    // e cos nu and e sin nu from the state, so that a near-circle keeps its digits.
    const double eCos = p / r - 1;
    const double eSin = h * (rv / r) / EarthMu;
    const double e = Length(eCos, eSin);
    const double a = p / (1 - e * e);
    QLawChoice choice;
    if (!(e < 1) || !(a > 0)) {
        // Open: brake, which is the way back to any closed target.
        const double v = speed();
        choice.ur = -(rv / r) / v;
        choice.ut = -(h / r) / v;
        return choice;
    }

    // The partials of Q with its rates held at their values here.
    const double aRate = 2 * std::sqrt(a * a * a * (1 + e) / (EarthMu * (1 - e)));
    const double eRate = 2 * p / h;
    const double scaled = (a - targetA) / (3 * targetA);
    const double sa = std::sqrt(1 + (scaled * scaled) * (scaled * scaled));
    const double da = (a - targetA) / aRate;
    const double qa = target.wa * (sa * 2 * da / aRate + (2 * scaled * scaled * scaled / (3 * targetA * sa)) * da * da);
    const double qe = target.we * (2 * (e - targetE) / (eRate * eRate));

    const double sinNu = e > 0 ? eSin / e : 0, cosNu = e > 0 ? eCos / e : 1;
    // Out of the plane: w = u - nu, and i's partial with its rate held.
    double qi = 0, cosW = 1, sinW = 0;
    if (plane && target.i >= 0) {
        cosW = plane->cosU * cosNu + plane->sinU * sinNu;
        sinW = plane->sinU * cosNu - plane->cosU * sinNu;
        // 1 / idot_xx, p being h^2 / mu.
        const double perIRate = EarthMu * (std::sqrt(1 - e * e * sinW * sinW) - e * std::fabs(cosW)) / h;
        qi = target.wi * (2 * (plane->i - target.i) * (perIRate * perIRate));
    }
    double dr = 0, dt = 0;
    const GaussRates rates = Gauss(a, e, p, h, r, sinNu, cosNu);
    Descent(rates, qa, qe, dr, dt);
    const double rPerH = r / h;
    const double hRate = plane ? rPerH * plane->cosU : 0;  // di/df_h
    const double dh = qi * hRate;
    const double size = dh == 0 ? Length(dr, dt) : std::sqrt(dr * dr + dt * dt + dh * dh);
    if (!(size > 0)) {
        choice.valid = false;
        choice.effectivity = 0;
        choice.throttle = 0;
        return choice;
    }
    choice.ur = -dr / size;
    choice.ut = -dt / size;
    choice.uh = -dh / size;
    // i's pull by its rate at the antinode's best (|cos u| = 1): near the antinodes, where the
    // out-of-plane thrust turns over, the law throttles down through them.
    const double parts =
        std::fabs(qa) * Length(rates.ar, rates.at) + std::fabs(qe) * Length(rates.er, rates.et) + std::fabs(qi) * rPerH;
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
            if (qi == 0) {
                best = std::max(best, Length(kr, kt));
                continue;
            }
            const double kh = qi * rk * (cosW * cn - sinW * sn) / h;  // r cos(w + nu) / h
            best = std::max(best, std::sqrt(kr * kr + kt * kt + kh * kh));
        }
        choice.effectivity = size / best;
    }
    return choice;
}

}  // namespace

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

template <bool Spatial>
TransferDynamicsOf<Spatial>::TransferDynamicsOf(const FlightParams& fp)
    : physics_(fp.physics),
      gravity_{fp.physics.j2},
      law_(fp),
      engine_{fp.Thrust, fp.MassFlow},
      thruster_(fp.physics.supply) {
    shadow_.on = physics_.shadow;
    if (physics_.steering == Steering::QLaw) coast_.threshold = physics_.qlawEffectivity;
    duty_.on = physics_.dutyOn;
    duty_.period = physics_.dutyPeriod;
    varying_ = physics_.supply.on || physics_.Conical();
    full_ = engine_;
    sun_ = SunDirection(physics_, 0);
    const StateVector start = StartState(fp);
    EventRow row;
    row.tag = ShadowEntry;
    shadow_.shadowed = shadow_.on && G(row, 0, start) > 0;
    row.tag = PenumbraEntry;
    penumbra_.inside = physics_.Conical() && G(row, 0, start) > 0;
    row.tag = CoastEntry;
    coast_.coasting = coast_.threshold > 0 && G(row, 0, start) > 0;
    row.tag = DutyOff;
    duty_.off = physics_.HasDuty() && G(row, 0, start) > 0;
    row.tag = PowerLow;
    powerLow_ = physics_.supply.on && physics_.supply.HasFloor() && G(row, 0, start) > 0;
}

template <bool Spatial>
Disks TransferDynamicsOf<Spatial>::DisksAt(double time, const StateVector& s) const {
    return SunAndEarth(PositionOf(s), SunAt(time));
}

template <bool Spatial>
Cones TransferDynamicsOf<Spatial>::ConesOf(double time, const StateVector& s) const {
    const Vec3 r = PositionOf(s);
    if (time != conesTime_ || r != conesAt_) {
        conesTime_ = time;
        conesAt_ = r;
        cones_ = ConesAt(r, SunAt(time));
    }
    return cones_;
}

template <bool Spatial>
double TransferDynamicsOf<Spatial>::LightAt(double time, const StateVector& s) const {
    if (shadow_.shadowed) return 0;
    return penumbra_.inside ? LitFraction(DisksAt(time, s)) : 1;
}

template <bool Spatial>
void TransferDynamicsOf<Spatial>::Drive(double time, const StateVector& s) {
    light_ = LightAt(time, s);
    if (!physics_.supply.on) {
        engine_ = {full_.thrust * light_, full_.massFlow * light_};
        return;
    }
    power_ = thruster_.Power(time, light_);
    if (light_ == 1 && !physics_.supply.Varies()) {
        engine_ = full_;
        return;
    }
    const double thrust = thruster_.Thrust(power_);
    engine_ = {thrust, thrust / thruster_.ve};
}

template <bool Spatial>
void TransferDynamicsOf<Spatial>::AddEvents(EventTable& table) const {
    // The mass stops falling in shadow, on coasts, off duty and below the power's floor, falls
    // slower where the Q-law throttles and with the arrays' decay: no closed-form fuel time.
    const PowerSupply& supply = physics_.supply;
    if (shadow_.on || physics_.steering == Steering::QLaw || physics_.HasDuty() ||
        (supply.on && (supply.Varies() || supply.HasFloor())))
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
    if (shadow_.on) {
        add(ShadowEntry, EventAction::Restart, 1, RunEnd::Fault);
        add(ShadowExit, EventAction::Restart, -1, RunEnd::Fault);
    }
    if (physics_.Conical()) {
        add(PenumbraEntry, EventAction::Restart, 1, RunEnd::Fault);
        add(PenumbraExit, EventAction::Restart, -1, RunEnd::Fault);
    }
    if (physics_.HasDuty()) {
        add(DutyOff, EventAction::Restart, 1, RunEnd::Fault);
        add(DutyOn, EventAction::Restart, -1, RunEnd::Fault);
    }
    if (supply.on && supply.HasFloor()) {
        add(PowerLow, EventAction::Restart, 1, RunEnd::Fault);
        add(PowerBack, EventAction::Restart, -1, RunEnd::Fault);
    }
    if (coast_.threshold > 0) {
        add(CoastEntry, EventAction::Restart, 1, RunEnd::Fault);
        add(CoastExit, EventAction::Restart, -1, RunEnd::Fault);
    }
    if (physics_.TargetOrbitEnds()) add(OrbitReached, EventAction::End, 1, RunEnd::TargetOrbit);
    if (law_.Kind() == Steering::Edelbaum) add(LawDone, EventAction::End, 1, RunEnd::LawEnd);
}

template <bool Spatial>
double TransferDynamicsOf<Spatial>::G(const EventRow& row, double time, const StateVector& state) const {
    switch (row.tag) {
    case ShadowEntry:
    case ShadowExit:
        if (physics_.Conical()) return ConesOf(time, state).umbra;
        if constexpr (Spatial) return shadow_.G(SunAt(time), state);
        return shadow_.G(physics_, time, state);
    case PenumbraEntry:
    case PenumbraExit: return ConesOf(time, state).penumbra;
    case DutyOff:
    case DutyOn: return duty_.G(time);
    case PowerLow:
    case PowerBack: {
        // The light from the geometry where it fades, so that g is continuous through the penumbra.
        const double light = physics_.Conical() ? LitFraction(DisksAt(time, state)) : shadow_.shadowed ? 0 : 1;
        return physics_.supply.min - thruster_.Power(time, light);
    }
    case CoastEntry: return CoastOffThreshold(coast_.threshold) - CoastEffectivity(state);
    case CoastExit: return CoastOnThreshold(coast_.threshold) - CoastEffectivity(state);
    case OrbitReached: return TargetOrbitFunction(physics_, state);
    case LawDone: {
        // Nothing to fly is done at the start.
        const double dv = law_.EdelbaumPlan().dv;
        return dv > 0 ? law_.Spent(state) - dv : 1;
    }
    }
    return 0;
}

template <bool Spatial>
double TransferDynamicsOf<Spatial>::CoastEffectivity(const StateVector& state) const {
    if (state != effectivityState_) {
        effectivityState_ = state;
        effectivity_ = law_.QLaw(state, true, Spatial).effectivity;
    }
    return effectivity_;
}

template <bool Spatial>
double TransferDynamicsOf<Spatial>::MaxCheck(const EventRow& row, double /*time*/, const StateVector& state) const {
    switch (row.tag) {
    case ShadowEntry:
    case ShadowExit:
    case PenumbraEntry:
    case PenumbraExit: return ShadowMaxCheck(PositionOf(state), VelocityOf(state), physics_.sunTurning);
    // Where the light fades the power may cross its floor within the penumbra's passage.
    case PowerLow:
    case PowerBack:
        return shadow_.on ? ShadowMaxCheck(PositionOf(state), VelocityOf(state), physics_.sunTurning)
                          : std::numeric_limits<double>::infinity();
    // No step passes a whole part of the cycle.
    case DutyOff:
    case DutyOn:
        return duty_.on < duty_.period ? std::min(duty_.on, duty_.period - duty_.on) / 2
                                       : std::numeric_limits<double>::infinity();
    case CoastEntry:
    case CoastExit: return CoastMaxCheck(Spatial ? InPlane(state) : state);
    }
    return std::numeric_limits<double>::infinity();
}

template <bool Spatial>
double TransferDynamicsOf<Spatial>::SignKept(const EventRow& row, double time, const StateVector& state) const
    requires Spatial
{
    // The cones' g is no distance: their passages are the max check's alone.
    if ((row.tag != ShadowEntry && row.tag != ShadowExit) || physics_.Conical())
        return std::numeric_limits<double>::infinity();
    return std::fabs(G(row, time, state)) / ShadowRateBound(PositionOf(state), VelocityOf(state), physics_.sunTurning);
}

template <bool Spatial>
void TransferDynamicsOf<Spatial>::OnEvent(const EventRow& row, double time, const StateVector& /*state*/) {
    switch (row.tag) {
    // A row may be met again on the step back to an output time; only a change counts.
    case PenumbraEntry:
        if (!penumbra_.inside) penumbra_.since = time;
        penumbra_.inside = true;
        break;
    case PenumbraExit:
        if (penumbra_.inside) penumbra_.seconds += time - penumbra_.since;
        penumbra_.inside = false;
        break;
    case DutyOff: duty_.off = true; break;
    case DutyOn: duty_.off = false; break;
    case PowerLow: powerLow_ = true; break;
    case PowerBack: powerLow_ = false; break;
    case ShadowEntry: shadow_.shadowed = true; break;
    case ShadowExit: shadow_.shadowed = false; break;
    case CoastEntry: coast_.coasting = true; break;
    case CoastExit: coast_.coasting = false; break;
    }
}

template <bool Spatial>
PointSample TransferDynamicsOf<Spatial>::Sample(double time, const StateVector& state) const {
    TransferDynamicsOf at(*this);
    StateVector deriv{};
    at.Eval(time, state, deriv);
    PointSample sample{at.u_[0], at.u_[1], at.u_[2], at.throttle_, shadow_.shadowed, coast_.coasting};
    if (varying_) {
        sample.light = at.light_;
        sample.power = at.power_ * at.throttle_;
        sample.thrustShare = full_.thrust > 0 ? at.throttle_ * (at.engine_.thrust / full_.thrust) : 0;
    } else {
        sample.light = shadow_.shadowed ? 0 : 1;
        sample.thrustShare = at.throttle_;
    }
    // The cone's time less the umbra's, which the state integrates.
    if (physics_.Conical()) sample.penumbraSeconds = penumbra_.SecondsAt(time) - state[ShadowTime];
    return sample;
}

PointSample StartSample(const FlightParams& fp) {
    if (!fp.physics.ChangesDynamics()) return {};
    // Outside a run: a start the equations cannot take is the run's fault to report, and its
    // thrust is then unknown.
    try {
        if (fp.physics.Spatial()) return SpatialDynamics(fp).Sample(0, StartState(fp));
        return TransferDynamics(fp).Sample(0, StartState(fp));
    } catch (const RunFault&) {
        constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
        return {unknown, unknown, unknown, unknown};
    }
}

template <bool Spatial>
void TransferDynamicsOf<Spatial>::Eval(double time, const StateVector& s, StateVector& d) {
    const double m = s[Mass];
    if constexpr (Spatial) {
        const Vec3 r = PositionOf(s), v = VelocityOf(s);
        Radius = Checked(Norm(r));
        const Steer steer = law_.Direction(time, s, r, v, Radius);
        throttle_ = ThrustOn() ? steer.throttle : 0;
        if (varying_) Drive(time, s);
        u_ = steer.u;
        const double f = engine_.Thrust(throttle_) / m;
        const Vec3 g = gravity_.Accel(r, Radius);
        d[Mass] = engine_.Flow(throttle_);
        d[PosX] = v[0];
        d[PosY] = v[1];
        d[PosZ] = v[2];
        d[ThrustTime] = throttle_;
        d[ShadowTime] = shadow_.shadowed ? 1 : 0;
        d[VelX] = Checked(g[0] + f * u_[0]);
        d[VelY] = Checked(g[1] + f * u_[1]);
        d[VelZ] = Checked(g[2] + f * u_[2]);
        return;
    }
    const double x = s[PosX];
    const double y = s[PosY];
    const bool windowLaw = law_.Kind() == Steering::RadialAngle;
    Radius = Checked(std::sqrt(x * x + y * y));
    const Steer steer = windowLaw ? Steer{} : law_.PlanarDirection(s, Radius);
    throttle_ = ThrustOn() ? steer.throttle : 0;
    if (varying_) Drive(time, s);
    const double T = engine_.Thrust(throttle_);
    const double g = gravity_.Pull(Radius);
    d[Mass] = engine_.Flow(throttle_);
    d[PosX] = s[VelX];
    d[PosY] = s[VelY];
    d[ThrustTime] = throttle_;
    d[ShadowTime] = shadow_.shadowed ? 1 : 0;

    if (windowLaw) {
        // The window's arithmetic, so that a flight with J2 or the shadow differs from the
        // window's by those terms alone.
        const double sinTetta = law_.SinTetta(), cosTetta = law_.CosTetta();
        SetPolarAngle(x, y, polarAngle_);
        const double sP = std::sin(polarAngle_);
        const double cP = std::cos(polarAngle_);
        const double A = sinTetta * T - g * m;
        d[VelX] = Checked((A * cP + (cosTetta * T) * sP) / m);
        d[VelY] = Checked((A * sP - (cosTetta * T) * cP) / m);
        u_ = {sinTetta * cP + cosTetta * sP, sinTetta * sP - cosTetta * cP, 0};
        return;
    }
    u_ = steer.u;
    const double f = T / m;
    d[VelX] = Checked(f * u_[0] - g * (x / Radius));
    d[VelY] = Checked(f * u_[1] - g * (y / Radius));
}

template <bool Spatial>
double TransferDynamicsOf<Spatial>::ThrustAngle() const {
    const double angle = std::atan2(u_[1], u_[0]);
    return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

template class TransferDynamicsOf<false>;
template class TransferDynamicsOf<true>;
// Both runs over these dynamics are made here, where the compiler sees Eval and inlines it
// into the steps (made elsewhere, each evaluation was a call).
template class FlightRunOf<TransferDynamics>;
template class FlightRunOf<SpatialDynamics>;
template class StudyRunOf<TransferDynamics>;
template class StudyRunOf<SpatialDynamics>;

}  // namespace sim
