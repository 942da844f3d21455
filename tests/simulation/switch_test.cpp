// SPDX-License-Identifier: GPL-3.0-or-later
// Where a switch of the transfer physics meets a step, on both integrators: shadow passages
// shorter than a step, a coast arc inside one, two switches in one step in time order, the
// rows found after a switch, the fuel bound of a mass that pauses or slows, and the rows the
// observer is told in time order.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "example_params.h"
#include "flight.h"
#include "flight_run_impl.h"
#include "flown.h"
#include "recording_window.h"
#include "study_dynamics.h"
#include "study_run_impl.h"
#include "transfer_dynamics.h"

namespace {

constexpr double Mu = sim::EarthMu;
constexpr double Pi = std::numbers::pi;
constexpr double Inf = std::numeric_limits<double>::infinity();

struct Row {
    double time;
    sim::StateVector state;
    bool crossing;
};
struct Rows {
    study::FlightResult result;
    std::vector<Row> rows;  // the output points and the crossings, as told
};

// The flight of setup on the integrator (Merson at `accuracy`, DOP853 at rtol when above 0),
// stopped at the first output point past `until`.
Rows FlyRows(study::FlightSetup setup, double rtol, double until = Inf) {
    if (rtol > 0) {
        setup.integration.integrator = study::Integrator::Dop853;
        setup.integration.rtol = rtol;
    }
    Rows f;
    std::atomic<int> stop{0};
    study::FlyControl control;
    control.stop = &stop;
    control.integration = setup.integration;
    f.result = study::Fly(
        setup, control,
        [&](double time, const sim::StateVector& state, const sim::PointSample&, double, double) {
            f.rows.push_back({time, state, false});
            if (time > until) stop.store(1);
        },
        [&](double time, const sim::StateVector& state, const sim::PointSample&) {
            f.rows.push_back({time, state, true});
        });
    return f;
}

const sim::StateVector& LastPoint(const Rows& f) {
    for (auto it = f.rows.rbegin(); it != f.rows.rend(); ++it)
        if (!it->crossing) return it->state;
    return f.rows.front().state;
}

// An unpowered circle of radius r from (r, 0) counter-clockwise, with the shadow.
study::FlightSetup ShadowedCircle(double r, double sunDegrees, int accuracy) {
    study::FlightSetup s;
    s.inputs.Acceleration = 0;
    s.inputs.RadiusBgn = r;
    s.inputs.V = std::sqrt(Mu / r);
    s.inputs.RadiusEnd = 1e12;
    s.inputs.Accuracy = accuracy;
    s.physics.steering = sim::Steering::Prograde;
    s.physics.shadow = true;
    s.physics.sunAngle = sunDegrees;
    return s;
}

// The circle's time in shadow up to t: the arcs [pi - half, pi + half] from the Sun.
double CircleShadowUpTo(double r, double sunDegrees, double t) {
    const double omega = std::sqrt(Mu / (r * r * r)), period = 2 * Pi / omega;
    const double half = std::asin(sim::EarthRadius / r), sun = sunDegrees * Pi / 180;
    double total = 0;
    for (int k = -2; k * period < t + period; ++k) {
        const double in = (sun + Pi - half) / omega + k * period, out = in + 2 * half / omega;
        total += std::max(0.0, std::min(t, out) - std::max(0.0, in));
    }
    return total;
}

// A geostationary circle's passages (4 150 s) are shorter than DOP853's steps at 1e-7
// (7 600 s), which stepped over most of them. Every one is found at every tolerance, the
// error falling with it; a start in the shadow (the Sun at 180 degrees) counts from 0.
TEST(Switch, EveryShadowPassageOfALongStepIsFound) {
    struct Case {
        double r, sun, rtol;
        int accuracy;
        double bound;  // s, on the shadow time of 20 days
    };
    const double geo = 42164e3;
    for (const Case& c : {Case{geo, 90, 1e-7, 8, 1e-2}, Case{geo, 90, 1e-9, 8, 1e-4}, Case{geo, 90, 1e-11, 8, 1e-6},
                          Case{geo, 90, 0, 5, 1}, Case{geo, 90, 0, 8, 1e-3}, Case{geo, 180, 1e-8, 8, 1e-3},
                          Case{geo, 180, 0, 8, 1e-3}, Case{7e6, 180, 1e-10, 10, 1e-3}, Case{7e6, 180, 0, 10, 1e-3}}) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << ", sun " << c.sun << ", rtol " << c.rtol << ", accuracy "
                                        << c.accuracy);
        const Rows f = FlyRows(ShadowedCircle(c.r, c.sun, c.accuracy), c.rtol, 20 * 86400);
        const sim::StateVector& end = LastPoint(f);
        double t = 0;
        for (const Row& row : f.rows)
            if (!row.crossing) t = row.time;
        EXPECT_NEAR(end[sim::ShadowTime], CircleShadowUpTo(c.r, c.sun, t), c.bound);
        EXPECT_NEAR(end[sim::ShadowTime] + end[sim::ThrustTime], t, 1e-6 * t);
    }
}

