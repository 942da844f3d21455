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
    reference::Orbit referenceEnd;                       // the reference's orbit at the program's last point
    double endCrossingTime = 0;                          // s, of that
};

// The reference flies the laws it has; the Q-law is judged by its outcome alone.
bool ReferenceFlies(const study::FlightSetup& setup) { return setup.physics.steering != sim::Steering::QLaw; }

// An option's value by its name, where the program has the option: the ones still to come are
// read so, and the reference flies them as soon as they exist.
std::optional<double> OptionValue(const study::FlightSetup& setup, const char* name) {
    const study::FlightOption* option = study::FindFlightOption(name);
    return option ? std::optional<double>(option->get(setup)) : std::nullopt;
}

std::string SteeringWord(const study::FlightSetup& setup) {
    return study::ChoiceWord(*study::FindFlightOption("steering"), static_cast<std::size_t>(setup.physics.steering));
}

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
    default:
        f.steering =
            SteeringWord(setup) == "edelbaum" ? reference::Steering::Edelbaum : reference::Steering::RadialAngle;
        break;
    }
    f.j2 = ph.j2;
    f.inclinationDegrees = ph.inclination;
    f.raanDegrees = ph.raan;
    f.obliquityDegrees = ph.obliquity;
    if (ph.circularStart) f.v = static_cast<double>(reference::CircularSpeed(in.RadiusBgn, ph.j2));
    f.shadow = ph.shadow;
    f.sunDegrees = ph.sunAngle;
    f.sunTurning = ph.sunTurning;
    if (ph.HasTarget()) {
        f.targetOrbit.emplace();
        f.targetOrbit->a = ph.targetA;
        f.targetOrbit->e = ph.targetE;
        f.targetOrbit->aTolerance = ph.targetATol;
        f.targetOrbit->eTolerance = ph.targetETol;
        if (const auto i = OptionValue(setup, "target-i");
            i && std::isfinite(*i) && *i >= 0 && (ph.Spatial() || f.steering == reference::Steering::Edelbaum)) {
            f.targetOrbit->iDegrees = *i;
            if (const auto tolerance = OptionValue(setup, "target-i-tol"))
                f.targetOrbit->iToleranceDegrees = *tolerance;
        }
    }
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

// z and vz where the program flies its 3-D model; its planar flights have none.
reference::State ProgramState(const sim::StateVector& s, bool spatial) {
    return {
        s[sim::PosX], s[sim::PosY], s[sim::VelX], s[sim::VelY], spatial ? s[sim::PosZ] : 0, spatial ? s[sim::VelZ] : 0};
}

// hypot(d, 0) is d: a planar distance as it always was.
Real Distance(Real dx, Real dy, Real dz) { return std::hypot(std::hypot(dx, dy), dz); }

void Track(Comparison::Drift& d, const reference::Orbit& start, const reference::State& s) {
    const reference::Orbit o = reference::Elements(s);
    d.endA = std::abs(o.a / start.a - 1);
    d.endE = std::abs(o.e - start.e);
    d.endH = std::abs(o.h / start.h - 1);
    d.maxA = std::max(d.maxA, d.endA);
    d.maxE = std::max(d.maxE, d.endE);
    d.maxH = std::max(d.maxH, d.endH);
}

