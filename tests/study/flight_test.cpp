// SPDX-License-Identifier: GPL-3.0-or-later
// A flight flown through study::Fly: how close its crossing comes to Edelbaum's time where
// the summary gives that, and the rows it hands on, each crossing once and past its bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "example_params.h"
#include "flight.h"
#include "flight_csv.h"
#include "flight_setup.h"
#include "orbit.h"
#include "reference.h"
#include "transfer_dynamics.h"

namespace {

// The flight's rows as the CSV and the Python module get them: the start, then every output
// point and crossing in time order.
struct Rows {
    study::FlightResult result;
    std::vector<double> times;
    std::vector<sim::StateVector> states;
    std::vector<sim::PointSample> samples;
};

Rows FlyRows(const sim::FlightParams& fp, int discret, double surfaceRadius = 0, const study::Integration& on = {}) {
    Rows rows;
    rows.times.push_back(0);
    rows.states.push_back(sim::StartState(fp));
    rows.samples.push_back(sim::StartSample(fp));
    auto keep = [&](double time, const sim::StateVector& state, const sim::PointSample& sample) {
        rows.times.push_back(time);
        rows.states.push_back(state);
        rows.samples.push_back(sample);
    };
    study::FlyControl control;
    control.surfaceRadius = surfaceRadius;
    control.integration = on;
    rows.result = study::Fly(
        fp, discret, control,
        [&](double time, const sim::StateVector& state, const sim::PointSample& sample, double, double) {
            keep(time, state, sample);
        },
        keep);
    return rows;
}

double RadiusOf(const sim::StateVector& s) { return std::hypot(s[sim::PosX], s[sim::PosY]); }

// The end's row is one of the flight's rows, at the time it names.
void ExpectEndIsARow(const Rows& rows, const char* what) {
    const double time = rows.result.endRow[study::CsvColumn("time_s")];
    std::size_t at = 0;
    while (at + 1 < rows.times.size() && rows.times[at] != time) ++at;
    ASSERT_EQ(rows.times[at], time) << what;
    for (std::size_t k = 1; k < rows.times.size(); ++k)
        EXPECT_LT(rows.times[k - 1], rows.times[k]) << what << " row " << k;
}

// Edelbaum's time where the summary gives it, against the crossing, over flights drawn around
// the rule's bounds: starts up to 1 % off the circular speed, from 12 to 60 revolutions, the
// thrust up to 1.5 % of the gravity at the target. Every flight given a time crosses within
// the documented 1 % of it.
TEST(EdelbaumAgreement, WithinOnePercentWhereItIsGiven) {
    std::mt19937_64 draw(26);
    auto uniform = [&](double low, double high) {
        return low + (high - low) * static_cast<double>(draw() >> 11) * 0x1p-53;
    };
    int given = 0, withheld = 0;
    double worst = 0;
    std::string worstFlight;
    for (int i = 0; i < 80; ++i) {
        study::FlightSetup setup;
        setup.constant = i % 2 == 0;
        sim::FlightInputs& in = setup.inputs;
        in.Tetta = i % 5 == 0 ? 540 : 180;
        in.RadiusBgn = uniform(6.5e6, 2.5e7);
        in.RadiusEnd = in.RadiusBgn * (i % 7 < 2 ? uniform(1.005, 1.05) : uniform(1.05, 4));
        const double v0 = std::sqrt(sim::EarthMu / in.RadiusBgn), v1 = std::sqrt(sim::EarthMu / in.RadiusEnd);
        const double dv = v0 - v1;
        // Two thirds about the circle's bound, e = 2 |v/v0 - 1| up to 1.5e-3 dv/v0, the rest up to 1 %.
        const double off = i % 3 == 0 ? uniform(0, 0.01) : uniform(0, 0.75e-3) * dv / v0;
        in.V = v0 * (1 + (i % 4 < 2 ? off : -off));
        const double seconds = uniform(12, 60) * sim::TwoPi * in.RadiusBgn / v0;
        const double acceleration = dv / seconds;
        if (setup.constant) {
            in.Acceleration = acceleration;
        } else {
            in.Mass0 = 1000;
            in.ExhaustVel = uniform(2, 20) * dv;  // m1 from 61 % to 95 % of m0
            const double mass1 = in.Mass0 * std::exp(-dv / in.ExhaustVel);
            in.MassFlow = (in.Mass0 - mass1) / seconds;
        }
        const double thrustToGravity =
            (setup.constant ? acceleration : in.ExhaustVel * in.MassFlow / (in.Mass0 * std::exp(-dv / in.ExhaustVel))) /
            (sim::EarthMu / (in.RadiusEnd * in.RadiusEnd));
        if (thrustToGravity > 0.015) in.RadiusEnd = in.RadiusBgn * 1.001;  // a short hop: n/a
        sim::FlightParams fp;
        ASSERT_TRUE(study::MakeParams(setup, fp));
        const study::FlightResult r = study::Fly(fp, setup.discret, {}, {});
        if (!r.reference) {
            ++withheld;
            continue;
        }
        ++given;
        const std::string flight = std::to_string(i) + ": r0 " + std::to_string(in.RadiusBgn) + " r1 " +
                                   std::to_string(in.RadiusEnd) + " v " + std::to_string(in.V);
        ASSERT_EQ(r.end, sim::RunEnd::TargetRadius) << flight;
        ASSERT_TRUE(r.events.target) << flight;
        const double error = std::fabs(r.events.target->time - *r.reference) / *r.reference;
        EXPECT_LT(error, 0.01) << flight;
        if (error > worst) worst = error, worstFlight = flight;
    }
    // Both sides of the rule are drawn.
    EXPECT_GE(given, 20);
    EXPECT_GE(withheld, 20);
    RecordProperty("worst", std::to_string(worst) + " at " + worstFlight);
}

// The summary's reference only where the flight can reach it: not past the fuel bound, not
// past the year, and for Tetta by its direction.
TEST(EdelbaumAgreement, OnlyForAFlightThatReachesItsTarget) {
    struct Case {
        const char* what;
        void (*change)(study::FlightSetup&);
        bool given;
    };
    const Case cases[] = {
        // Out of fuel at 450 000 s; the spiral's own end mass is 5 % of the start's.
        {"out of fuel first",
         [](study::FlightSetup& s) {
             s.constant = false;
             s.inputs.ExhaustVel = 500;
             s.inputs.MassFlow = 0.02;
             s.inputs.RadiusEnd = 1e7;
         },
         false},
        {"beyond the year", [](study::FlightSetup& s) { s.inputs.Acceleration = 1.4e-4; }, false},
        {"Tetta 540", [](study::FlightSetup& s) { s.inputs.Tetta = 540; }, true},
        // The start: 0.999 % above circular, its apoapsis 6.84e6 m of a 7e6 m target.
        {"an ellipse reaching most of the way",
         [](study::FlightSetup& s) {
             s.inputs.V = 7862.020373622317;
             s.inputs.RadiusEnd = 7e6;
             s.inputs.Acceleration = 1e-4;
         },
         false},
    };
    for (const Case& c : cases) {
        study::FlightSetup setup;
        c.change(setup);
        sim::FlightParams fp;
        ASSERT_TRUE(study::MakeParams(setup, fp));
        EXPECT_EQ(sim::EdelbaumSeconds(fp).has_value(), c.given) << c.what;
    }
}

// A crossing at the very time of a row already handed on is that row, not a second one: a
// start beyond the target (the start's row), and a mass that reaches the fuel bound exactly
// at an output point (10 kg at 1/64 kg/s: 1 kg left at 576 s, the 36th point of 16 s).
TEST(CrossingRows, ACrossingAtARowsTimeIsThatRow) {
    struct Case {
        const char* what;
        sim::FlightParams fp;
        int discret;
        sim::RunEnd end;
        double time;
    };
    sim::FlightParams beyond = ExampleParams(true);
    beyond.RadiusEnd = beyond.RadiusBgn / 2;
    sim::FlightParams fuel = ExampleParams(false);
    fuel.Mass0 = 10;
    fuel.MassFlow = 1.0 / 64;
    fuel.ExhaustVel = 100;
    fuel.Thrust = fuel.ExhaustVel * fuel.MassFlow;
    fuel.RadiusEnd = 1e9;
    const Case cases[] = {
        {"a start beyond the target", beyond, 6, sim::RunEnd::TargetRadius, 0},
        {"the fuel bound at an output point", fuel, 4, sim::RunEnd::OutOfFuel, 576},
    };
    for (const Case& c : cases) {
        const Rows rows = FlyRows(c.fp, c.discret);
        ASSERT_EQ(rows.result.end, c.end) << c.what;
        const sim::Crossing* crossing = sim::EndCrossing(rows.result.end, rows.result.events);
        ASSERT_NE(crossing, nullptr) << c.what;
        ASSERT_EQ(crossing->time, c.time) << c.what;
        std::size_t at = 0;
        while (rows.times[at] != c.time) ++at;
        ASSERT_GT(rows.times.size(), at + 1) << c.what << ": the flight ended at the next output point";
        EXPECT_EQ(rows.states[at], crossing->state) << c.what;
        EXPECT_EQ(rows.result.endRow, sim::FlightCsvRow(c.fp, c.time, rows.states[at], rows.samples[at])) << c.what;
        ExpectEndIsARow(rows, c.what);
    }
}

// A crossing's row lies on or past its bound, never short of it, so that a reader finds the
// target reached at target_s and less than a tenth of the mass left at fuel_s.
TEST(CrossingRows, ACrossingIsAtOrPastItsBound) {
    for (const bool constant : {true, false})
        for (const int discret : {0, 3, 6, 10}) {
            sim::FlightParams fp = ExampleParams(constant);
            fp.RadiusEnd = 7e6;
            const Rows rows = FlyRows(fp, discret);
            ASSERT_TRUE(rows.result.events.target) << constant << " " << discret;
            EXPECT_GE(RadiusOf(rows.result.events.target->state), fp.RadiusEnd) << constant << " " << discret;
            EXPECT_GE(rows.result.endRow[study::CsvColumn("radius_m")], fp.RadiusEnd) << constant << " " << discret;
            ExpectEndIsARow(rows, "target");
        }
    for (const int discret : {0, 6, 10}) {
        sim::FlightParams fp = ExampleParams(false);
        fp.MassFlow = 0.0137;
        fp.ExhaustVel = 1000;
        fp.Thrust = fp.ExhaustVel * fp.MassFlow;
        const Rows rows = FlyRows(fp, discret);
        ASSERT_EQ(rows.result.end, sim::RunEnd::OutOfFuel) << discret;
        EXPECT_LE(rows.result.events.fuel->state[sim::Mass], fp.Mass0 * 0.1) << discret;
        ExpectEndIsARow(rows, "fuel");

        fp = ExampleParams(true);
        fp.Tetta = 0;
        const Rows down = FlyRows(fp, discret, 6378137);
        ASSERT_EQ(down.result.end, sim::RunEnd::Surface) << discret;
        EXPECT_LE(RadiusOf(down.result.events.surface->state), 6378137) << discret;
        ExpectEndIsARow(down, "surface");
    }
}

// The same bits, NaN included.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const sim::StateVector& a, const sim::StateVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const std::optional<sim::Crossing>& a, const std::optional<sim::Crossing>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (Same(a->time, b->time) && Same(a->state, b->state) && Same(a->sample.ux, b->sample.ux) &&
                   Same(a->sample.uy, b->sample.uy) && Same(a->sample.throttle, b->sample.throttle) &&
                   a->sample.shadowed == b->sample.shadowed && a->sample.coasting == b->sample.coasting));
}
bool Same(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || Same(*a, *b));
}

