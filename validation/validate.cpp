// SPDX-License-Identifier: GPL-3.0-or-later
// veldarin-validate: flies the program's core and the independent integration side by side
// and prints what make_report.sh turns into docs/validation.md, as one JSON document.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "example_flight.h"
#include "flight.h"
#include "flight_setup.h"
#include "reference_model.h"

namespace {

using reference::Real;

constexpr double Mu = 3.986e14;    // m^3/s^2
constexpr double KeplerE = 0.4;    // the coast's eccentricity
constexpr double NoTarget = 1e12;  // m, a target radius no flight here reaches

// From the example flight's start radius as perigee, an orbit of eccentricity e.
double PerigeeSpeed(double e) { return std::sqrt(Mu * (1 + e) / sim::example::RadiusBgn); }
double ApogeeRadius(double e) { return sim::example::RadiusBgn * (1 + e) / (1 - e); }

struct Case {
    std::string group;  // flights, accuracy, edelbaum, kepler, radial, and the physics groups
    std::string name;
    study::FlightSetup setup;
    std::optional<double> until;  // s: stop the program at its first output point from here
    bool follow = true;           // the reference at every output point; false: near the target only
    bool escape = false;          // stop the program once its energy is zero, and find when it was
    std::uint64_t maxEvaluations = 0;  // the program's limit; 0: none
};

// What one flight of the program and the reference flown beside it came to.
struct Comparison {
    Case c;
    study::FlightResult program;
    std::string failure;  // of the reference, empty when it flew
    std::uint64_t points = 0;
    double endTime = 0;                     // s, the program's last output point
    double maxPositionError = 0;            // m, over every output point
    double maxVelocityError = 0;            // m/s
    double endPositionError = 0;            // m, at the last output point
    std::optional<Real> programCrossing;    // s, the program's own crossing of the target radius
    std::optional<Real> referenceCrossing;  // s
    std::optional<Real> referenceFuel;      // s, a tenth of the mass left
    std::uint64_t referenceSteps = 0, referenceEvaluations = 0;
    // Drift of the conserved quantities from their start values, largest over the points and at
    // the end: a and h relative, e absolute.
    struct Drift {
        Real maxA = 0, maxE = 0, maxH = 0, endA = 0, endE = 0, endH = 0;
    } programDrift, referenceDrift;
    Real startE = 0;
    double startSpeed = 0;         // m/s, the program's start
    Real referenceStartSpeed = 0;  // m/s, the reference's (its own circular speed with --circular-start)
    // The periapsis's turn, rad/s: from the program's trajectory (each periapsis found by
    // carrying its state from the point before with the reference) and from the reference's.
    std::optional<Real> programPrecession, referencePrecession;
    std::optional<Real> programEscape, referenceEscape;  // s, the energy zero
    Real referenceShadow = 0, referenceThrusting = 0;    // s, up to the program's last point
    std::uint64_t referenceArcs = 0;                     // shadow arcs entered
    reference::State endState;                           // the program's, at its last point or end crossing
    double endCrossingTime = 0;                          // s, of that
};

// The reference flies the laws it has; the Q-law is judged by its outcome alone.
bool ReferenceFlies(const study::FlightSetup& setup) { return setup.physics.steering != sim::Steering::QLaw; }

reference::Flight ToReference(const study::FlightSetup& setup) {
    const sim::FlightInputs& in = setup.inputs;
    const sim::Physics& ph = setup.physics;
    reference::Flight f;
    f.constant = setup.constant;
    f.radiusBgn = in.RadiusBgn;
    f.v = in.V;
    f.radiusEnd = in.RadiusEnd;
    f.tettaDegrees = in.Tetta;
    f.acceleration = in.Acceleration;
    f.dmdt = in.MassFlow;
    f.ve = in.ExhaustVel;
    f.m0 = in.Mass0;
    switch (ph.steering) {
    case sim::Steering::Prograde: f.steering = reference::Steering::Prograde; break;
    case sim::Steering::Retrograde: f.steering = reference::Steering::Retrograde; break;
    case sim::Steering::Inertial: f.steering = reference::Steering::Inertial; break;
    default: f.steering = reference::Steering::RadialAngle; break;
    }
    f.j2 = ph.j2;
    if (ph.circularStart) f.v = static_cast<double>(reference::CircularSpeed(in.RadiusBgn, ph.j2));
    f.shadow = ph.shadow;
    f.sunDegrees = ph.sunAngle;
    f.sunTurning = ph.sunTurning;
    if (ph.HasTarget()) f.targetOrbit = reference::TargetOrbit{ph.targetA, ph.targetE, ph.targetATol, ph.targetETol};
    return f;
}

// The periapses' turn per second from the second to the last (the start is a periapsis of
// the point-mass orbit only).
std::optional<Real> PrecessionRate(const std::vector<reference::Moment>& periapses) {
    if (periapses.size() < 3) return std::nullopt;
    constexpr Real TwoPi = 6.28318530717958647692528676655900577L;
    Real angle = std::atan2(periapses[1].state.y, periapses[1].state.x), turned = 0;
    for (std::size_t i = 2; i < periapses.size(); ++i) {
        Real next = std::atan2(periapses[i].state.y, periapses[i].state.x);
        next += TwoPi * std::round((angle - next) / TwoPi);
        turned += next - angle;
        angle = next;
    }
    return turned / (periapses.back().time - periapses[1].time);
}

reference::State ProgramState(const sim::StateVector& s) {
    return {s[sim::PosX], s[sim::PosY], s[sim::VelX], s[sim::VelY]};
}

void Track(Comparison::Drift& d, const reference::Orbit& start, const reference::State& s) {
    const reference::Orbit o = reference::Elements(s);
    d.endA = std::abs(o.a / start.a - 1);
    d.endE = std::abs(o.e - start.e);
    d.endH = std::abs(o.h / start.h - 1);
    d.maxA = std::max(d.maxA, d.endA);
    d.maxE = std::max(d.maxE, d.endE);
    d.maxH = std::max(d.maxH, d.endH);
}

Real RadialSpeed(const reference::State& s) { return (s.x * s.vx + s.y * s.vy) / reference::Radius(s); }

Comparison Compare(const Case& c, const reference::Settings& settings) {
    Comparison out;
    out.c = c;
    sim::FlightParams params;
    if (!study::MakeParams(c.setup, params)) {
        out.failure = "the flight's numbers leave the float64 range";
        return out;
    }
    out.startSpeed = std::hypot(params.VelX0, params.VelY0);
    const reference::Flight flight = ToReference(c.setup);
    const bool flies = ReferenceFlies(c.setup);
    std::optional<reference::Integrator> ref;
    try {
        if (c.follow && flies) ref.emplace(flight, settings);
        if (ref) out.referenceFuel = ref->FuelTime();
    } catch (const reference::Failure& f) {
        out.failure = f.what();
    }
    const reference::State start{flight.radiusBgn, 0, 0, flight.v};
    out.referenceStartSpeed = flight.v;
    std::vector<reference::Moment> programPeriapses;
    const reference::Orbit startOrbit = reference::Elements(start);
    out.startE = startOrbit.e;

    std::atomic<int> stop{0};
    std::optional<std::pair<double, reference::State>> previous;
    double previousMass = 0;
    auto sink = [&](double time, const sim::StateVector& state, const sim::PointSample&, double, double) {
        const reference::State p = ProgramState(state);
        out.endState = p;
        out.endCrossingTime = time;
        ++out.points;
        out.endTime = time;
        Track(out.programDrift, startOrbit, p);
        if (ref && out.failure.empty()) {
            try {
                ref->AdvanceTo(time);
                const reference::State r = ref->Now();
                out.endPositionError = static_cast<double>(std::hypot(p.x - r.x, p.y - r.y));
                out.maxPositionError = std::max(out.maxPositionError, out.endPositionError);
                out.maxVelocityError =
                    std::max(out.maxVelocityError, static_cast<double>(std::hypot(p.vx - r.vx, p.vy - r.vy)));
                Track(out.referenceDrift, startOrbit, r);
            } catch (const reference::Failure& f) {
                out.failure = f.what();
            }
        }
        // The program's own crossing: its state at the output point before, carried to the
        // target radius by the reference. Only near the target: within one interval the radius
        // cannot rise by more than twice its rate at the ends times the interval, plus a margin.
        const auto [t0, q] = previous.value_or(std::make_pair(0.0, start));
        const Real dt = time - t0;
        // The program's periapses and its energy's zero, by carrying its state from the point before.
        const bool minimum = previous && RadialSpeed(q) <= 0 && RadialSpeed(p) > 0;
        const bool escaped = c.escape && !out.programEscape && reference::Energy(p) >= 0;
        if (flies && (minimum || escaped)) {
            try {
                reference::Integrator carry(flight, settings, t0, q, previousMass);
                if (escaped && carry.AdvanceUntil(reference::Stop::Escape, time)) out.programEscape = carry.Time();
                carry.AdvanceTo(time);
                for (const reference::Moment& m : carry.Periapses())
                    if (m.time > t0) programPeriapses.push_back(m);
            } catch (const reference::Failure&) {}
        }
        const Real reach = std::max(reference::Radius(q), reference::Radius(p)) +
                           2 * (std::abs(RadialSpeed(q)) + std::abs(RadialSpeed(p))) * dt + 1e-3L * flight.radiusEnd;
        if (!out.programCrossing && reach > flight.radiusEnd) {
            try {
                reference::Integrator carry(flight, settings, t0, q);
                if (carry.AdvanceToTarget(time)) out.programCrossing = carry.TargetTime();
            } catch (const reference::Failure&) {}
        }
        previous = std::make_pair(time, p);
        previousMass = state[sim::Mass];
        if ((c.until && time >= *c.until) || (c.escape && out.programEscape)) stop = 1;
    };
    // A flight that ends on a crossing (the target orbit) ends in the state there.
    auto crossings = [&](double time, const sim::StateVector& state, const sim::PointSample&) {
        out.endState = ProgramState(state);
        out.endCrossingTime = time;
    };
    study::FlyControl control;
    control.stop = &stop;
    control.maxEvaluations = c.maxEvaluations;
    out.program = study::Fly(c.setup, control, sink, crossings);
    out.programPrecession = PrecessionRate(programPeriapses);
    if (ref) {
        out.referenceCrossing = ref->TargetTime();
        out.referenceSteps = ref->Steps();
        out.referenceEvaluations = ref->Evaluations();
        out.referencePrecession = PrecessionRate(ref->Periapses());
        out.referenceThrusting = ref->ThrustingTime();
        for (const reference::ShadowArc& arc : ref->ShadowArcs())
            out.referenceShadow += arc.exit.value_or(ref->Time()) - arc.entry;
        out.referenceArcs = ref->ShadowArcs().size();
        if (c.escape && out.failure.empty()) {
            try {
                reference::Integrator escape(flight, settings);
                // Within the year, and before the mass runs out.
                const Real horizon = std::min<Real>(31558464, escape.FuelTime().value_or(31558464));
                if (escape.AdvanceUntil(reference::Stop::Escape, horizon)) out.referenceEscape = escape.Time();
            } catch (const reference::Failure& f) {
                out.failure = f.what();
            }
        }
    }
    return out;
}

void PhysicsCases(bool quick, std::vector<Case>& cases);

// The cases of the report; `quick` keeps a few short ones for the test suite.
std::vector<Case> Cases(bool quick) {
    std::vector<Case> cases;
    auto setup = [](bool constant) {
        study::FlightSetup s;
        s.constant = constant;
        return s;
    };
    auto add = [&](const std::string& group, const std::string& name, study::FlightSetup s,
                   std::optional<double> until = std::nullopt, bool follow = true) {
        cases.push_back({group, name, s, until, follow});
    };

    // name, model, in the quick form too, the options that differ from the example flight
    struct Row {
        const char* name;
        bool constant, quick;
        std::vector<std::pair<const char*, double>> options;
    };
    const Row flights[] = {
        {"example, constant", true, true, {}},
        {"example, mass flow", false, true, {}},
        {"mass flow, out of fuel", false, true, {{"m0", 1000}, {"dmdt", 0.01}, {"ve", 3000}, {"radius-end", 1e9}}},
        {"constant, 0.01 m/s^2", true, false, {{"acceleration", 0.01}}},
        {"mass flow, 15 N, Ve 3000 m/s", false, false, {{"dmdt", 0.005}, {"ve", 3000}}},
        {"constant, Tetta 170", true, false, {{"tetta", 170}}},
        {"constant, elliptic start", true, false, {{"v", 8500}, {"radius-end", 30e6}}},
        // The radius passes the target for about 100 s at each apogee, between output points.
        {"coast, target 1 km under the apogee, 1024 s",
         true,
         false,
         {{"acceleration", 0},
          {"v", PerigeeSpeed(KeplerE)},
          {"radius-end", ApogeeRadius(KeplerE) - 1000},
          {"discret", 10}}},
    };
    for (const Row& row : flights) {
        if (quick && !row.quick) continue;
        study::FlightSetup s = setup(row.constant);
        for (const auto& [name, value] : row.options)
            study::SetFlightOption(s, *study::FindFlightOption(name), value, name);
        add("flights", row.name, s);
    }

    // The accuracy slider on the example flights; the quick form on their first days.
    const std::vector<int> accuracies =
        quick ? std::vector<int>{2, 5, 8, 10} : std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const bool constant : {true, false}) {
        for (const int discret : {6, 10}) {
            if (quick && discret != 6) continue;
            for (const int accuracy : accuracies) {
                study::FlightSetup s = setup(constant);
                s.inputs.Accuracy = accuracy;
                s.discret = discret;
                if (quick) s.inputs.RadiusEnd = 8e6;
                add("accuracy", constant ? "constant" : "mass flow", s);
            }
        }
    }