Real RadialSpeed(const reference::State& s) { return (s.x * s.vx + s.y * s.vy + s.z * s.vz) / reference::Radius(s); }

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
    const reference::State start = reference::StartState(flight);
    const bool spatial = c.setup.physics.Spatial();
    out.referenceStartSpeed = flight.v;
    std::vector<reference::Moment> programPeriapses;
    const reference::Orbit startOrbit = reference::Elements(start);
    out.startE = startOrbit.e;

    std::atomic<int> stop{0};
    std::optional<std::pair<double, reference::State>> previous;
    double previousMass = 0;
    auto sink = [&](double time, const sim::StateVector& state, const sim::PointSample&, double, double) {
        const reference::State p = ProgramState(state, spatial);
        out.endState = p;
        out.endCrossingTime = time;
        ++out.points;
        out.endTime = time;
        Track(out.programDrift, startOrbit, p);
        if (ref && out.failure.empty()) {
            try {
                ref->AdvanceTo(time);
                const reference::State r = ref->Now();
                out.endPositionError = static_cast<double>(Distance(p.x - r.x, p.y - r.y, p.z - r.z));
                out.maxPositionError = std::max(out.maxPositionError, out.endPositionError);
                out.maxVelocityError = std::max(out.maxVelocityError,
                                                static_cast<double>(Distance(p.vx - r.vx, p.vy - r.vy, p.vz - r.vz)));
                Track(out.referenceDrift, startOrbit, r);
                out.referenceEnd = reference::Elements(r);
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
        out.endState = ProgramState(state, spatial);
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

    // In three dimensions: the 3-D model in the planar plane (a RAAN alone) beside the planar flight,
    // tilted spirals, an inclined J2 coast (its node turns) and the geostationary shadow with the
    // Sun on the ecliptic.
    struct Spatial {
        const char* name;
        bool quick;
        double inclination, raan, obliquity;
        void (*set)(study::FlightSetup&);
        std::optional<double> until;
    };
    auto toLow = [](study::FlightSetup& s) {
        s.physics.steering = sim::Steering::Prograde;
        s.inputs.RadiusEnd = 8e6;
    };
    auto geo = [](study::FlightSetup& s) {
        s.inputs.Acceleration = 0;
        s.inputs.RadiusBgn = 42164e3;
        s.physics.circularStart = true;
        s.physics.shadow = true;
        s.inputs.RadiusEnd = NoTarget;
    };
    const double geoPeriod = 2 * 3.141592653589793 * std::sqrt(42164e3 * 42164e3 * 42164e3 / Mu);
    const Spatial spatial[] = {
        {"prograde to 8 000 km, planar", true, 0, 0, 0, toLow, std::nullopt},
        {"prograde to 8 000 km, i = 0 and RAAN 30° (the 3-D model in the planar plane)", true, 0, 30, 0, toLow,
         std::nullopt},
        {"prograde to 8 000 km at 28.5°", true, 28.5, 0, 0, toLow, std::nullopt},
        {"prograde to 8 000 km at 51.6°, RAAN 40°, J2, circular start", false, 51.6, 40, 0,
         [](study::FlightSetup& s) {
             s.physics.steering = sim::Steering::Prograde;
             s.inputs.RadiusEnd = 8e6;
             s.physics.j2 = true;
             s.physics.circularStart = true;
         },
         std::nullopt},
        {"J2 coast from 7 000 km at 50°, e = 0.1, 3 days", true, 50, 0, 0,
         [](study::FlightSetup& s) {
             s.inputs.Acceleration = 0;
             s.inputs.RadiusBgn = 7000e3;
             s.inputs.V = std::sqrt(Mu * 1.1 / 7000e3);
             s.inputs.RadiusEnd = NoTarget;
             s.physics.j2 = true;
         },
         3 * 86400.0},
        {"geostationary coast, shadow, obliquity 23.44°, Sun at 0° (equinox), 3 turns", true, 0, 0, 23.44, geo,
         3.25 * geoPeriod},
        {"geostationary coast, shadow, obliquity 23.44°, Sun at 90° (solstice), 3 turns", false, 0, 0, 23.44,
         [](study::FlightSetup& s) {
             s.inputs.Acceleration = 0;
             s.inputs.RadiusBgn = 42164e3;
             s.physics.circularStart = true;
             s.physics.shadow = true;
             s.physics.sunAngle = 90;
             s.inputs.RadiusEnd = NoTarget;
         },
         3.25 * geoPeriod},
        {"the example spiral at 28.5°, J2, circular start, shadow, obliquity 23.44°, Sun turning", false, 28.5, 0,
         23.44,
         [](study::FlightSetup& s) {
             s.physics.steering = sim::Steering::Prograde;
             s.physics.j2 = true;
             s.physics.circularStart = true;
             s.physics.shadow = true;
             s.physics.sunTurning = true;
         },
         std::nullopt},
    };
    for (const Spatial& row : spatial) {
        if (quick && !row.quick) continue;
        study::FlightSetup s;
        row.set(s);
        s.physics.inclination = row.inclination;
        s.physics.raan = row.raan;
        s.physics.obliquity = row.obliquity;
        cases.push_back({"threed", std::string("constant, ") + row.name, s, row.until});
    }
    // Edelbaum's law, state by state, once the program has it (until then option_cases says so).
    if (!quick) {
        study::FlightSetup s;
        bool all = true;
        for (const auto& [name, value] : {std::pair{"radius-bgn", "7000000"},
                                          {"acceleration", "0.00035"},
                                          {"inclination", "28.5"},
                                          {"steering", "edelbaum"},
                                          {"target-a", "42166000"},
                                          {"target-i", "0"},
                                          {"radius-end", "1e12"}}) {
            const study::FlightOption* option = study::FindFlightOption(name);
            all = all && option && study::SetFlightOption(s, *option, std::string_view(value), value).empty();
        }
        s.physics.circularStart = true;
        if (all)
            cases.push_back(
                {"threed", "constant, Edelbaum from 7 000 km at 28.5° to 42 166 km at 0°", s, std::nullopt});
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
    if (ph.Spatial()) inputs("inclination", ph.inclination)("raan", ph.raan)("obliquity", ph.obliquity);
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
        if (ph.Spatial()) {
            const Real degree = 180 / 3.14159265358979323846264338327950288L;
            o("end_i_deg", end.i * degree)("end_raan_deg", end.raan * degree)("reference_end_i_deg",
                                                                              r.referenceEnd.i * degree);
            o("reference_end_raan_deg", r.referenceEnd.raan * degree);
        }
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

// The reference's three dimensions and electric propulsion against their closed forms. These
// need nothing of the program; each is a job of its own.
constexpr Real Pi = 3.14159265358979323846264338327950288L;
constexpr Real Degree = Pi / 180;

reference::Flight Coast(double radius, double v) {
    reference::Flight f;
    f.acceleration = 0;
    f.radiusBgn = radius;
    f.v = v;
    f.radiusEnd = NoTarget;
    return f;
}

// J2's secular rates on an inclined ellipse from the perigee at 7 000 km, e = 0.1: the
// slopes of each turn's mean node and periapsis argument (64 samples a turn).
std::string J2RatesCheck(double inclination, int turns) {
    const Real rp = 7000e3L, e = 0.1L, a = rp / (1 - e), period = 2 * Pi * std::sqrt(a * a * a / Mu);
    reference::Flight f = Coast(7000e3, std::sqrt(Mu * 1.1 / 7000e3));
    f.j2 = true;
    f.inclinationDegrees = inclination;
    reference::Integrator coast(f, {1e-15L, false});
    Real node = 0, argp = 0, meanA = 0, meanE = 0;
    Real st = 0, stt = 0, sNode = 0, stNode = 0, sArgp = 0, stArgp = 0;
    const int samples = 64;
    auto near = [](Real angle, Real previous) { return angle + 2 * Pi * std::round((previous - angle) / (2 * Pi)); };
    for (int turn = 0; turn < turns; ++turn) {
        Real sumNode = 0, sumArgp = 0;
        for (int k = 0; k < samples; ++k) {
            coast.AdvanceTo(period * (turn + (k + 0.5L) / samples));
            const reference::Orbit o = reference::Elements(coast.Now());
            node = near(o.raan, node);
            argp = near(o.argp, argp);
            sumNode += node / samples;
            sumArgp += argp / samples;
            meanA += o.a;
            meanE += o.e;
        }
        const Real t = period * (turn + 0.5L);
        st += t;
        stt += t * t;
        sNode += sumNode;
        stNode += t * sumNode;
        sArgp += sumArgp;
        stArgp += t * sumArgp;
    }
    meanA /= turns * samples;
    meanE /= turns * samples;
    const Real n = turns, denominator = n * stt - st * st;
    const Real i = inclination * Degree;
    return Object()("check", "j2")("i_deg", inclination)("a_m", meanA)("e", meanE)("turns", turns)(
               "nodal_rad_s", (n * stNode - st * sNode) / denominator)("nodal_formula_rad_s",
                                                                       reference::NodalRate(meanA, meanE, i))(
               "apsidal_rad_s", (n * stArgp - st * sArgp) / denominator)("apsidal_formula_rad_s",
                                                                         reference::ApsidalRate(meanA, meanE, i))(
               "apsidal_equatorial_rad_s", reference::ApsidalRate(meanA, meanE, 0))
        .Text();
}

// A geostationary coast's shadow per turn with the Sun at `sun` degrees on the ecliptic.
std::string GeoShadowCheck(double sun) {
    const Real r = 42164e3L, period = 2 * Pi * std::sqrt(r * r * r / Mu);
    reference::Flight f = Coast(42164e3, std::sqrt(Mu / 42164e3));
    f.shadow = true;
    f.obliquityDegrees = 23.44;
    f.sunDegrees = sun;
    reference::Integrator coast(f, {});
    coast.AdvanceTo(3 * period);
    Real dark = 0;
    for (const reference::ShadowArc& arc : coast.ShadowArcs()) dark += arc.exit.value_or(coast.Time()) - arc.entry;
    const Real declination = std::asin(std::sin(sun * Degree) * std::sin(23.44L * Degree));
    return Object()("check", "geo_shadow")("sun_deg", sun)("obliquity_deg", 23.44)("shadow_per_turn_s", dark / 3)(
               "formula_s", reference::CylinderShadowPerTurn(r, declination))(
               "equinox_formula_s",
               2 * std::asin(static_cast<Real>(reference::EquatorialRadius) / r) / std::sqrt(Mu / (r * r * r)))
        .Text();
}

// Edelbaum from 7 000 km at 28.5° to 42 166 km at 0° with 3.5e-4 m/s²: his numbers, and his law
// flown to his time.
std::string EdelbaumCheck() {
    const reference::EdelbaumTransfer e = reference::Edelbaum(7000e3L, 42166e3L, 28.5L * Degree, 3.5e-4L);
    reference::Flight f = Coast(7000e3, std::sqrt(Mu / 7000e3));
    f.acceleration = 3.5e-4;
    f.inclinationDegrees = 28.5;
    f.steering = reference::Steering::Edelbaum;
    f.targetOrbit.emplace();
    f.targetOrbit->a = 42166e3;
    f.targetOrbit->iDegrees = 0;
    const reference::Settings settings{1e-13L, false};
    reference::Integrator flight(f, settings);
    flight.AdvanceTo(*flight.EdelbaumEnd());
    const reference::Orbit o = reference::Elements(flight.Now());
    return Object()("check", "edelbaum")("delta_v_m_s", e.deltaV)("time_s", e.time)("beta0_deg", e.beta0 / Degree)(
               "tolerance", settings.tolerance)("end_a_m", o.a)("end_e", o.e)("end_i_deg", o.i / Degree)(
               "plane_s", flight.EdelbaumPlaneReached())("evaluations", flight.Evaluations())
        .Text();
}

// One geostationary equinox pass through the conical shadow, the Sun fixed on +x: the arcs and
// the light curve every 5 s across it.
std::string ConicalPassCheck() {
    const Real r = 42164e3L, period = 2 * Pi * std::sqrt(r * r * r / Mu);
    reference::Flight f = Coast(42164e3, std::sqrt(Mu / 42164e3));
    f.shadow = true;
    f.shadowModel = reference::ShadowModel::Conical;
    reference::Integrator coast(f, {});
    std::string curve = "[";
    const Real middle = period / 2;
    for (Real t = middle - 2700; t <= middle + 2700; t += 5) {
        coast.AdvanceTo(t);
        curve += (curve.size() > 1 ? ", " : "") + Json(t - middle) + ", " + Json(reference::Light(f, t, coast.Now()));
    }
    coast.AdvanceTo(period);
    const auto& umbra = coast.ShadowArcs();
    const auto& penumbra = coast.PenumbraArcs();
    Object o;
    o("check", "conical_pass")("cylinder_s", reference::CylinderShadowPerTurn(r, 0));
    if (umbra.size() == 1 && penumbra.size() == 2 && umbra[0].exit && penumbra[1].exit) {
        o("umbra_s", *umbra[0].exit - umbra[0].entry)("penumbra_in_s", *penumbra[0].exit - penumbra[0].entry);
        o("penumbra_out_s", *penumbra[1].exit - penumbra[1].entry);
    }
    return o.Raw("light_curve", curve + "]").Text();
}

// The 5 kW example thruster, and the power model against the mass-flow model it must equal.
std::string PowerCheck() {
    reference::PowerModel p;
    p.power = 5000;
    p.efficiency = 0.55;
    p.isp = 1800;
    const Real thrust = reference::PowerThrust(p, 5000);
    reference::Flight power;
    power.power = p;
    power.m0 = 1200;
    power.steering = reference::Steering::Prograde;
    power.radiusEnd = NoTarget;
    reference::Flight flow = power;
    flow.power.reset();
    flow.constant = false;
    flow.dmdt = static_cast<double>(thrust / (reference::G0 * 1800.0L));
    flow.ve = reference::G0 * 1800;
    reference::Integrator a(power, {}), b(flow, {});
    a.AdvanceTo(864000);
    b.AdvanceTo(864000);
    const reference::State sa = a.Now(), sb = b.Now();
    return Object()("check", "power")("thrust_n", thrust)("days", 10)(
               "position_difference_m", std::hypot(std::hypot(sa.x - sb.x, sa.y - sb.y), sa.z - sb.z))(
               "mass_difference_kg", a.Mass() - b.Mass())
        .Text();
}

std::vector<std::function<std::string()>> ReferenceChecks(bool quick) {
    std::vector<std::function<std::string()>> jobs;
    for (const double i : {28.5, 63.4349488, 98.0})
        jobs.push_back([i, quick] { return J2RatesCheck(i, quick ? 10 : 40); });
    for (const double sun : {0.0, 20.0, 90.0}) jobs.push_back([sun] { return GeoShadowCheck(sun); });
    if (!quick) jobs.push_back(EdelbaumCheck);
    jobs.push_back(ConicalPassCheck);
    jobs.push_back(PowerCheck);
    return jobs;
}

// The program's 3-D and electric-propulsion flights beside the reference, by the options'
// names. Until the program has an option a case names, the case says so and flies nothing.
// The program's state carries no z yet: its flights are compared by their times and by the
// end columns it has (i_deg, raan_deg, a where the CSV gives them).
struct OptionCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;
    std::optional<double> until;  // s
    // A law the reference does not fly (the Q-law): against Edelbaum's time and Δv instead.
    bool againstEdelbaum = false;
};

const std::vector<OptionCase>& OptionCases() {
    static const std::vector<OptionCase> cases = {
        {"planar, prograde to 8 000 km (the options' path itself)",
         {{"steering", "prograde"}, {"radius-end", "8000000"}},
         std::nullopt},
        {"Edelbaum from 7 000 km at 28.5° to 42 166 km at 0°, 3.5e-4 m/s²",
         {{"radius-bgn", "7000000"},
          {"circular-start", "1"},
          {"acceleration", "0.00035"},
          {"inclination", "28.5"},
          {"steering", "edelbaum"},
          {"target-a", "42166000"},
          {"target-i", "0"},
          {"radius-end", "1e12"}},
         std::nullopt},
        {"power model: 1 200 kg, 5 kW, Isp 1 800 s, η 0.55, 5 %/yr, conical shadow, to 8 000 km",
         {{"model", "power"},
          {"m0", "1200"},
          {"power", "5000"},
          {"isp", "1800"},
          {"efficiency", "0.55"},
          {"power-decay", "5"},
          {"shadow", "1"},
          {"shadow-model", "conical"},
          {"steering", "prograde"},
          {"circular-start", "1"},
          {"radius-end", "8000000"}},
         std::nullopt},
        {"duty 2 400 s of 5 880 s, prograde to 8 000 km",
         {{"duty", "2400/5880"}, {"steering", "prograde"}, {"radius-end", "8000000"}},
         std::nullopt},
        {"Q-law from 7 000 km at 28.5° to the geostationary circle, 3.5e-4 m/s², against Edelbaum",
         {{"radius-bgn", "7000000"},
          {"circular-start", "1"},
          {"acceleration", "0.00035"},
          {"inclination", "28.5"},
          {"steering", "qlaw"},
          {"target-a", "42164000"},
          {"target-e", "0"},
          {"target-i", "0"},
          {"target-a-tol", "10000"},
          {"target-e-tol", "0.01"}},
         std::nullopt,
         true},
    };
    return cases;
}

// The options the reference reads itself (the others reach it through ToReference).
void ApplyToReference(reference::Flight& f, const std::string& name, const std::string& value) {
    const double number = std::strtod(value.c_str(), nullptr);
    if (name == "inclination") f.inclinationDegrees = number;
    if (name == "raan") f.raanDegrees = number;
    if (name == "obliquity") f.obliquityDegrees = number;
    if (name == "steering" && value == "edelbaum") f.steering = reference::Steering::Edelbaum;
    if (name == "target-a" || name == "target-i") {
        if (!f.targetOrbit) f.targetOrbit.emplace();
        (name == "target-a" ? f.targetOrbit->a : f.targetOrbit->iDegrees.emplace()) = number;
    }
    if (name == "shadow-model")
        f.shadowModel = value == "conical" ? reference::ShadowModel::Conical : reference::ShadowModel::Cylinder;
    if (name == "model" && value == "power") f.power.emplace();
    if (f.power) {
        if (name == "power") f.power->power = number;
        if (name == "power-decay") f.power->decayPercent = number;
        if (name == "bus-power") f.power->bus = number;
        if (name == "efficiency") f.power->efficiency = number;
        if (name == "isp") f.power->isp = number;
        if (name == "power-min") f.power->powerMin = number;
        if (name == "power-max") f.power->powerMax = number;
    }
    if (name == "duty") {
        const auto slash = value.find('/');
        f.duty = reference::Duty{std::strtod(value.substr(0, slash).c_str(), nullptr),
                                 std::strtod(value.substr(slash + 1).c_str(), nullptr)};
    }
}

// A column of the program's end row by its name, where the program has it.
std::optional<double> EndColumn(const study::FlightResult& result, std::string_view name) {
    for (std::size_t k = 0; k < std::size(sim::FlightCsvColumns); ++k)
        if (name == sim::FlightCsvColumns[k].name) return result.endRow[k];
    return std::nullopt;
}

std::string CompareByOptions(const OptionCase& c) {
    Object o;
    o("name", c.name);
    study::FlightSetup setup;
    for (const auto& [name, value] : c.options) {
        const study::FlightOption* option = study::FindFlightOption(name);
        if (!option) return o("skipped", std::string("the program has no --") + name).Text();
        const std::string refused = option->kind == study::OptionKind::Switch
                                        ? study::SetFlightOption(setup, *option, 1.0, name)
                                        : study::SetFlightOption(setup, *option, std::string_view(value), value);
        if (!refused.empty()) return o("skipped", std::string("--") + name + " " + value + ": " + refused).Text();
    }
    reference::Flight flight = ToReference(setup);
    for (const auto& [name, value] : c.options) ApplyToReference(flight, name, value);
    if (flight.targetOrbit && flight.targetOrbit->aTolerance == 1000 && setup.physics.HasTarget())
        flight.targetOrbit->aTolerance = setup.physics.targetATol;

    std::atomic<int> stop{0};
    study::FlyControl control;
    control.stop = &stop;
    control.maxEvaluations = 100'000'000;  // a law that does not get there stops in a minute or so
    auto sink = [&](double time, const sim::StateVector&, const sim::PointSample&, double, double) {
        if (c.until && time >= *c.until) stop = 1;
    };
    const study::FlightResult program =
        study::Fly(setup, control, sink, [](double, const sim::StateVector&, const sim::PointSample&) {});
    o("program_end", study::EndName(program.end))("program_flight_s", program.flightTime);
    o("program_target_s", program.events.target ? std::optional<double>(program.events.target->time) : std::nullopt);
    o("program_thrust_s", program.thrustSeconds)("program_shadow_s", program.shadowSeconds);
    for (const char* column : {"a_m", "e", "i_deg", "raan_deg", "z_m", "dv_m_s"})
        if (const auto value = EndColumn(program, column)) o(std::string("program_end_") + column, *value);
    if (c.againstEdelbaum) {
        const Real i0 = flight.inclinationDegrees * Degree;
        const Real iT =
            flight.targetOrbit && flight.targetOrbit->iDegrees ? *flight.targetOrbit->iDegrees * Degree : i0;
        const reference::EdelbaumTransfer e =
            reference::Edelbaum(flight.radiusBgn, flight.targetOrbit ? flight.targetOrbit->a : flight.radiusEnd,
                                std::abs(i0 - iT), flight.acceleration);
        return o("edelbaum_s", e.time)("edelbaum_delta_v_m_s", e.deltaV).Text();
    }
    try {
        reference::Integrator ref(flight, reference::Settings{});
        Real tEnd = c.until ? static_cast<Real>(program.flightTime) : 31558464.0L;
        if (const auto law = ref.EdelbaumEnd()) tEnd = std::min(tEnd, *law);
        if (c.until)
            ref.AdvanceTo(tEnd);
        else
            ref.AdvanceToTarget(tEnd);
        const reference::Orbit end = reference::Elements(ref.Now());
        Real dark = 0;
        for (const reference::ShadowArc& arc : ref.ShadowArcs()) dark += arc.exit.value_or(ref.Time()) - arc.entry;
        o("reference_end_s", ref.Time())("reference_target_s", ref.TargetTime())("reference_thrust_s",
                                                                                 ref.ThrustingTime());
        o("reference_shadow_s", dark)("reference_end_a_m", end.a)("reference_end_e", end.e);
        o("reference_end_i_deg", end.i / Degree)("reference_end_raan_deg", end.raan / Degree);
        o("reference_edelbaum_s", ref.EdelbaumEnd());
    } catch (const reference::Failure& f) {
        o("reference_failure", std::string(f.what()));
    }
    return o.Text();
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
    const auto closed = ReferenceChecks(quick);
    std::vector<std::string> closedForms(closed.size());
    const std::vector<OptionCase> optionCases = quick ? std::vector<OptionCase>{} : OptionCases();
    std::vector<std::string> byOptions(optionCases.size());
    // The longest first: the self-checks and the closed forms, then the cases as listed.
    const std::size_t before = checks.size() + closed.size() + optionCases.size();
    ForEach(before + cases.size(), jobs, [&](std::size_t i) {
        if (i < checks.size())
            self[i] = checks[i]();
        else if (i < checks.size() + closed.size())
            closedForms[i - checks.size()] = closed[i - checks.size()]();
        else if (i < before)
            byOptions[i - checks.size() - closed.size()] =
                CompareByOptions(optionCases[i - checks.size() - closed.size()]);
        else
            results[i - before] = Compare(cases[i - before], reference::Settings{});
    });

    std::string text =
        "{\"short\": " + Json(quick) + ",\n\"reference\": {\"tolerance\": " + Json(reference::Settings{}.tolerance);
    for (const std::string& s : self) text += ", " + s;
    text += "},\n\"closed_forms\": [\n";
    for (std::size_t i = 0; i < closedForms.size(); ++i) text += (i ? ",\n" : "") + closedForms[i];
    text += "\n],\n\"option_cases\": [\n";
    for (std::size_t i = 0; i < byOptions.size(); ++i) text += (i ? ",\n" : "") + byOptions[i];
    text += "\n],\n\"cases\": [\n";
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
