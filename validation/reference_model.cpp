// SPDX-License-Identifier: GPL-3.0-or-later
#include "reference_model.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <boost/numeric/odeint.hpp>

namespace reference {

namespace {

// x, y, vx, vy. A vector rather than an array: odeint copies its steppers' scratch
// states, which an array would leave uninitialised.
using Vec = std::vector<Real>;

constexpr Real Mu = 3.986e14L;                  // Earth's gravitational parameter, m^3/s^2
constexpr double ProgramPi = 3.14159265358979;  // the program's 15-digit pi, for degrees
constexpr Real ConstantMass = 10000;            // kg, the constant model's mass

// The program's polar angle: four quadrant cases with the 15-digit pi. On the negative
// axes, where the program keeps the previous angle, the limit of the neighbouring case.
Real ProgramPolarAngle(Real x, Real y) {
    const Real pi = static_cast<Real>(ProgramPi);
    if (x >= 0 && y >= 0) return x == 0 ? pi / 2 : std::atan(y / x);
    if (x < 0 && y != 0) return pi + std::atan(y / x);
    if (x > 0 && y < 0) return 2 * pi + std::atan(y / x);
    return x < 0 ? pi : 3 * pi / 2;
}

Vec ToVec(const State& s) { return {s.x, s.y, s.vx, s.vy}; }
State ToState(const Vec& v) { return {v[0], v[1], v[2], v[3]}; }
Real RadiusOf(const Vec& s) { return std::hypot(s[0], s[1]); }
Real RadialRate(const Vec& s) { return s[0] * s[2] + s[1] * s[3]; }

namespace odeint = boost::numeric::odeint;
using Stepper = odeint::runge_kutta_fehlberg78<Vec, Real, Vec, Real>;
using Checker = odeint::default_error_checker<Real, Stepper::algebra_type, Stepper::operations_type>;
using Controlled = odeint::controlled_runge_kutta<Stepper, Checker>;

}  // namespace

Real Radius(const State& s) { return std::hypot(s.x, s.y); }

Orbit Elements(const State& s) {
    const Real r = Radius(s);
    const Real v2 = s.vx * s.vx + s.vy * s.vy;
    const Real rv = s.x * s.vx + s.y * s.vy;
    const Real ex = ((v2 - Mu / r) * s.x - rv * s.vx) / Mu;
    const Real ey = ((v2 - Mu / r) * s.y - rv * s.vy) / Mu;
    return {1 / (2 / r - v2 / Mu), std::hypot(ex, ey), s.x * s.vy - s.y * s.vx};
}

struct Integrator::Impl {
    Settings settings;
    Real radiusEnd = 0;
    Real thrust = 0, mass0 = 0, massFlow = 0, sinTetta = 0, cosTetta = 0;
    std::uint64_t evaluations = 0, steps = 0;

    Vec s;
    Real t = 0;
    Real dt = 1;  // the next step the controller proposes
    std::optional<Real> targetTime;
    Real minRadius = 0;
    Stepper stepper;
    Controlled controlled;

    Impl(const Flight& f, const Settings& st, Real time, const State& start)
        : settings(st),
          radiusEnd(f.radiusEnd),
          s(ToVec(start)),
          t(time),
          controlled(Checker(st.tolerance * 1e-6L, st.tolerance)) {
        // The thrust and the angle exactly as the program forms them, in double.
        thrust = f.constant ? static_cast<Real>(f.acceleration * 10000) : static_cast<Real>(f.ve * f.dmdt);
        mass0 = f.constant ? ConstantMass : f.m0;
        massFlow = f.constant ? 0 : f.dmdt;
        const double tetta = (f.tettaDegrees / 180) * ProgramPi;
        sinTetta = std::sin(static_cast<Real>(tetta));
        cosTetta = std::cos(static_cast<Real>(tetta));
        if (!(mass0 > 0)) throw Failure("the start mass is not positive");
        minRadius = RadiusOf(s);
        if (minRadius > radiusEnd) targetTime = t;
    }

    Real MassAt(Real time) const { return mass0 - massFlow * time; }

    // Gravity mu/r^2 towards the centre; the thrust at Tetta from the outward radial
    // direction (cos phi, sin phi) towards the clockwise tangent (sin phi, -cos phi).
    void operator()(const Vec& y, Vec& d, Real time) {
        ++evaluations;
        const Real r = RadiusOf(y);
        Real cp = y[0] / r, sp = y[1] / r;
        if (settings.programPolar) {
            const Real phi = ProgramPolarAngle(y[0], y[1]);
            cp = std::cos(phi);
            sp = std::sin(phi);
        }
        const Real thrustAccel = thrust / MassAt(time);
        const Real radial = thrustAccel * sinTetta - Mu / (r * r);
        const Real tangential = thrustAccel * cosTetta;
        d[0] = y[2];
        d[1] = y[3];
        d[2] = radial * cp + tangential * sp;
        d[3] = radial * sp - tangential * cp;
    }