    // The output slider shapes the program's steps, so its trajectory, a little: its crossing
    // across the slider. Output every second is millions of points: only the crossing is followed.
    for (const bool constant : {true, false}) {
        for (int discret = 0; discret <= 10; ++discret) {
            if (quick && (!constant || (discret != 6 && discret != 10))) continue;
            study::FlightSetup s = setup(constant);
            s.discret = discret;
            add("discret", constant ? "constant" : "mass flow", s, std::nullopt, false);
        }
    }

    if (!quick) {
        for (const double a : {0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05}) {
            study::FlightSetup s = setup(true);
            s.inputs.Acceleration = a;
            add("edelbaum", "constant", s);
        }
        for (const double radiusEnd : {10e6, 20e6, 42221790.0, 100e6}) {
            study::FlightSetup s = setup(false);
            s.inputs.RadiusEnd = radiusEnd;
            add("edelbaum", "mass flow", s);
        }
    }

    // A coast on an orbit of e = 0.4 from its perigee; a year, or 50 periods.
    for (const int accuracy : {4, 6, 8, 10}) {
        study::FlightSetup s = setup(true);
        s.inputs.Acceleration = 0;
        s.inputs.V = PerigeeSpeed(KeplerE);
        s.inputs.RadiusEnd = NoTarget;
        s.inputs.Accuracy = accuracy;
        const double a = s.inputs.RadiusBgn / (1 - KeplerE);
        const double period = 2 * 3.141592653589793 * std::sqrt(a * a * a / Mu);
        add("kepler", "coast", s, quick ? std::optional<double>(50 * period) : std::nullopt);
    }

