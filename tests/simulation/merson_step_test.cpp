// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "example_params.h"
#include "flight_run.h"
#include "flight_run_probe.h"
#include "recording_window.h"

namespace {

// Steps of the example flight from its start state, with a chosen size and tolerance.
struct Step : ::testing::Test {
    RecordingObserver window;
    sim::FlightParams fp = ExampleParams(true);
    sim::FlightRun run{fp, 6, window};
    sim::FlightRunProbe probe{run};

    // ErrMax of a first attempt of size h from the start state.
    double ErrMaxOf(double h) {
        Restart(h, 1);
        probe.MersonStep();
        return probe.ErrMax();
    }
    void Restart(double h, double tolerance) {
        probe.SetUp();
        probe.StepSize() = h;
        probe.Tolerance() = tolerance;
    }
};

TEST_F(Step, ToleranceBoundariesAreInclusive) {
    const double err = ErrMaxOf(8);
    ASSERT_GT(err, 0);

    Restart(8, err);  // ErrMax equal to the tolerance: accepted, size kept
    probe.MersonStep();
    EXPECT_EQ(probe.TimeNow(), 8);
    EXPECT_EQ(probe.StepSize(), 8);

    Restart(8, 32 * err);  // 32 ErrMax equal to the tolerance: accepted without doubling
    probe.MersonStep();
    EXPECT_EQ(probe.StepSize(), 8);

    Restart(8, std::nextafter(32 * err, 1.0));
    probe.MersonStep();
    EXPECT_EQ(probe.StepSize(), 16);
}

TEST_F(Step, RejectionHalvesFromTheSameStart) {
    const double err8 = ErrMaxOf(8);
    const double err4 = ErrMaxOf(4);
    const double tolerance = std::nextafter(err8, 0.0);
    Restart(8, tolerance);
    const long long passesBefore = window.eventPasses;
    probe.MersonStep();
    EXPECT_EQ(probe.TimeNow(), 4);
    EXPECT_EQ(probe.ErrMax(), err4);
    // One start evaluation, then four per attempt.
    EXPECT_EQ(window.eventPasses - passesBefore, 1 + 4 + 4);
    EXPECT_EQ(probe.StepSize(), 32 * err4 < tolerance ? 8 : 4);

    // The retry lands where a first attempt of half the size lands.
    Restart(8, std::nextafter(err8, 0.0));
    probe.MersonStep();
    const sim::StateVector retried = probe.StateNow();
    Restart(4, 1);
    probe.MersonStep();
    EXPECT_EQ(retried, probe.StateNow());
}

TEST_F(Step, NegativeStepGoesBackInTime) {
    Restart(-8, 1e-8);
    probe.MersonStep();
    EXPECT_EQ(probe.TimeNow(), -8);
    EXPECT_LT(probe.StepSize(), 0);
    EXPECT_LT(probe.StateNow()[sim::PosY], 0);  // counterclockwise flight, run backwards

    Restart(-8, 1e-30);  // rejected until tiny: halving keeps the sign
    probe.MersonStep();
    EXPECT_LT(probe.TimeNow(), 0);
    EXPECT_LT(probe.StepSize(), 0);
}

TEST_F(Step, LeavesTheFifthStageEvaluationBehind) {
    Restart(8, 1e-8);
    probe.MersonStep();
    const double x = probe.StateNow()[sim::PosX], y = probe.StateNow()[sim::PosY];
    EXPECT_NE(probe.Radius(), std::sqrt(x * x + y * y));
    EXPECT_NEAR(probe.Radius(), std::sqrt(x * x + y * y), 1e-2);
}

TEST_F(Step, ExampleFlightFirstStepsDoubleUpTo8Seconds) {
    Restart(0.03125, 1e-8);
    double expected = 0.03125, time = 0;
    for (int i = 0; i < 8; ++i) {
        probe.MersonStep();
        time += expected;
        EXPECT_EQ(probe.TimeNow(), time);
        expected *= 2;
        EXPECT_EQ(probe.StepSize(), expected) << "step " << i;
    }
    EXPECT_EQ(probe.TimeNow(), 8 - 0.03125);
    probe.MersonStep();
    EXPECT_EQ(probe.StepSize(), 8);  // between tolerance / 32 and tolerance from here
    EXPECT_GT(probe.ErrMax(), 1e-8 / 32);
    EXPECT_NEAR(probe.ErrMax(), 6.7e-10, 0.1e-10);
}

}  // namespace
