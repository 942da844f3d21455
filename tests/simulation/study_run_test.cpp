// SPDX-License-Identifier: GPL-3.0-or-later
// The study integrator's run: the window's ends, crossings and observer calls from its
// interpolant, and a Restart row of the dynamics located and stepped from.
#include "study_run_impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "dynamics.h"
#include "example_params.h"
#include "flight_run.h"
#include "flown.h"
#include "recording_window.h"
#include "study_dynamics.h"
#include "transfer_dynamics.h"

namespace {

template <class Dynamics = sim::StudyDynamics>
Flown Fly(const sim::FlightParams& fp, double rtol, int discret = 6, double surfaceRadius = 0,
          std::uint64_t stopAfter = 0, const Dynamics* dynamics = nullptr) {
    RecordingObserver window;
    window.keepTexts = false;
    std::uint64_t polls = 0;
    if (stopAfter) window.onEvents = [&] { return ++polls >= stopAfter; };
    sim::StudyRunOf<Dynamics> run(fp, dynamics ? *dynamics : Dynamics(fp), discret, window, {rtol, 0}, surfaceRadius);
    return FlyToTheEnd(run, window);
}

double RadiusOf(const sim::StateVector& s) { return std::hypot(s[sim::PosX], s[sim::PosY]); }

// Output points at every multiple of the interval, each crossing told once between the
// points around it.
void ExpectCadence(const Flown& f, double interval) {
    for (std::size_t i = 0; i < f.points.size(); ++i) ASSERT_EQ(f.points[i].flightTime, interval * double(i + 1));
    for (const RecordingObserver::Told& c : f.crossings) {
        if (c.afterPoints > 0) {
            EXPECT_LT(f.points[c.afterPoints - 1].flightTime, c.time);
        }
        if (c.afterPoints < f.points.size()) {
            EXPECT_GT(f.points[c.afterPoints].flightTime, c.time);
        }
    }
}

// The example flights end as the window's do, at the output point after the target, their
// crossing within the geometry's and the tolerances' effect of the window's at accuracy 10.
TEST(StudyRun, ExampleFlightsEndAsTheWindowsDo) {
    for (bool constant : {true, false}) {
        SCOPED_TRACE(constant ? "constant" : "variable");
        const sim::FlightParams fp = ExampleParams(constant, 10);
        const Flown f = Fly(fp, 1e-12);
        RecordingObserver window;
        window.keepTexts = false;
        sim::FlightRun merson(fp, sim::example::DiscretSlider, window);
        ASSERT_EQ(merson.MainCalculation(), sim::RunEnd::TargetRadius);

        ASSERT_EQ(f.end, sim::RunEnd::TargetRadius);
        ASSERT_TRUE(f.events.target);
        EXPECT_NEAR(f.events.target->time, merson.Events().target->time, 2e-4);
        EXPECT_NEAR(RadiusOf(f.events.target->state), fp.RadiusEnd, 1e-6);
        EXPECT_EQ(f.flightTime, merson.FlightTime());
        EXPECT_EQ(f.counts.points, merson.Counts().points);
        EXPECT_EQ(f.points.size(), f.counts.points);
        ExpectCadence(f, 64);
        ASSERT_EQ(f.crossings.size(), 1u);
        EXPECT_EQ(f.crossings[0].time, f.events.target->time);
        EXPECT_NEAR(f.points.back().radiusValue, window.points.back().radiusValue, 1e-2);
        // One evaluation to start, eleven a try and one more an accepted one, three for each
        // step's interpolant (every step here has output points).
        EXPECT_EQ(f.counts.backward, 0u);
        const std::uint64_t most = 1 + 11 * f.counts.rejected + 15 * f.counts.steps;
        EXPECT_LE(f.counts.evaluations, most);
        EXPECT_GE(f.counts.evaluations, most - 3 * 10);  // the first steps are shorter than 64 s
        EXPECT_EQ(f.events.evaluations, 0u);
        EXPECT_LT(f.counts.evaluations, merson.Counts().evaluations / 10);
    }
}

// How the study equations differ from the window's: flown on DOP853 both, the window's
// geometry (the polar angle with the 15-digit pi) moves the example's crossing 4.2e-5 s
// earlier (2.6e-5 s for the mass-flow model), as the independent integration finds.
TEST(StudyRun, TheWindowsPolarAngleAloneMovesTheCrossing) {
    for (const auto& [constant, shift] : {std::pair{true, -4.20e-5}, std::pair{false, -2.55e-5}}) {
        const sim::FlightParams fp = ExampleParams(constant);
        const double study = Fly(fp, 1e-13).events.target->time;
        const double window = Fly<sim::FixedAngleDynamics>(fp, 1e-13).events.target->time;
        EXPECT_NEAR(window - study, shift, 3e-6) << (constant ? "constant" : "variable");
    }
}

// The crossing error falls with the tolerance: against the flight at 1e-14, ten times and
// more for each decade down to the interpolant's floor.
TEST(StudyRun, CrossingErrorFallsWithTheTolerance) {
    const sim::FlightParams fp = ExampleParams(true);
    const double best = Fly(fp, 1e-14).events.target->time;
    double previous = INFINITY;
    for (double rtol : {1e-8, 1e-9, 1e-10, 1e-11}) {
        const double error = std::fabs(Fly(fp, rtol).events.target->time - best);
        EXPECT_LT(error, previous / 10) << rtol;
        previous = error;
    }
}

// The window's other ends: the surface (at its crossing, the flight's time), the fuel (its
// crossing at the linear mass's time, the end at the point after it), the time limit, a
// stop, a fault; and a target passed at the start.
TEST(StudyRun, OtherEnds) {
    sim::FlightParams braking = ExampleParams(true);
    braking.Tetta = 0;  // against the motion: inwards
    const Flown surface = Fly(braking, 1e-10, 6, 6.4e6);
    ASSERT_EQ(surface.end, sim::RunEnd::Surface);
    ASSERT_TRUE(surface.events.surface);
    EXPECT_NEAR(RadiusOf(surface.events.surface->state), 6.4e6, 1e-6);
    EXPECT_EQ(surface.flightTime, surface.events.surface->time);
    EXPECT_GT(surface.flightTime, surface.points.back().flightTime);
    EXPECT_NEAR(surface.events.minRadius, 6.4e6, 1e-6);
    ExpectCadence(surface, 64);

    sim::FlightParams thirsty = ExampleParams(false);
    thirsty.MassFlow = 0.01;  // 900 000 s to the fuel bound, and never at the target
    thirsty.ExhaustVel = 1000;
    thirsty.Thrust = thirsty.ExhaustVel * thirsty.MassFlow;
    thirsty.RadiusEnd = 1e9;
    const Flown fuel = Fly(thirsty, 1e-10);
    ASSERT_EQ(fuel.end, sim::RunEnd::OutOfFuel);
    ASSERT_TRUE(fuel.events.fuel);
    EXPECT_NEAR(fuel.events.fuel->time, 900000, 1e-6);
    EXPECT_NEAR(fuel.events.fuel->state[sim::Mass], 1000, 1e-9);
    EXPECT_EQ(fuel.flightTime, 900032);  // the first output point after it
    ExpectCadence(fuel, 64);

    sim::FlightParams outward = ExampleParams(true);
    outward.Tetta = sim::Pi / 2;  // never reaches the target
    const Flown year = Fly(outward, 1e-8, 10);
    EXPECT_EQ(year.end, sim::RunEnd::TimeLimit);
    EXPECT_EQ(year.flightTime, 30819 * 1024);  // the first output point at or past 365.26 days

    const Flown stopped = Fly(ExampleParams(true), 1e-10, 6, 0, 5000);
    EXPECT_EQ(stopped.end, sim::RunEnd::Stopped);
    EXPECT_EQ(stopped.counts.evaluations, 5000u);

    sim::FlightParams falling = ExampleParams(true);
    falling.VelY0 = 0;  // straight down through the centre
    falling.Thrust = 0;
    EXPECT_EQ(Fly(falling, 1e-10).end, sim::RunEnd::Fault);

    sim::FlightParams beyond = ExampleParams(true);
    beyond.RadiusEnd = 6e6;
    const Flown atStart = Fly(beyond, 1e-10);
    EXPECT_EQ(atStart.end, sim::RunEnd::TargetRadius);
    EXPECT_EQ(atStart.events.target->time, 0);
    EXPECT_EQ(atStart.points.size(), 1u);
}

// A radius that passes the target only between a step's ends, seen first at an output point
// inside the step: the crossing is still found, before that point, on the bound.
TEST(StudyRun, ACrossingSeenFirstAtAnOutputPointIsFound) {
    sim::FlightParams coast = ExampleParams(true);
    coast.Thrust = 0;
    const double e = 0.4, perigee = coast.RadiusBgn;
    coast.VelY0 = std::sqrt(sim::EarthMu * (1 + e) / perigee);
    coast.RadiusEnd = perigee * (1 + e) / (1 - e) - 1000;  // a kilometre under the apogee
    int seenInside = 0;
    for (double rtol : {1e-6, 1e-7, 1e-8, 1e-9}) {
        for (int discret : {2, 4, 6, 8}) {
            const Flown f = Fly(coast, rtol, discret);
            ASSERT_EQ(f.end, sim::RunEnd::TargetRadius) << rtol << " " << discret;
            ASSERT_TRUE(f.events.target) << rtol << " " << discret;
            EXPECT_NEAR(RadiusOf(f.events.target->state), coast.RadiusEnd, 1e-3);
            EXPECT_LT(f.events.target->time, f.flightTime);
            ASSERT_EQ(f.crossings.size(), 1u);
            EXPECT_EQ(f.crossings[0].afterPoints, f.points.size() - 1);
            seenInside += f.events.target->time > f.flightTime - 2 * std::ldexp(1.0, discret);
        }
    }
    EXPECT_GT(seenInside, 0);
}

// A dynamics with a row of its own: the thrust only above the x axis, switched where the
// flight crosses it. Each switch is a Restart: the step ends on the crossing and the next
// starts there, so the error still falls with the tolerance as in a smooth flight.
struct HalfThrust {
    sim::StudyDynamics full, coast;
    bool on = true;
    double Radius = 0;

