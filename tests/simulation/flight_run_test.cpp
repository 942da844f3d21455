// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "number_text.h"
#include "example_params.h"
#include "flight_run.h"
#include "flight_run_probe.h"
#include "recording_window.h"

namespace {

struct Flight {
    RecordingObserver window;
    sim::FlightParams fp;
    int discret;
    sim::RunEnd end{};
    sim::RunCounts counts;

    explicit Flight(sim::FlightParams params, int outputExponent = 6) : fp(params), discret(outputExponent) {}
    Flight& Run() {
        sim::FlightRun run(fp, discret, window);
        end = run.MainCalculation();
        counts = run.Counts();
        return *this;
    }
};

sim::FlightParams Circular(int accuracy) {
    sim::FlightParams fp = ExampleParams(true, accuracy);
    fp.Thrust = 0;  // nothing but gravity: the orbit never reaches the target
    return fp;
}

TEST(FlightRun, FirstOutputPointAt64SecondsAfterOneBackwardStep) {
    Flight f(ExampleParams(true));
    int evaluationsAtFirstPoint = -1;
    f.window.onEvents = [&] {
        if (f.window.points.size() == 1 && evaluationsAtFirstPoint < 0) {
            evaluationsAtFirstPoint = static_cast<int>(f.window.eventPasses) - 1;
            return true;
        }
        return false;
    };
    f.Run();
    ASSERT_EQ(f.end, sim::RunEnd::Stopped);
    ASSERT_EQ(f.window.points.size(), 1u);
    const auto& p = f.window.points[0];
    EXPECT_EQ(p.flightTime, 64);
    EXPECT_EQ(p.time, "00:01:04.000");
    EXPECT_EQ(f.counts.steps, 17u);  // 16 forward, 1 backward, all first attempts
    EXPECT_EQ(f.counts.backward, 1u);
    EXPECT_EQ(f.counts.rejected, 0u);
    EXPECT_EQ(evaluationsAtFirstPoint, 17 * 5);
    // The radius shown is that of the backward step's fifth stage, about 2 mm inside.
    const double accepted = std::sqrt(p.x * p.x + p.y * p.y);
    const double shown = *sim::TextToNumber(p.radius, '.');
    EXPECT_NEAR(accepted - shown, 0.002, 0.001);
    EXPECT_EQ(p.radius, "6578140.10120303");
    EXPECT_EQ(p.speed, "7784.31953667712");
}

TEST(FlightRun, ExampleFlightsEndAtTheTargetRadius) {
    struct Case { bool constant; double days; std::uint64_t points, evaluations; };
    // The point and evaluation counts pin the arithmetic to the bit: any change in the
    // order of operations, in contraction or in the step control moves them.
    const Case cases[] = {{true, 54.5, 73624, 1131404}, {false, 43.5, 58714, 970708}};
    for (const auto& c : cases) {
        Flight f(ExampleParams(c.constant));
        f.Run();
        ASSERT_EQ(f.end, sim::RunEnd::TargetRadius);
        const auto& last = f.window.points.back();
        EXPECT_NEAR(last.flightTime / 86400, c.days, 0.05);
        EXPECT_EQ(f.counts.points, c.points);
        EXPECT_EQ(f.counts.evaluations, c.evaluations);
        EXPECT_GT(*sim::TextToNumber(last.radius, '.'), 42221790);
        EXPECT_LE(*sim::TextToNumber(f.window.points[f.window.points.size() - 2].radius, '.'), 42221790);
        for (std::size_t i = 0; i < f.window.points.size(); ++i)
            ASSERT_EQ(f.window.points[i].flightTime, 64.0 * static_cast<double>(i + 1)) << i;
        if (!c.constant) {
            const double massLeft = 10000 - 0.001 * last.flightTime;
            EXPECT_NEAR(massLeft / 10000, 0.624, 0.001);
        }
    }
}

TEST(FlightRun, TimeLimitEndsAtTheLastMultiple) {
    struct Case { int discret; const char* lastTime; double lastSeconds; };
    const Case cases[] = {
        {6, "8766:14:24.000", 31558464},   // the limit itself is an odd multiple of 64
        {10, "8766:17:36.000", 31558656},  // the first multiple of 1024 above it
    };
    for (const auto& c : cases) {
        Flight f(Circular(3), c.discret);
        f.Run();
        ASSERT_EQ(f.end, sim::RunEnd::TimeLimit);
        EXPECT_EQ(f.window.points.back().time, c.lastTime);
        EXPECT_EQ(f.window.points.back().flightTime, c.lastSeconds);
    }
}

TEST(FlightRun, EndTestsInOrderAndStrict) {
    RecordingObserver window;
    sim::FlightParams fp = ExampleParams(false);
    sim::FlightRun run(fp, 6, window);
    sim::FlightRunProbe probe{run};
    probe.SetUp();
    ASSERT_EQ(probe.TimeLimit(), 31558464);
    struct Case { double mass, radius, time; std::optional<sim::RunEnd> end; };
    const double tenth = 10000 * 0.1;
    const Case cases[] = {
        {tenth, 42221790, 31558463, std::nullopt},  // all three exactly at their bounds
        {std::nextafter(tenth, 0.0), 42221790, 0, sim::RunEnd::OutOfFuel},
        {std::nextafter(tenth, 0.0), 5e7, 31558464, sim::RunEnd::OutOfFuel},
        {tenth, std::nextafter(42221790.0, 1e9), 31558464, sim::RunEnd::TargetRadius},
        {tenth, 42221790, 31558464, sim::RunEnd::TimeLimit},
        {tenth, 42221790, 31558528, sim::RunEnd::TimeLimit},
    };
    for (const auto& c : cases) {
        probe.StateNow()[sim::Mass] = c.mass;
        probe.Radius() = c.radius;
        probe.TimeNow() = c.time;
        EXPECT_EQ(probe.EndTest(), c.end) << c.mass << " " << c.radius << " " << c.time;
    }
}

TEST(FlightRun, OutOfFuelShowsTheFuelMessage) {
    sim::FlightParams fp = ExampleParams(false);
    fp.MassFlow = 10;  // 9000 kg burn in 900 s
    fp.Thrust = 10;
    Flight f(fp);
    f.Run();
    ASSERT_EQ(f.end, sim::RunEnd::OutOfFuel);
    EXPECT_EQ(f.window.points.back().flightTime, 960);
}

TEST(FlightRun, StartAboveTheTargetEndsAtTheFirstPoint) {
    sim::FlightParams fp = ExampleParams(true);
    fp.RadiusEnd = 6e6;
    Flight f(fp);
    f.Run();
    EXPECT_EQ(f.end, sim::RunEnd::TargetRadius);
    EXPECT_EQ(f.window.points.size(), 1u);
}

TEST(FlightRun, StopFromTheEventsEndsWithoutFurtherOutput) {
    Flight f(ExampleParams(true));
    std::size_t pointsAtStop = 0;
    f.window.onEvents = [&] {
        if (f.window.eventPasses != 1000) return false;
        pointsAtStop = f.window.points.size();
        return true;
    };
    f.Run();
    EXPECT_EQ(f.end, sim::RunEnd::Stopped);
    EXPECT_EQ(f.counts.evaluations, 1000u);
    EXPECT_GT(pointsAtStop, 0u);
    EXPECT_EQ(f.window.points.size(), pointsAtStop);
}

TEST(FlightRun, FaultsGoToTheRunErrorHandler) {
    struct Case { const char* what; void (*spoil)(sim::FlightParams&); };
    const Case cases[] = {
        {"start radius 0", [](sim::FlightParams& fp) { fp.RadiusBgn = 0; }},
        {"start mass 0", [](sim::FlightParams& fp) { fp.ConstAccelMode = sim::BoolFalse; fp.Mass0 = 0; }},
        {"start radius 1e200", [](sim::FlightParams& fp) { fp.RadiusBgn = 1e200; }},
    };
    for (const auto& c : cases) {
        sim::FlightParams fp = ExampleParams(true);
        c.spoil(fp);
        Flight f(fp);
        f.Run();
        EXPECT_EQ(f.end, sim::RunEnd::Fault) << c.what;
        EXPECT_TRUE(f.window.points.empty()) << c.what;
        EXPECT_EQ(f.counts.evaluations, 1u) << c.what;
    }
}

}  // namespace

// A coasting circular orbit keeps its radius: the tighter the tolerance, the closer.
TEST(FlightRun, SlidersAtTheirExtremes) {
    struct Case { int accuracy, discret; double radiusError; };
    const Case cases[] = {{10, 10, 0.01}, {8, 10, 0.01}, {4, 6, 100}, {10, 0, 1e-5}, {0, 10, 1e7}};
    for (const auto& c : cases) {
        Flight f(Circular(c.accuracy), c.discret);
        f.window.onEvents = [&] {
            return f.window.points.size() == 20;
        };
        f.Run();
        ASSERT_EQ(f.end, sim::RunEnd::Stopped) << c.accuracy << "/" << c.discret;
        ASSERT_EQ(f.window.points.size(), 20u);
        double worst = 0;
        for (std::size_t i = 0; i < 20; ++i) {
            const auto& p = f.window.points[i];
            EXPECT_EQ(p.flightTime, std::ldexp(static_cast<double>(i + 1), c.discret));
            worst = std::max(worst, std::fabs(std::hypot(p.x, p.y) - 6578140));
        }
        EXPECT_LT(worst, c.radiusError) << "accuracy " << c.accuracy << " discret " << c.discret;
    }
}