    // A fresh 7(8) step of length tau from the start of an accepted step: shorter than the
    // accepted one, so at least as accurate.
    Vec Probe(const Vec& start, Real t0, Real tau) {
        Vec out = start;
        if (tau != 0) stepper.do_step(std::ref(*this), start, t0, out, tau);
        return out;
    }

    // The smallest tau in [lo, hi] with test true, given false at lo and true at hi.
    template <class Test>
    Real Bisect(const Vec& start, Real t0, Real lo, Real hi, Test test) {
        for (int i = 0; i < 200 && hi - lo > std::abs(t0 + hi) * 1e-18L; ++i) {
            const Real mid = lo + (hi - lo) / 2;
            if (mid <= lo || mid >= hi) break;
            (test(Probe(start, t0, mid)) ? hi : lo) = mid;
        }
        return hi;
    }

    // Steps to tEnd; with stopAtTarget it lands on the first crossing instead, if one comes.
    bool Advance(Real tEnd, bool stopAtTarget) {
        if (tEnd < t) throw Failure("asked to step back in time");
        if (massFlow > 0 && MassAt(tEnd) <= 0) throw Failure("the mass runs out before " + std::to_string(tEnd) + " s");
        if (stopAtTarget && targetTime && *targetTime == t) return true;
        auto beyond = [this](const Vec& x) { return RadiusOf(x) > radiusEnd; };
        while (t < tEnd) {
            const Vec before = s;
            const Real t0 = t;
            const bool clipped = dt > tEnd - t;
            Real tried = clipped ? tEnd - t : dt;
            while (controlled.try_step(std::ref(*this), s, t, tried) == odeint::fail) {
                if (tried < 1e-12L) throw Failure("the step size fell below 1e-12 s at " + std::to_string(t) + " s");
            }
            // try_step has advanced t by the accepted step and proposed the next in tried;
            // a step cut short to land keeps the size proposed before it.
            ++steps;
            if (t > tEnd || tEnd - t < std::abs(tEnd) * 1e-19L) t = tEnd;
            const Real h = t - t0;
            if (!clipped || tried < dt) dt = tried;
            if (!std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(s[2]) || !std::isfinite(s[3]))
                throw Failure("the state is not finite at " + std::to_string(t) + " s");

            // A radius maximum inside the step may pass the target and fall back before its end.
            Real crossHi = h;
            bool crossed = beyond(s);
            const bool rising = RadialRate(before) >= 0, falling = RadialRate(s) < 0;
            if (!crossed && rising && falling) {
                const Real peak = Bisect(before, t0, 0, h, [](const Vec& x) { return RadialRate(x) < 0; });
                crossed = beyond(Probe(before, t0, peak));
                crossHi = peak;
            }
            if (RadialRate(before) <= 0 && RadialRate(s) > 0) {
                const Real low = Bisect(before, t0, 0, h, [](const Vec& x) { return RadialRate(x) > 0; });
                minRadius = std::min(minRadius, RadiusOf(Probe(before, t0, low)));
            }
            minRadius = std::min(minRadius, RadiusOf(s));
            if (crossed && !targetTime) {
                const Real tau = Bisect(before, t0, 0, crossHi, beyond);
                targetTime = t0 + tau;
                if (stopAtTarget) {
                    s = Probe(before, t0, tau);
                    t = *targetTime;
                    return true;
                }
            }
        }
        return false;
    }
};

Integrator::Integrator(const Flight& flight, const Settings& settings)
    : Integrator(flight, settings, 0, State{flight.radiusBgn, 0, 0, flight.v}) {}

Integrator::Integrator(const Flight& flight, const Settings& settings, Real time, const State& state)
    : impl_(std::make_unique<Impl>(flight, settings, time, state)) {}

Integrator::~Integrator() = default;

void Integrator::AdvanceTo(Real t) { impl_->Advance(t, false); }
bool Integrator::AdvanceToTarget(Real tMax) { return impl_->Advance(tMax, true); }
Real Integrator::Time() const { return impl_->t; }
State Integrator::Now() const { return ToState(impl_->s); }
Real Integrator::Mass() const { return impl_->MassAt(impl_->t); }
std::optional<Real> Integrator::TargetTime() const { return impl_->targetTime; }
std::optional<Real> Integrator::FuelTime() const {
    if (!(impl_->massFlow > 0)) return std::nullopt;
    return impl_->mass0 * 0.9L / impl_->massFlow;
}
Real Integrator::MinRadius() const { return impl_->minRadius; }
std::uint64_t Integrator::Steps() const { return impl_->steps; }
std::uint64_t Integrator::Evaluations() const { return impl_->evaluations; }

}  // namespace reference
