// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "example_params.h"
#include "flight_run.h"
#include "flight_run_probe.h"
#include "recording_window.h"

namespace {

using sim::FlightRunProbe;

// One run object set up on the example flight, to evaluate chosen states.
struct Evaluation : ::testing::Test {
    RecordingObserver window;
    sim::FlightParams fp = ExampleParams(true);
    sim::FlightRun run{fp, 6, window};
    FlightRunProbe probe{run};

    void SetUpWith(double tettaDegrees) {
        fp.Tetta = (tettaDegrees / 180) * sim::Pi;
        probe.SetUp();
    }
    void Place(double x, double y) {
        probe.StateNow()[sim::PosX] = x;
        probe.StateNow()[sim::PosY] = y;
    }
};

TEST_F(Evaluation, FirstEvaluationOfTheExampleFlight) {
    SetUpWith(180);
    probe.EvalDerivs();
    const auto& d = probe.DerivNow();
    const double g = (3.986e14 / 6578140) / 6578140;
    EXPECT_EQ(probe.Radius(), 6578140);
    EXPECT_EQ(probe.GravAccel(), g);
    EXPECT_NEAR(probe.GravAccel(), 9.21, 0.01);
    EXPECT_EQ(probe.PolarAngle(), 0);
    EXPECT_EQ(d[sim::Mass], 0);
    EXPECT_TRUE(std::signbit(d[sim::Mass]));  // -MassFlow is a negative zero
    EXPECT_EQ(d[sim::VelX], -g);
    EXPECT_EQ(d[sim::VelY], 0.001);
    EXPECT_EQ(d[sim::PosX], 0);
    EXPECT_EQ(d[sim::PosY], 7784.255659);
    EXPECT_EQ(window.eventPasses, 1);
}

TEST_F(Evaluation, ThrustAngleDirections) {
    const double g = (3.986e14 / 6578140) / 6578140;
    SetUpWith(0);
    probe.EvalDerivs();
    EXPECT_EQ(probe.DerivNow()[sim::VelY], -0.001);  // against the motion
    EXPECT_EQ(probe.DerivNow()[sim::VelX], -g);

    SetUpWith(90);
    probe.EvalDerivs();
    EXPECT_EQ(probe.DerivNow()[sim::VelX], 0.001 - g);  // radially outward
    // Not zero: cos of the 15-digit pi / 2 leaves a trace.
    EXPECT_NE(probe.DerivNow()[sim::VelY], 0);
    EXPECT_NEAR(probe.DerivNow()[sim::VelY], -1.6e-18, 0.1e-18);
}

TEST_F(Evaluation, PolarAngleCases) {
    SetUpWith(180);
    struct Case { double x, y, angle; };
    const Case cases[] = {
        {1, 1, std::atan(1.0)},
        {1, 0, 0},
        {-1, 1, sim::Pi + std::atan(-1.0)},
        {-1, -1, sim::Pi + std::atan(1.0)},
        {1, -1, sim::TwoPi + std::atan(-1.0)},
    };
    for (const auto& c : cases) {
        Place(c.x * 7e6, c.y * 7e6);
        probe.EvalDerivs();
        EXPECT_EQ(probe.PolarAngle(), c.angle) << c.x << "," << c.y;
    }

    // Just below the positive x axis: just below 2 pi.
    Place(7e6, -1e-10 * 7e6);
    probe.EvalDerivs();
    EXPECT_LT(probe.PolarAngle(), sim::TwoPi);
    EXPECT_GT(probe.PolarAngle(), sim::TwoPi - 1e-9);

    // On the negative x axis and the negative y axis the previous angle stays.
    for (auto [x, y] : {std::pair{-7e6, 0.0}, std::pair{0.0, -7e6}, std::pair{-7e6, -0.0}}) {
        Place(1e6, 2e6);
        probe.EvalDerivs();
        const double before = probe.PolarAngle();
        Place(x, y);
        probe.EvalDerivs();
        EXPECT_EQ(probe.PolarAngle(), before) << x << "," << y;
    }
}

TEST_F(Evaluation, PositionsAndMassesThatFault) {
    SetUpWith(180);
    Place(0, 7e6);  // arctan of the infinite quotient is finite, the quotient is not
    EXPECT_THROW(probe.EvalDerivs(), sim::RunFault);
    Place(0, 0);
    EXPECT_THROW(probe.EvalDerivs(), sim::RunFault);
    Place(7e6, 0);
    probe.StateNow()[sim::Mass] = 0;
    EXPECT_THROW(probe.EvalDerivs(), sim::RunFault);
    probe.StateNow()[sim::Mass] = 1e-320;  // thrust over a vanishing mass overflows
    EXPECT_THROW(probe.EvalDerivs(), sim::RunFault);
}

TEST_F(Evaluation, AStopIsHonouredAfterTheEvents) {
    SetUpWith(180);
    window.onEvents = [] { return true; };
    EXPECT_THROW(probe.EvalDerivs(), sim::RunAbandoned);
    EXPECT_EQ(probe.Radius(), 6578140);  // the arithmetic came before the events
    EXPECT_EQ(probe.DerivNow()[sim::VelY], 0.001);
}

}  // namespace