    explicit HalfThrust(const sim::FlightParams& fp) : full(fp), coast(Coasting(fp)) {}
    static sim::FlightParams Coasting(sim::FlightParams fp) {
        fp.Thrust = 0;
        return fp;
    }
    void Eval(double t, const sim::StateVector& s, sim::StateVector& d) {
        sim::StudyDynamics& dyn = on ? full : coast;
        dyn.Eval(t, s, d);
        Radius = dyn.Radius;
    }
    void AddEvents(sim::EventTable& table) const {
        sim::EventRow row;
        row.action = sim::EventAction::Restart;
        row.repeats = true;
        row.direction = 0;
        table.Add(row);
    }
    double G(const sim::EventRow&, double, const sim::StateVector& s) const { return s[sim::PosY]; }
    void OnEvent(const sim::EventRow&, double, const sim::StateVector& s) { on = s[sim::PosY] > 0; }
};

TEST(StudyRun, RestartRowsAreLocatedAndSteppedFrom) {
    sim::FlightParams fp = ExampleParams(true);
    fp.PosY0 = 1000;  // above the axis: the thrust is on from the start
    fp.RadiusEnd = 8e6;
    const Flown best = Fly<HalfThrust>(fp, 1e-14);
    ASSERT_EQ(best.end, sim::RunEnd::TargetRadius);
    // About a hundred revolutions at the slow rate of half a thrust, two switches each.
    EXPECT_GT(best.events.restarts, 100u);
    ExpectCadence(best, 64);
    // Each decade of the tolerance lowers the error, by about as much as in a smooth flight
    // over the four decades (15 times a decade there).
    double previous = INFINITY, first = 0;
    for (double rtol : {1e-8, 1e-9, 1e-10, 1e-11, 1e-12}) {
        const Flown f = Fly<HalfThrust>(fp, rtol);
        EXPECT_EQ(f.events.restarts, best.events.restarts);
        const double error = std::fabs(f.events.target->time - best.events.target->time);
        EXPECT_LT(error, previous) << rtol;
        if (first == 0) first = error;
        previous = error;
    }
    EXPECT_GT(first / previous, 1e4);
}

// Keeps the latest output point; of every point, or (every false) of the last only.
struct LastPoint : sim::RunObserver {
    bool every = true;
    std::uint64_t calls = 0;
    double time = -1;
    sim::StateVector state{};
    void OutputPoint(double t, const sim::StateVector& s, double, double) override {
        ++calls;
        time = t;
        state = s;
    }
    bool Poll() override { return false; }
    bool EveryPoint() const override { return every; }
};

template <class Dynamics>
void ExpectTheLastPointOnly(const sim::FlightParams& fp, const Dynamics& dynamics, int discret, sim::RunEnd end,
                            double lastTime = -1) {
    LastPoint all, last;
    last.every = false;
    sim::StudyRunOf<Dynamics> a(fp, dynamics, discret, all, {});
    sim::StudyRunOf<Dynamics> b(fp, dynamics, discret, last, {});
    ASSERT_EQ(a.MainCalculation(), end) << discret;
    ASSERT_EQ(b.MainCalculation(), end) << discret;
    EXPECT_EQ(last.calls, 1u) << discret;
    if (lastTime >= 0) {
        EXPECT_EQ(all.time, lastTime);
    }
    EXPECT_EQ(b.Counts().points, a.Counts().points) << discret;
    EXPECT_EQ(b.Counts().evaluations, a.Counts().evaluations) << discret;
    EXPECT_EQ(last.time, all.time) << discret;
    for (int k = 1; k <= sim::ComponentsOf<Dynamics>(); ++k)
        EXPECT_EQ(last.state[k], all.state[k]) << discret << " " << k;
}

// A push of 1e153 m/s^2 along x, and a timer; `still`: the position stays where it is.
struct Runaway {
    static constexpr int Components = 7;
    double Radius = 0;
    bool still = false;
    void Eval(double, const sim::StateVector& s, sim::StateVector& d) {
        d = {};
        d[sim::VelX] = 1e153;
        d[sim::PosX] = still ? 0 : s[sim::VelX];
        d[sim::PosY] = still ? 0 : s[sim::VelY];
        d[6] = 1;
    }
};

// An observer of the last point only is handed that point, once, at the end: the point an
// observer of every point has last, whole (the timers too), at an end test and where a point's
// own radius fails (the point before it, inside the same step, is the last).
TEST(StudyRun, AnObserverOfTheLastPointGetsThatPointWhole) {
    sim::FlightParams fp = ExampleParams(true);
    fp.RadiusEnd = 7e6;
    fp.physics.steering = sim::Steering::Prograde;
    fp.physics.shadow = true;
    for (const int discret : {0, 6})
        ExpectTheLastPointOnly(fp, sim::TransferDynamics(fp), discret, sim::RunEnd::TargetRadius);

    // The steps grow sixfold, the one from 1.3 s to 8 s holds the points 2 to 8, and the
    // radius of the sixth overflows.
    fp = ExampleParams(true);
    fp.RadiusEnd = 1e300;
    ExpectTheLastPointOnly(fp, Runaway{}, 0, sim::RunEnd::Fault, 5);
    // Standing still, the speed of the fourteenth overflows, inside the step from 8 s to 48 s.
    ExpectTheLastPointOnly(fp, Runaway{.still = true}, 0, sim::RunEnd::Fault, 13);
}

}  // namespace