// Off the Sun's plane an orbit grazes the cylinder at the ends of an eclipse season: passages
// of minutes between two tests in light, which the passage's shortest length across the
// shadow does not bound. Each is found by how long g keeps its sign from the tests around it:
// the passages and the time in shadow are those of the finest tolerance at every one. On
// Merson's steps of up to 1024 s, a passage of 115 s (the Sun at 10 degrees) and one of 467 s
// (2 degrees) went between two tests in light.
TEST(Switch, GrazingPassagesOfAnInclinedOrbitAreFound) {
    const double until = 3797 * 1024;  // 45 days
    // A passage: the time in shadow growing between two points after it stood still.
    auto passages = [](const Rows& f) {
        int count = 0;
        bool growing = false;
        double before = 0;
        for (const Row& row : f.rows) {
            if (row.crossing) continue;
            const bool grows = row.state[sim::ShadowTime] > before;
            if (grows && !growing) ++count;
            growing = grows;
            before = row.state[sim::ShadowTime];
        }
        return count;
    };
    // At the output point on `until` itself (a multiple of 2^10 s), which both flights pass.
    auto shadowAtUntil = [&](const Rows& f) {
        for (const Row& row : f.rows)
            if (!row.crossing && row.time == until) return row.state[sim::ShadowTime];
        ADD_FAILURE() << "no point at " << until;
        return 0.0;
    };
    struct Case {
        double sun;
        int least;    // passages of the finest flight, more than
        double rtol;  // DOP853 at rtol when above 0, else Merson at accuracy
        int accuracy;
        double bound;  // s, on the time in shadow
    };
    double finestSun = -1;
    Rows finest;
    for (const Case& c :
         {Case{355, 20, 1e-7, 8, 5}, Case{355, 20, 1e-8, 8, 1}, Case{355, 20, 1e-10, 8, 1e-2}, Case{10, 10, 0, 5, 2},
          Case{10, 10, 0, 6, 0.1}, Case{10, 10, 0, 7, 1e-2}, Case{2, 20, 0, 5, 2}, Case{2, 20, 0, 6, 0.1}}) {
        SCOPED_TRACE(testing::Message() << "sun " << c.sun << ", rtol " << c.rtol << ", accuracy " << c.accuracy);
        study::FlightSetup setup = ShadowedCircle(42164e3, c.sun, c.accuracy);
        setup.physics.obliquity = 23.44;
        setup.physics.sunTurning = true;
        setup.physics.inclination = 0.001;
        setup.discret = 10;
        if (finestSun != c.sun) {
            finest = FlyRows(setup, 1e-12, until);
            finestSun = c.sun;
            ASSERT_GT(passages(finest), c.least);
        }
        const Rows f = FlyRows(setup, c.rtol, until);
        EXPECT_EQ(passages(f), passages(finest));
        EXPECT_NEAR(shadowAtUntil(f), shadowAtUntil(finest), c.bound);
    }
}

// No passage is missed wherever the orbit is: the bound is half the shortest passage at the
// speed of a fall to half the periapsis (or the Earth's radius), and a turning Sun shortens it.
TEST(Switch, ShadowCheckIntervalIsHalfTheShortestPassage) {
    for (const double r : {7e6, 42164e3, 1e9}) {
        const double v = std::sqrt(Mu / r);
        const sim::Vec3 at{r, 0, 0}, along{0, v, 0};
        const double fall = std::sqrt(v * v + 2 * Mu * (1 / std::max(sim::EarthRadius, r / 2) - 1 / r));
        EXPECT_NEAR(sim::ShadowMaxCheck(at, along, false), sim::EarthRadius / fall, 1e-6 * sim::EarthRadius / fall);
        EXPECT_LT(sim::ShadowMaxCheck(at, along, true), sim::ShadowMaxCheck(at, along, false));
        // Below the circle's own passage, 2 R / v at least, by half and more.
        EXPECT_LT(sim::ShadowMaxCheck(at, along, true), sim::EarthRadius / v);
    }
}

