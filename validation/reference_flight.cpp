// SPDX-License-Identifier: GPL-3.0-or-later
// reference-flight: the flight's equations of motion integrated independently of the program,
// with Boost.Odeint's Runge-Kutta-Fehlberg 7(8) in long double at a tolerance far below the
// program's. It shares no code with the program on purpose: it is what the program is checked
// against (validation/make_report.sh).
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <boost/numeric/odeint.hpp>

namespace {

using Real = long double;
// x, y, vx, vy: the mass is not integrated, it falls linearly in time. A vector rather than an
// array: odeint copies its steppers' scratch states, which an array would leave uninitialised.
using State = std::vector<Real>;

constexpr Real Mu = 3.986e14L;                 // Earth's gravitational parameter, m^3/s^2
constexpr double ProgramPi = 3.14159265358979;  // the program's 15-digit pi, for degrees
constexpr Real TimeLimit = 31558464.0L;         // 365.26 days, s
constexpr Real ConstantMass = 10000.0L;         // the constant model's mass, kg

struct Flight {
    bool constant = true;
    Real radiusBgn = 6578140;
    Real v = 7784.255659L;
    Real acceleration = 0.001L;
    Real dmdt = 0.001L;
    Real ve = 10000;
    Real m0 = 10000;
    double tettaDegrees = 180;
    Real radiusEnd = 42221790;
    std::optional<Real> until;
    Real tolerance = 1e-16L;
    bool programPolar = false;

    Real thrust = 0, mass0 = 0, massFlow = 0, sinTetta = 0, cosTetta = 0;
};

// The program's polar angle: four quadrant cases with the 15-digit pi. On the negative axes,
// where the program keeps the previous angle, the limit of the neighbouring case is used.
Real ProgramPolarAngle(Real x, Real y) {
    const Real pi = static_cast<Real>(ProgramPi);
    if (x >= 0 && y >= 0) return x == 0 ? std::atan2(y, x) : std::atan(y / x);
    if (x < 0 && y != 0) return pi + std::atan(y / x);
    if (x > 0 && y < 0) return 2 * pi + std::atan(y / x);
    return x < 0 ? pi : pi + std::atan2(Real(1), Real(0));
}

struct Equations {
    const Flight& f;
    unsigned long long* evaluations;

    // Gravity mu/r^2 towards the centre; the thrust at Tetta from the outward radial
    // direction (cos phi, sin phi) towards the clockwise tangent (sin phi, -cos phi).
    void operator()(const State& s, State& d, Real t) const {
        ++*evaluations;
        const Real r = std::hypot(s[0], s[1]);
        Real cp = s[0] / r, sp = s[1] / r;
        if (f.programPolar) {
            const Real phi = ProgramPolarAngle(s[0], s[1]);
            cp = std::cos(phi);
            sp = std::sin(phi);
        }
        const Real thrustAccel = f.thrust / (f.mass0 - f.massFlow * t);
        const Real radial = thrustAccel * f.sinTetta - Mu / (r * r);
        const Real tangential = thrustAccel * f.cosTetta;
        d[0] = s[2];
        d[1] = s[3];
        d[2] = radial * cp + tangential * sp;
        d[3] = radial * sp - tangential * cp;
    }
};

Real Radius(const State& s) { return std::hypot(s[0], s[1]); }
Real RadialRate(const State& s) { return s[0] * s[2] + s[1] * s[3]; }

struct Orbit {
    Real a, e, h;
};

// Osculating elements; a is negative on a hyperbola.
Orbit Elements(const State& s) {
    const Real r = Radius(s);
    const Real v2 = s[2] * s[2] + s[3] * s[3];
    const Real h = s[0] * s[3] - s[1] * s[2];
    const Real rv = RadialRate(s);
    const Real ex = ((v2 - Mu / r) * s[0] - rv * s[2]) / Mu;
    const Real ey = ((v2 - Mu / r) * s[1] - rv * s[3]) / Mu;
    return {1 / (2 / r - v2 / Mu), std::hypot(ex, ey), h};
}

std::string Number(Real value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.21Lg", value);
    return buffer;
}

[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "reference-flight: %s\n", message.c_str());
    std::exit(2);
}

Real ParseNumber(const std::string& name, const std::string& text) {
    char* end = nullptr;
    const Real value = std::strtold(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value)) Usage("--" + name + " takes a number, not '" + text + "'");
    return value;
}

