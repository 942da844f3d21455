// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The flight's equations of motion integrated independently of the program: Boost.Odeint's
// Runge-Kutta-Fehlberg 7(8) in long double at a tolerance far below the program's. It
// shares no code with the program on purpose: it is what the program is checked against.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace reference {

using Real = long double;

// A flight as its inputs read: the thrust and the angle are formed from these as the
// program forms them, in double, so that both integrate the same equations.
struct Flight {
    bool constant = true;  // the constant-acceleration model, else the mass-flow one
    double radiusBgn = 6578140, v = 7784.255659, radiusEnd = 42221790;  // m, m/s along +y, m
    double tettaDegrees = 180;                    // from the outward radial towards the clockwise tangent
    double acceleration = 0.001;                  // m/s^2, constant model
    double dmdt = 0.001, ve = 10000, m0 = 10000;  // kg/s, m/s, kg: mass-flow model
};

struct Settings {
    Real tolerance = 1e-16L;  // relative, per step
    // The program takes the direction of gravity from its polar angle with the 15-digit pi;
    // true does the same, false takes it from x/r and y/r.
    bool programPolar = false;
};

struct State {
    Real x = 0, y = 0, vx = 0, vy = 0;  // m, m/s
};

struct Orbit {
    Real a = 0;  // m, osculating semi-major axis; negative on a hyperbola
    Real e = 0;
    Real h = 0;  // m^2/s, angular momentum per unit mass
};

Real Radius(const State& s);
Orbit Elements(const State& s);

// The step size fell to nothing, the state left the numbers or the mass reached zero.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Integrator {
public:
    // From the flight's start.
    Integrator(const Flight& flight, const Settings& settings);
    // From any state of the flight at `time`.
    Integrator(const Flight& flight, const Settings& settings, Real time, const State& state);
    ~Integrator();
    Integrator(const Integrator&) = delete;
    Integrator& operator=(const Integrator&) = delete;

    // Steps to exactly t (not before the present time). The first time the radius passes
    // the target on the way is noted, also when it falls back inside one step.
    void AdvanceTo(Real t);
    // As AdvanceTo, but stops on the first crossing of the target radius; true when it did.
    bool AdvanceToTarget(Real tMax);

    Real Time() const;
    State Now() const;
    Real Mass() const;                       // kg, linear in time
    std::optional<Real> TargetTime() const;  // s
    std::optional<Real> FuelTime() const;    // s, when a tenth of the start mass is left
    Real MinRadius() const;                  // m, so far, between steps too
    std::uint64_t Steps() const;
    std::uint64_t Evaluations() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace reference