// A flight whose points nobody keeps (a sweep's row, a summary) skips what only an observer
// of every point reads; its result is the flight's with its points to the bit: the end, the
// counts, the times, the crossings, the end's row and the timers. Over both integrators and
// every end, flights through the Earth, a mass that runs out between points and makes the
// arithmetic fail, and radii that pass the target radius inside a step (an eccentric orbit
// at its apoapsis) whose end is back below it.
TEST(FlightKeptToItsEnd, IsTheFlightWithItsPoints) {
    struct Case {
        const char* options;
        std::uint64_t maxEvaluations = 0;
        bool dop853Only = false;  // a second on Merson
    };
    const Case cases[] = {
        {"radius-end=7e6"},
        {"radius-end=7e6 tetta=150 discret=0"},
        {"v=8500 acceleration=1e-4 radius-end=1.23e7"},
        {"v=8500 acceleration=1e-4 radius-end=1.2345e7 discret=3"},
        {"v=3000 radius-end=7e6"},
        {"v=0 acceleration=0 radius-end=7e6"},
        {"acceleration=1e-7 radius-end=7e6 discret=10", 0, true},
        {"radius-end=7e6", 5000},
        {"model=variable m0=1000 ve=3000 dmdt=0.3 radius-end=1e9"},
        {"model=variable m0=1000 ve=3000 dmdt=0.3 radius-end=1e9 discret=0"},
        {"model=variable m0=1000 ve=3000 dmdt=50 radius-end=1e9 discret=8"},
        {"steering=prograde shadow=1 acceleration=0.01 radius-end=8e6 sun-angle=60"},
        {"steering=prograde shadow=1 model=variable m0=1000 ve=3000 dmdt=0.3 radius-end=1e9"},
        {"steering=inertial tetta=150 acceleration=0.01 radius-end=9e6"},
        {"j2=1 shadow=1 sun-turning=1 acceleration=0.01 radius-end=9e6"},
        {"steering=qlaw acceleration=0.01 target-a=9e6 target-e=0.2 qlaw-effectivity=0.5"},
        {"steering=qlaw acceleration=0.01 target-a=9e6 target-e=0.1 radius-end=8.5e6"},
        {"steering=inertial tetta=0 v=0 acceleration=0.001 radius-end=7e6"},
        {"steering=prograde acceleration=1e-7 radius-end=7e6", 0, true},
        {"steering=prograde shadow=1 acceleration=0.01 radius-end=8e6", 5000},
        {"steering=prograde inclination=28.5 shadow=1 acceleration=0.01 radius-end=8e6 discret=3"},
        {"steering=qlaw inclination=28.5 acceleration=0.01 target-a=9e6 target-e=0.1"},
    };
    int partial = 0;
    for (const Case& c : cases)
        for (const study::Integrator integrator : {study::Integrator::Merson, study::Integrator::Dop853}) {
            if (c.dop853Only && integrator == study::Integrator::Merson) continue;
            study::FlightSetup setup;
            setup.integration.integrator = integrator;
            std::string options = c.options, word;
            for (std::size_t at = 0; at < options.size();) {
                const std::size_t space = std::min(options.find(' ', at), options.size());
                word = options.substr(at, space - at);
                at = space + 1;
                const std::size_t eq = word.find('=');
                const study::FlightOption* option = study::FindFlightOption(word.substr(0, eq));
                ASSERT_NE(option, nullptr) << word;
                ASSERT_EQ(study::SetFlightOption(setup, *option, word.substr(eq + 1), word), "") << word;
            }
            study::FlyControl control;
            control.maxEvaluations = c.maxEvaluations;
            std::uint64_t points = 0;
            const study::FlightResult kept = study::Fly(setup, control, {});
            const study::FlightResult every =
                study::Fly(setup, control,
                           [&](double, const sim::StateVector&, const sim::PointSample&, double, double) { ++points; });
            const std::string what =
                std::string(c.options) + (integrator == study::Integrator::Dop853 ? " dop853" : "");
            EXPECT_EQ(kept.end, every.end) << what;
            EXPECT_EQ(kept.counts.points, points) << what;
            EXPECT_EQ(kept.counts.points, every.counts.points) << what;
            EXPECT_EQ(kept.counts.steps, every.counts.steps) << what;
            EXPECT_EQ(kept.counts.rejected, every.counts.rejected) << what;
            EXPECT_EQ(kept.counts.evaluations, every.counts.evaluations) << what;
            EXPECT_TRUE(Same(kept.flightTime, every.flightTime)) << what;
            EXPECT_TRUE(Same(kept.events.target, every.events.target)) << what;
            EXPECT_TRUE(Same(kept.events.fuel, every.events.fuel)) << what;
            EXPECT_TRUE(Same(kept.events.surface, every.events.surface)) << what;
            EXPECT_TRUE(Same(kept.events.orbit, every.events.orbit)) << what;
            EXPECT_TRUE(Same(kept.events.minRadius, every.events.minRadius)) << what;
            EXPECT_EQ(kept.events.restarts, every.events.restarts) << what;
            for (std::size_t k = 0; k < std::size(kept.endRow); ++k)
                EXPECT_TRUE(Same(kept.endRow[k], every.endRow[k])) << what << " column " << k;
            EXPECT_TRUE(Same(kept.thrustSeconds, every.thrustSeconds)) << what;
            EXPECT_TRUE(Same(kept.shadowSeconds, every.shadowSeconds)) << what;
            partial += kept.end == sim::RunEnd::Fault || kept.end == sim::RunEnd::Stopped;
        }
    // The ends whose row is the last point, not a crossing, are among them.
    EXPECT_GE(partial, 4);
}