Flight ParseArguments(int argc, char** argv) {
    Flight f;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::puts(
                "usage: reference-flight [--model constant|variable] [--radius-bgn M] [--v M/S]\n"
                "  [--acceleration M/S2] [--dmdt KG/S] [--ve M/S] [--m0 KG] [--tetta DEG] [--radius-end M]\n"
                "  [--until SECONDS] [--tolerance REL] [--polar exact|program]\n"
                "Prints one line: end, target_s (first time the radius passes radius-end), fuel_s\n"
                "(a tenth of m0 left), the state at the end, a_m, e, h_m2_s.");
            std::exit(0);
        }
        if (arg.rfind("--", 0) != 0) Usage("unexpected argument '" + arg + "'");
        std::string name = arg.substr(2), value;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else {
            if (i + 1 >= argc) Usage("--" + name + " needs a value");
            value = argv[++i];
        }
        if (name == "model") {
            if (value != "constant" && value != "variable") Usage("--model is constant or variable");
            f.constant = value == "constant";
        } else if (name == "polar") {
            if (value != "exact" && value != "program") Usage("--polar is exact or program");
            f.programPolar = value == "program";
        } else if (name == "radius-bgn") f.radiusBgn = ParseNumber(name, value);
        else if (name == "v") f.v = ParseNumber(name, value);
        else if (name == "acceleration") f.acceleration = ParseNumber(name, value);
        else if (name == "dmdt") f.dmdt = ParseNumber(name, value);
        else if (name == "ve") f.ve = ParseNumber(name, value);
        else if (name == "m0") f.m0 = ParseNumber(name, value);
        else if (name == "tetta") f.tettaDegrees = static_cast<double>(ParseNumber(name, value));
        else if (name == "radius-end") f.radiusEnd = ParseNumber(name, value);
        else if (name == "until") f.until = ParseNumber(name, value);
        else if (name == "tolerance") f.tolerance = ParseNumber(name, value);
        else Usage("unknown option --" + name);
    }
    if (f.radiusBgn <= 0) Usage("--radius-bgn must be positive");
    if (f.until && *f.until < 0) Usage("--until must not be negative");
    if (f.tolerance <= 0) Usage("--tolerance must be positive");

    // The thrust and the angle exactly as the program forms them, in double.
    f.thrust = f.constant ? static_cast<Real>(static_cast<double>(f.acceleration) * 10000)
                          : static_cast<Real>(static_cast<double>(f.ve) * static_cast<double>(f.dmdt));
    f.mass0 = f.constant ? ConstantMass : f.m0;
    f.massFlow = f.constant ? 0 : f.dmdt;
    if (f.mass0 <= 0) Usage("--m0 must be positive");
    const double tetta = (f.tettaDegrees / 180) * ProgramPi;
    f.sinTetta = std::sin(static_cast<Real>(tetta));
    f.cosTetta = std::cos(static_cast<Real>(tetta));
    return f;
}

namespace odeint = boost::numeric::odeint;
using Stepper = odeint::runge_kutta_fehlberg78<State, Real, State, Real>;
using Checker = odeint::default_error_checker<Real, Stepper::algebra_type, Stepper::operations_type>;
using Controlled = odeint::controlled_runge_kutta<Stepper, Checker>;

// Where inside one accepted step [t0, t0 + h] something happens: a fresh 7(8) step of
// length tau from the step's start, with tau found by bisection. Each such step is shorter
// than the accepted one, so it is at least as accurate.
struct StepProbe {
    Stepper& stepper;
    Equations& eq;
    State start;
    Real t0;

    State At(Real tau) const {
        State out = start;
        if (tau != 0) stepper.do_step(eq, start, t0, out, tau);
        return out;
    }