    // Radial thrust: no torque, the angular momentum stays. A year (constant) or to the
    // fuel end (mass flow); 10 days in the quick form.
    for (const bool constant : {true, false}) {
        for (const int accuracy : {6, 8, 10}) {
            if (quick && accuracy != 8) continue;
            study::FlightSetup s = setup(constant);
            s.inputs.Tetta = 90;
            s.inputs.RadiusEnd = NoTarget;
            s.inputs.Accuracy = accuracy;
            add("radial", constant ? "constant" : "mass flow", s, quick ? std::optional<double>(864000) : std::nullopt);
        }
    }
    PhysicsCases(quick, cases);
    return cases;
}

// The opt-in physics: each term against its known answer and the reference, and the LEO to
// geostationary spiral with each option and all of them.
void PhysicsCases(bool quick, std::vector<Case>& cases) {
    const double period7000 = 2 * 3.141592653589793 * std::sqrt(7000e3 * 7000e3 * 7000e3 / Mu);
    auto coast = [](double radius, double v) {
        study::FlightSetup s;
        s.inputs.Acceleration = 0;
        s.inputs.RadiusBgn = radius;
        s.inputs.V = v;
        s.inputs.RadiusEnd = NoTarget;
        return s;
    };

    // A J2 coast from the perigee of an ellipse: its periapsis turns.
    struct Ellipse {
        double rp, e;
        bool quick;
    };
    for (const Ellipse& o : {Ellipse{7000e3, 0.1, true}, Ellipse{12000e3, 0.3, false}}) {
        if (quick && !o.quick) continue;
        study::FlightSetup s = coast(o.rp, std::sqrt(Mu * (1 + o.e) / o.rp));
        s.physics.j2 = true;
        const double a = o.rp / (1 - o.e);
        const double period = 2 * 3.141592653589793 * std::sqrt(a * a * a / Mu);
        cases.push_back({"j2", "coast", s, (quick ? 10 : 40) * period});
    }

    // A circular coast in the shadow, from under the Sun (at 0°) to a quarter past whole turns:
    // every arc is whole.
    for (const double radius : {7000e3, 42164e3}) {
        if (quick && radius != 7000e3) continue;
        study::FlightSetup s = coast(radius, std::sqrt(Mu / radius));
        s.physics.shadow = true;
        const double period = 2 * 3.141592653589793 * std::sqrt(radius * radius * radius / Mu);
        const int turns = quick ? 3 : radius < 10e6 ? 20 : 5;
        cases.push_back({"shadow", "circular coast", s, (turns + 0.25) * period});
    }

    // Thrust along the velocity from the example circle until the energy is zero.
    for (const bool constant : {true, false}) {
        if (quick && !constant) continue;
        study::FlightSetup s;
        s.constant = constant;
        s.physics.steering = sim::Steering::Prograde;
        s.inputs.RadiusEnd = NoTarget;
        if (constant)
            s.inputs.Acceleration = quick ? 0.1 : 0.01;
        else
            s.inputs.Mass0 = 1000;  // 10 N: 0.01 m/s^2 at the start
        Case c{"escape", constant ? "constant" : "mass flow", s, std::nullopt};
        c.escape = true;
        cases.push_back(c);
    }

    // The example spiral (or its first part in the quick form) with each option and all.
    struct Spiral {
        const char* name;
        bool quick;
        void (*set)(study::FlightSetup&);
    };
    const Spiral spirals[] = {
        {"prograde", true, [](study::FlightSetup& s) { s.physics.steering = sim::Steering::Prograde; }},
        {"J2, circular start", false,
         [](study::FlightSetup& s) {
             s.physics.j2 = true;
             s.physics.circularStart = true;
         }},
        {"shadow, Sun fixed at 0°", true, [](study::FlightSetup& s) { s.physics.shadow = true; }},
        {"shadow, Sun turning from 90°", false,
         [](study::FlightSetup& s) {
             s.physics.shadow = true;
             s.physics.sunAngle = 90;
             s.physics.sunTurning = true;
         }},
        {"all: prograde, J2, circular start, shadow, Sun turning", true,
         [](study::FlightSetup& s) {
             s.physics.steering = sim::Steering::Prograde;
             s.physics.j2 = true;
             s.physics.circularStart = true;
             s.physics.shadow = true;
             s.physics.sunAngle = 90;
             s.physics.sunTurning = true;
         }},
    };
    for (const bool constant : {true, false}) {
        for (const Spiral& spiral : spirals) {
            if (quick && (!spiral.quick || !constant)) continue;
            study::FlightSetup s;
            s.constant = constant;
            if (quick) s.inputs.RadiusEnd = 8e6;
            spiral.set(s);
            cases.push_back(
                {"spiral", std::string(constant ? "constant, " : "mass flow, ") + spiral.name, s, std::nullopt});
        }
    }
    // The laws that do not spiral out, over two days: inertial thrust at 30° from +x, and
    // thrust against the motion from a circle of 20 000 km.
    {
        study::FlightSetup s;
        s.physics.steering = sim::Steering::Inertial;
        s.inputs.Tetta = 30;
        s.inputs.RadiusEnd = NoTarget;
        cases.push_back({"spiral", "constant, inertial at 30° (2 days)", s, 172800.0});
        s.physics.steering = sim::Steering::Retrograde;
        s.inputs.RadiusBgn = 20000e3;
        s.inputs.V = std::sqrt(Mu / 20000e3);
        cases.push_back({"spiral", "constant, retrograde from 20 000 km (2 days)", s, 172800.0});
    }
    // The Q-law toward a circle: the reference has no Q-law of its own (it would be the same
    // formulas), so the flight is judged by where it ends. A flight that does not get there
    // stops at 50 million evaluations (some seconds).
    struct Target {
        const char* name;
        double a, aTolerance;
        bool shadow, quick;
    };
    for (const Target& t : {Target{"to 8 000 km", 8000e3, 10000, false, true},
                            Target{"to the geostationary circle, ± 100 km", 42164e3, 100000, false, false},
                            Target{"to the geostationary circle, ± 10 km", 42164e3, 10000, false, false},
                            Target{"to the geostationary circle, ± 100 km, shadow", 42164e3, 100000, true, false}}) {
        if (quick && !t.quick) continue;
        study::FlightSetup s;
        s.physics.steering = sim::Steering::QLaw;
        s.physics.targetA = t.a;
        s.physics.targetE = 0;
        s.physics.targetATol = t.aTolerance;
        s.physics.targetETol = 0.01;
        s.physics.shadow = t.shadow;
        s.inputs.RadiusEnd = NoTarget;
        Case c{"qlaw", std::string("constant, ") + t.name, s, std::nullopt, false};
        c.maxEvaluations = 50'000'000;
        cases.push_back(c);
    }

    // The accuracy slider on shadowed flights: the thrust switches off and on at each arc.
    const std::vector<int> accuracies = quick ? std::vector<int>{6, 9} : std::vector<int>{4, 5, 6, 7, 8, 9, 10};
    for (const bool constant : {true, false}) {
        if (quick && !constant) continue;
        for (const int accuracy : accuracies) {
            study::FlightSetup s;
            s.constant = constant;
            s.physics.shadow = true;
            s.inputs.Accuracy = accuracy;
            s.inputs.RadiusEnd = NoTarget;
            cases.push_back(
                {"shadow-accuracy", constant ? "constant" : "mass flow", s, quick ? 20 * period7000 : 864000.0});
        }
    }
}