// Each row's thrust is the run's own switch: where the velocity change stands still between
// two rows the thrust was off at both. A Q-law flight that coasts and thrusts by turns, on
// both integrators (the study run's rows interpolated inside its steps).
TEST(ThrustRows, EveryRowCarriesTheRunsSwitch) {
    study::FlightSetup setup;
    setup.physics.steering = sim::Steering::QLaw;
    setup.physics.targetA = 9e6;
    setup.physics.targetE = 0.2;
    setup.physics.qlawEffectivity = 0.6;
    setup.discret = 5;
    sim::FlightParams fp;
    ASSERT_TRUE(study::MakeParams(setup, fp));
    study::Integration dop853;
    dop853.integrator = study::Integrator::Dop853;
    dop853.rtol = 1e-10;
    for (const study::Integration& on : {study::Integration{}, dop853}) {
        const char* what = on.integrator == study::Integrator::Merson ? "merson" : "dop853";
        const Rows rows = FlyRows(fp, setup.discret, 0, on);
        ASSERT_EQ(rows.result.end, sim::RunEnd::TargetOrbit) << what;
        std::vector<sim::FlightCsvValues> values;
        for (std::size_t k = 0; k < rows.times.size(); ++k)
            values.push_back(sim::FlightCsvRow(fp, rows.times[k], rows.states[k], rows.samples[k]));
        const std::size_t dv = study::CsvColumn("dv_m_s"), on_ = study::CsvColumn("thrust_on");
        int wrong = 0, turns = 0;
        for (std::size_t k = 1; k < values.size(); ++k) {
            const bool was = values[k - 1][on_] > 0, is = values[k][on_] > 0;
            if (values[k][dv] == values[k - 1][dv] && (was || is)) ++wrong;
            if (was != is) ++turns;
        }
        EXPECT_EQ(wrong, 0) << what;
        EXPECT_GT(turns, 100) << what;
    }
}

}  // namespace