    // The smallest tau in [lo, hi] with test(At(tau)) true, given false at lo and true at hi.
    template <class Test>
    Real Bisect(Real lo, Real hi, Test test) const {
        for (int i = 0; i < 200 && hi - lo > std::abs(t0 + hi) * 1e-18L; ++i) {
            const Real mid = lo + (hi - lo) / 2;
            if (mid <= lo || mid >= hi) break;
            (test(At(mid)) ? hi : lo) = mid;
        }
        return hi;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const Flight f = ParseArguments(argc, argv);
    unsigned long long evaluations = 0;
    Equations eq{f, &evaluations};
    Stepper stepper;
    Controlled controlled{Checker(f.tolerance * 1e-6L, f.tolerance)};

    // The mass is linear in time: a tenth of it is left at this time exactly.
    const bool burns = f.massFlow > 0;
    const Real fuelTime = burns ? f.mass0 * 0.9L / f.massFlow : 0;
    Real tEnd = TimeLimit;
    std::string end = "time";
    if (f.until) {
        tEnd = *f.until;
        end = "until";
    } else if (burns && fuelTime < tEnd) {
        tEnd = fuelTime;
        end = "fuel";
    }
    if (f.massFlow > 0 && f.mass0 / f.massFlow <= tEnd) Usage("the mass runs out before the end time");

    State s{f.radiusBgn, 0, 0, f.v};
    const Orbit start = Elements(s);
    Real t = 0, dt = 1;
    std::optional<Real> targetTime;
    if (Radius(s) > f.radiusEnd) targetTime = 0;
    unsigned long long steps = 0, rejected = 0;
    Real minRadius = Radius(s);
    auto beyond = [&](const State& x) { return Radius(x) > f.radiusEnd; };

    while (t < tEnd) {
        const State before = s;
        const Real t0 = t;
        Real h = std::min(dt, tEnd - t);
        const bool clipped = h < dt;
        Real tried = h;
        while (controlled.try_step(eq, s, t, tried) == odeint::fail) {
            ++rejected;
            if (tried < 1e-12L) {
                std::fprintf(stderr, "reference-flight: the step size fell below 1e-12 s at t=%s\n",
                             Number(t).c_str());
                return 1;
            }
        }
        // try_step has advanced t by the accepted step and proposed the next in tried.
        ++steps;
        h = t - t0;
        if (!clipped || tried < dt) dt = tried;
        if (!std::isfinite(s[0]) || !std::isfinite(s[1])) {
            std::fprintf(stderr, "reference-flight: the state is not finite at t=%s\n", Number(t).c_str());
            return 1;
        }
        const StepProbe probe{stepper, eq, before, t0};
        // A radius maximum inside the step may pass the target and fall back before its end.
        Real crossHi = h;
        bool crossed = beyond(s);
        if (!crossed && RadialRate(before) >= 0 && RadialRate(s) < 0) {
            const Real peak = probe.Bisect(0, h, [](const State& x) { return RadialRate(x) < 0; });
            crossed = beyond(probe.At(peak));
            crossHi = peak;
        }
        if (RadialRate(before) <= 0 && RadialRate(s) > 0) {
            const Real low = probe.Bisect(0, h, [](const State& x) { return RadialRate(x) > 0; });
            minRadius = std::min(minRadius, Radius(probe.At(low)));
        }
        minRadius = std::min(minRadius, Radius(s));
        if (crossed && !targetTime) {
            const Real tau = probe.Bisect(0, crossHi, beyond);
            targetTime = t0 + tau;
            if (!f.until) {
                s = probe.At(tau);
                t = *targetTime;
                end = "radius";
                break;
            }
        }
    }

    const Orbit orbit = Elements(s);
    const Real mass = f.mass0 - f.massFlow * t;
    std::string line = "end=" + end;
    line += " target_s=" + (targetTime ? Number(*targetTime) : std::string("n/a"));
    line += " fuel_s=" + (burns ? Number(fuelTime) : std::string("n/a"));
    line += " t_s=" + Number(t);
    line += " x_m=" + Number(s[0]) + " y_m=" + Number(s[1]);
    line += " vx_m_s=" + Number(s[2]) + " vy_m_s=" + Number(s[3]);
    line += " mass_kg=" + Number(mass);
    line += " radius_m=" + Number(Radius(s)) + " speed_m_s=" + Number(std::hypot(s[2], s[3]));
    line += " a_m=" + Number(orbit.a) + " e=" + Number(orbit.e) + " h_m2_s=" + Number(orbit.h);
    line += " a0_m=" + Number(start.a) + " e0=" + Number(start.e) + " h0_m2_s=" + Number(start.h);
    line += " min_radius_m=" + Number(minRadius);
    line += " steps=" + std::to_string(steps) + " rejected=" + std::to_string(rejected);
    line += " evaluations=" + std::to_string(evaluations);
    std::puts(line.c_str());
    return 0;
}