// Runs fn(i) for every i on `jobs` threads.
void ForEach(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& fn) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < std::max(1u, jobs); ++j)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < count;) fn(i);
        });
    for (auto& t : threads) t.join();
}

std::string Json(Real v) {
    if (!std::isfinite(v)) return "null";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.21Lg", v);
    return buffer;
}
std::string Json(double v) { return Json(static_cast<Real>(v)); }
std::string Json(std::uint64_t v) { return std::to_string(v); }
std::string Json(int v) { return std::to_string(v); }
std::string Json(bool v) { return v ? "true" : "false"; }
template <class T>
std::string Json(const std::optional<T>& v) {
    return v ? Json(*v) : "null";
}
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}
std::string Json(const char* text) { return Json(std::string(text)); }

class Object {
public:
    template <class T>
    Object& operator()(const std::string& key, const T& value) {
        text_ += (text_.empty() ? "{" : ", ") + Json(key) + ": " + Json(value);
        return *this;
    }
    Object& Raw(const std::string& key, const std::string& json) {
        text_ += (text_.empty() ? "{" : ", ") + Json(key) + ": " + json;
        return *this;
    }
    std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

std::string Drift(const Comparison::Drift& d) {
    return Object()("max_a", d.maxA)("max_e", d.maxE)("max_h", d.maxH)("end_a", d.endA)("end_e", d.endE)("end_h",
                                                                                                         d.endH)
        .Text();
}

std::string ToJson(const Comparison& r) {
    const sim::FlightInputs& in = r.c.setup.inputs;
    Object inputs;
    inputs("model", r.c.setup.constant ? "constant" : "variable")("radius_bgn", in.RadiusBgn)("v", in.V);
    if (r.c.setup.constant)
        inputs("acceleration", in.Acceleration);
    else
        inputs("dmdt", in.MassFlow)("ve", in.ExhaustVel)("m0", in.Mass0);
    inputs("tetta", in.Tetta)("radius_end", in.RadiusEnd)("accuracy", in.Accuracy)("discret", r.c.setup.discret);
    const sim::Physics& ph = r.c.setup.physics;
    const sim::Physics none;
    if (ph.steering != none.steering)
        inputs("steering",
               study::ChoiceWord(*study::FindFlightOption("steering"), static_cast<std::size_t>(ph.steering)));
    if (ph.j2) inputs("j2", true);
    if (ph.circularStart) inputs("circular_start", true);
    if (ph.shadow) inputs("shadow", true)("sun_angle", ph.sunAngle)("sun_turning", ph.sunTurning);
    if (ph.HasTarget())
        inputs("target_a", ph.targetA)("target_e", ph.targetE)("target_a_tol", ph.targetATol)("target_e_tol",
                                                                                              ph.targetETol);
    const sim::RunCounts& counts = r.program.counts;
    const sim::RunEvents& events = r.program.events;
    auto time = [](const std::optional<sim::Crossing>& c) { return c ? std::optional<double>(c->time) : std::nullopt; };
    Object o;
    o("group", r.c.group)("name", r.c.name).Raw("inputs", inputs.Text())("until_s", r.c.until);
    o("end", study::EndName(r.program.end))("flight_s", r.program.flightTime)("points", counts.points);
    o("steps", counts.steps)("evaluations", counts.evaluations)("last_point_s", r.endTime);
    o("target_s", time(events.target))("fuel_s", time(events.fuel))("edelbaum_s", r.program.reference);
    o("max_position_error_m", r.maxPositionError)("max_velocity_error_m_s", r.maxVelocityError);
    o("end_position_error_m", r.endPositionError);
    o("program_crossing_s", r.programCrossing)("reference_crossing_s", r.referenceCrossing);
    o("reference_fuel_s", r.referenceFuel)("reference_failure", r.failure);
    o("reference_steps", r.referenceSteps)("reference_evaluations", r.referenceEvaluations);
    o("start_e", r.startE).Raw("program_drift", Drift(r.programDrift)).Raw("reference_drift", Drift(r.referenceDrift));
    if (ph.ChangesDynamics() || ph.circularStart) {
        const reference::Orbit end = reference::Elements(r.endState);
        o("start_speed_m_s", r.startSpeed)("reference_start_speed_m_s", r.referenceStartSpeed);
        o("program_precession_rad_s", r.programPrecession)("reference_precession_rad_s", r.referencePrecession);
        o("program_escape_s", r.programEscape)("reference_escape_s", r.referenceEscape);
        o("reference_shadow_s", r.referenceShadow)("reference_thrusting_s", r.referenceThrusting);
        o("reference_arcs", r.referenceArcs);
        o("program_shadow_s", r.program.shadowSeconds)("program_thrusting_s", r.program.thrustSeconds);
        o("end_state_s", r.endCrossingTime)("end_a_m", end.a)("end_e", end.e)("end_radius_m",
                                                                              reference::Radius(r.endState));
        o("reference_flies", ReferenceFlies(r.c.setup));
    }
    return o.Text();
}

// The reference against itself: the example flight's crossing at two more tolerances, and the
// effect of the program's polar angle with its 15-digit pi, on that crossing and on a year's
// coast of e = 0.4 (not in the quick form). Each is a job of its own.
std::vector<std::function<std::string()>> SelfChecks(bool quick) {
    std::vector<std::function<std::string()>> jobs;
    for (const auto& [key, settings] : {std::pair<const char*, reference::Settings>{"crossing_s", {}},
                                        {"crossing_tighter_s", {1e-18L, false}},
                                        {"crossing_looser_s", {1e-14L, false}},
                                        {"crossing_program_polar_s", {1e-16L, true}}}) {
        jobs.push_back([key = std::string(key), settings = settings] {
            reference::Integrator f(reference::Flight{}, settings);
            f.AdvanceToTarget(31558464);
            return Json(key) + ": " + Json(f.TargetTime());
        });
    }
    for (const bool programPolar : {false, true}) {
        if (quick) break;
        jobs.push_back([programPolar] {
            reference::Flight coast;
            coast.acceleration = 0;
            coast.v = std::sqrt(Mu * (1 + KeplerE) / coast.radiusBgn);
            coast.radiusEnd = NoTarget;
            reference::Integrator f(coast, {1e-16L, programPolar});
            const reference::Orbit start = reference::Elements(f.Now());
            f.AdvanceTo(31558464);
            const reference::Orbit end = reference::Elements(f.Now());
            const std::string key = programPolar ? "coast_program_polar" : "coast";
            return Json(key + "_a") + ": " + Json(std::abs(end.a / start.a - 1)) + ", " + Json(key + "_e") + ": " +
                   Json(std::abs(end.e - start.e));
        });
    }
    return jobs;
}

[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "veldarin-validate: %s\nusage: veldarin-validate [--short] [--jobs N] [-o FILE]\n",
                 message.c_str());
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    unsigned jobs = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--short")
            quick = true;
        else if (arg == "--jobs" && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > 64) Usage("--jobs takes a number from 1 to 64");
            jobs = static_cast<unsigned>(n);
        } else if ((arg == "-o" || arg == "--output") && i + 1 < argc)
            output = argv[++i];
        else
            Usage("unexpected argument '" + arg + "'");
    }

    const std::vector<Case> cases = Cases(quick);
    std::vector<Comparison> results(cases.size());
    const auto checks = SelfChecks(quick);
    std::vector<std::string> self(checks.size());
    // The longest first: the self-checks, then the cases as listed.
    ForEach(checks.size() + cases.size(), jobs, [&](std::size_t i) {
        if (i < checks.size())
            self[i] = checks[i]();
        else
            results[i - checks.size()] = Compare(cases[i - checks.size()], reference::Settings{});
    });

    std::string text =
        "{\"short\": " + Json(quick) + ",\n\"reference\": {\"tolerance\": " + Json(reference::Settings{}.tolerance);
    for (const std::string& s : self) text += ", " + s;
    text += "},\n\"cases\": [\n";
    for (std::size_t i = 0; i < results.size(); ++i) text += (i ? ",\n" : "") + ToJson(results[i]);
    text += "\n]}\n";

    FILE* file = output.empty() ? stdout : std::fopen((output + ".part").c_str(), "w");
    if (!file) {
        std::perror(("veldarin-validate: " + output).c_str());
        return 1;
    }
    const bool written = std::fputs(text.c_str(), file) >= 0;
    if (output.empty()) return written && std::fflush(stdout) == 0 ? 0 : 1;
    if (std::fclose(file) != 0 || !written || std::rename((output + ".part").c_str(), output.c_str()) != 0) {
        std::perror(("veldarin-validate: " + output).c_str());
        std::remove((output + ".part").c_str());
        return 1;
    }
    return 0;
}