// The Q-law's coast arcs, shorter than DOP853's long steps toward an eccentric target, were
// missed or mis-timed there (178 s early at 1e-9, 231 s late at 1e-11): the arrival now
// agrees with the Merson's and falls in with the tolerance.
TEST(Switch, QLawCoastArrivesAlikeOnBothIntegrators) {
    study::FlightSetup s;
    s.inputs.RadiusEnd = 1e8;
    s.physics.steering = sim::Steering::QLaw;
    s.physics.targetA = 2e7;
    s.physics.targetE = 0.3;
    s.physics.qlawEffectivity = 0.5;
    s.physics.j2 = true;
    const Rows best = FlyRows(s, 1e-13);
    ASSERT_EQ(best.result.end, sim::RunEnd::TargetOrbit);
    struct Case {
        double rtol;
        int accuracy;
        double bound;  // s
    };
    for (const Case& c : {Case{1e-9, 8, 2}, Case{1e-11, 8, 0.02}, Case{0, 8, 0.05}}) {
        s.inputs.Accuracy = c.accuracy;
        const Rows f = FlyRows(s, c.rtol);
        ASSERT_EQ(f.result.end, sim::RunEnd::TargetOrbit);
        EXPECT_NEAR(f.result.flightTime, best.result.flightTime, c.bound) << c.rtol << ", " << c.accuracy;
        EXPECT_NEAR(*f.result.thrustSeconds, *best.result.thrustSeconds, c.bound) << c.rtol << ", " << c.accuracy;
    }
}

// On the Merson, a target crossing in the step of a shadow entry before it was searched
// over the step flown with the thrust on (3.476 s of thrust too many, a 68.8 m long): it is
// searched from the entry, as DOP853 and 1-s output points find it.
TEST(Switch, ACrossingAfterASwitchInTheSameStepIsFlownSwitched) {
    study::FlightSetup s;
    s.inputs.RadiusBgn = 7e6;
    s.inputs.V = 7546.049108166282;
    s.inputs.Acceleration = 0.01;
    s.inputs.RadiusEnd = 7389663.22107369;
    s.inputs.Accuracy = 10;
    s.physics.steering = sim::Steering::Prograde;
    s.physics.shadow = true;
    const Rows dop = FlyRows(s, 1e-13);
    ASSERT_TRUE(dop.result.events.target);
    for (const int discret : {6, 0}) {
        s.discret = discret;
        const Rows f = FlyRows(s, 0);
        ASSERT_TRUE(f.result.events.target);
        const sim::StateVector &a = f.result.events.target->state, &b = dop.result.events.target->state;
        EXPECT_NEAR(a[sim::ThrustTime], b[sim::ThrustTime], 1e-4) << discret;
        EXPECT_NEAR(a[sim::ShadowTime], b[sim::ShadowTime], 1e-4) << discret;
        EXPECT_NEAR(std::hypot(a[sim::VelX] - b[sim::VelX], a[sim::VelY] - b[sim::VelY]), 0, 1e-5) << discret;
    }
}

// Two Restart rows of a dynamics of the test's own at fixed times, 0.25 s apart inside one
// step, the later one first in the table: each run lands on both, in time order, and finds
// the later after the switch at the earlier (its g taken afresh there). The earlier switch
// turns the thrust up 100 000-fold, so that the step after it, of the size before, is
// rejected: the later switch is found in the step after a rejected one.
struct TwoSwitches {
    sim::StudyDynamics equations, strong;
    bool kicked = false;
    double Radius = 0;
    std::vector<double>* met = nullptr;
    explicit TwoSwitches(const sim::FlightParams& fp) : equations(fp), strong(Strong(fp)) {}
    static sim::FlightParams Strong(sim::FlightParams fp) {
        fp.Thrust *= 1e5;
        return fp;
    }
    void Eval(double time, const sim::StateVector& state, sim::StateVector& deriv) {
        sim::StudyDynamics& d = kicked ? strong : equations;
        d.Eval(time, state, deriv);
        Radius = d.Radius;
    }
    static constexpr double At[] = {0, 100.25, 100};  // s, by tag
    void AddEvents(sim::EventTable& table) const {
        for (const int tag : {1, 2})
            table.Add(
                {sim::EventKind::Other, sim::EventAction::Restart, 0, true, 1, false, tag, sim::RunEnd::Fault, false});
    }
    double G(const sim::EventRow& row, double time, const sim::StateVector&) const { return time - At[row.tag]; }
    void OnEvent(const sim::EventRow& row, double time, const sim::StateVector&) {
        if (row.tag == 2) kicked = true;
        if (met) met->push_back(time);
    }
};

TEST(Switch, TwoSwitchesInOneStepActInTimeOrder) {
    sim::FlightParams fp = ExampleParams(true);
    fp.RadiusEnd = 6.6e6;
    for (const double rtol : {0.0, 1e-8, 1e-12}) {
        std::vector<double> met;
        TwoSwitches dynamics(fp);
        dynamics.met = &met;
        RecordingObserver window;
        window.keepTexts = false;
        Flown f;
        if (rtol > 0) {
            sim::StudyRunOf<TwoSwitches> run(fp, dynamics, 6, window, {rtol, 0});
            f = FlyToTheEnd(run, window);
        } else {
            sim::FlightRunOf<TwoSwitches> run(fp, dynamics, 6, window);
            f = FlyToTheEnd(run, window);
        }
        ASSERT_EQ(met.size(), 2u) << rtol;
        EXPECT_NEAR(met[0], 100, 1e-9) << rtol;
        EXPECT_NEAR(met[1], 100.25, 1e-9) << rtol;
        EXPECT_EQ(f.events.restarts, 2u);
        EXPECT_GT(f.counts.rejected, 0u) << rtol;
    }
}

// The coast's thruster comes back on above where it went off, and at every threshold of the
// range 0..1 it comes back on at all: above 0.999 the switch-back lay above 1, and the
// flight coasted for ever.
TEST(Switch, CoastSwitchesBackAboveItsThresholdAcrossTheRange) {
    study::FlightSetup s;
    s.inputs.RadiusEnd = 1e8;
    s.physics.steering = sim::Steering::QLaw;
    s.physics.targetA = 9e6;
    s.physics.targetE = 0.2;
    for (const double threshold : {0.3, 0.9985, 0.999, 0.9995, 1.0}) {
        s.physics.qlawEffectivity = threshold;
        sim::FlightParams fp;
        ASSERT_TRUE(study::MakeParams(s, fp));
        const sim::TransferDynamics d(fp);
        sim::EventRow entry, exit;
        entry.tag = sim::TransferDynamics::CoastEntry;
        exit.tag = sim::TransferDynamics::CoastExit;
        const sim::StateVector start = sim::StartState(fp);
        const double band = d.G(exit, 0, start) - d.G(entry, 0, start);
        EXPECT_GE(band, 0.5e-3) << threshold;
        EXPECT_LE(band, 1e-3 * (1 + 1e-12)) << threshold;
        for (const double rtol : {0.0, 1e-10}) {
            const Rows f = FlyRows(s, rtol, 86400);
            const sim::StateVector& end = LastPoint(f);
            EXPECT_GT(end[sim::ThrustTime], 0.01 * 86400) << threshold << ", rtol " << rtol;
            EXPECT_LT(end[sim::ThrustTime], 86400) << threshold << ", rtol " << rtol;
        }
    }
}

// The fuel bound where the mass does not fall at the full flow: paused in shadow, throttled
// by the Q-law (from a point of a flight where the law throttles to 0.11, with a mass that
// runs out there). The bound is where the mass reaches it, on both runs.
TEST(Switch, FuelBoundWhereTheMassPausesOrSlows) {
    study::FlightSetup shadowed;
    shadowed.constant = false;
    shadowed.inputs.MassFlow = 0.05;
    shadowed.inputs.RadiusEnd = 1e9;
    shadowed.physics.shadow = true;
    for (const double rtol : {0.0, 1e-11}) {
        const Rows f = FlyRows(shadowed, rtol);
        ASSERT_EQ(f.result.end, sim::RunEnd::OutOfFuel) << rtol;
        ASSERT_TRUE(f.result.events.fuel);
        const sim::StateVector& at = f.result.events.fuel->state;
        EXPECT_NEAR(at[sim::Mass], 1000, 1e-6) << rtol;
        EXPECT_NEAR(at[sim::ThrustTime], 9000 / 0.05, 1e-3) << rtol;
        EXPECT_NEAR(at[sim::ThrustTime] + at[sim::ShadowTime], f.result.events.fuel->time,
                    1e-6 * f.result.events.fuel->time)
            << rtol;
    }

    study::FlightSetup q;
    q.constant = false;
    q.inputs.MassFlow = 0.05;
    q.inputs.RadiusEnd = 1e8;
    q.physics.steering = sim::Steering::QLaw;
    q.physics.targetA = 6e6;
    q.physics.targetE = 0.05;
    const Rows before = FlyRows(q, 0, 4416);
    const sim::StateVector& s = LastPoint(before);
    sim::FlightParams fp;
    ASSERT_TRUE(study::MakeParams(q, fp));
    // The same state turned onto +x (the law has no direction of its own), with a light craft
    // whose thrust is too small to move it far: its mass runs out inside the throttled arc.
    const double r = std::hypot(s[sim::PosX], s[sim::PosY]);
    fp.RadiusBgn = r;
    fp.VelX0 = (s[sim::PosX] * s[sim::VelX] + s[sim::PosY] * s[sim::VelY]) / r;
    fp.VelY0 = (s[sim::PosX] * s[sim::VelY] - s[sim::PosY] * s[sim::VelX]) / r;
    fp.Mass0 = 100;
    fp.MassFlow = 3;
    fp.Thrust = 1e-3;
    for (const double rtol : {0.0, 1e-11}) {
        RecordingObserver window;
        window.keepTexts = false;
        Flown f;
        if (rtol > 0) {
            sim::StudyRunOf<sim::TransferDynamics> run(fp, sim::TransferDynamics(fp), 2, window, {rtol, 0});
            f = FlyToTheEnd(run, window);
        } else {
            sim::FlightRunOf<sim::TransferDynamics> run(fp, 2, window);
            f = FlyToTheEnd(run, window);
        }
        ASSERT_EQ(f.end, sim::RunEnd::OutOfFuel) << rtol;
        ASSERT_TRUE(f.events.fuel);
        const sim::StateVector& at = f.events.fuel->state;
        EXPECT_NEAR(at[sim::Mass], 10, 1e-9) << rtol;
        // Throttled: the time thrusting (the throttle's integral) is the mass over the flow,
        // well short of the flight time.
        EXPECT_NEAR(at[sim::ThrustTime], 30, 1e-6) << rtol;
        EXPECT_GT(f.events.fuel->time, 50) << rtol;
    }
}

// The rows the observer is told, output points and crossings, come in strictly increasing
// time on both runs, a crossing at an output point's own time (the fuel of 0.5 kg/s at
// 18 000 s, a point every 16 s) being that point; with the mass flowing, the mass never rises
// from row to row.
TEST(Switch, ToldRowsStrictlyIncreaseInTime) {
    std::vector<study::FlightSetup> setups;
    {
        study::FlightSetup s;  // the window's equations, the fuel at a point's time
        s.constant = false;
        s.inputs.MassFlow = 0.5;
        s.inputs.RadiusEnd = 1e9;
        s.discret = 4;
        setups.push_back(s);
        s.physics.j2 = true;  // the same on the transfer equations
        setups.push_back(s);
    }
    {
        study::FlightSetup s;  // a target crossing in the step of a shadow entry
        s.constant = false;
        s.inputs.RadiusBgn = 7e6;
        s.inputs.V = 7546.049108166282;
        s.inputs.MassFlow = 1;
        s.inputs.RadiusEnd = 7389663.22107369;
        s.physics.steering = sim::Steering::Prograde;
        s.physics.shadow = true;
        setups.push_back(s);
    }
    {
        study::FlightSetup s;  // coast and shadow switches toward a target orbit
        s.constant = false;
        s.inputs.MassFlow = 0.01;
        s.inputs.RadiusEnd = 1e8;
        s.physics.steering = sim::Steering::QLaw;
        s.physics.targetA = 9e6;
        s.physics.targetE = 0.2;
        s.physics.qlawEffectivity = 0.5;
        s.physics.shadow = true;
        setups.push_back(s);
    }
    for (std::size_t k = 0; k < setups.size(); ++k) {
        for (const double rtol : {0.0, 1e-10}) {
            const Rows f = FlyRows(setups[k], rtol);
            std::size_t crossings = 0;
            for (std::size_t i = 1; i < f.rows.size(); ++i) {
                crossings += f.rows[i].crossing;
                ASSERT_LT(f.rows[i - 1].time, f.rows[i].time) << "setup " << k << ", rtol " << rtol << ", row " << i;
                ASSERT_LE(f.rows[i].state[sim::Mass], f.rows[i - 1].state[sim::Mass])
                    << "setup " << k << ", rtol " << rtol << ", row " << i;
            }
            if (k >= 2) {
                EXPECT_GT(crossings, 0u) << "setup " << k << ", rtol " << rtol;
            }
        }
    }
}

}  // namespace
