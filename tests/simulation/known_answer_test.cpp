// SPDX-License-Identifier: GPL-3.0-or-later
// Answers known from outside the integrator: they hold for any correct scheme of this
// order and tolerance, and fail when a coefficient or the step control goes wrong.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "example_params.h"
#include "flight_run.h"
#include "flight_run_probe.h"
#include "recording_window.h"

namespace {

constexpr double Mu = sim::EarthMu;
constexpr double R0 = 6578140;  // m

// An unpowered craft on the circular orbit of R0, its speed exactly circular.
sim::FlightParams Coasting(int accuracy) {
    sim::FlightParams fp = ExampleParams(true, accuracy);
    fp.Thrust = 0;
    fp.VelY0 = std::sqrt(Mu / R0);
    return fp;
}

struct Orbit {
    RecordingObserver window;
    sim::FlightParams fp;
    sim::FlightRun run{fp, 6, window};
    sim::FlightRunProbe probe{run};
    explicit Orbit(int accuracy) : fp(Coasting(accuracy)) { probe.SetUp(); }

    // Adaptive steps up to exactly `until`: the last one is cut to land there.
    int StepTo(double until) {
        int steps = 0;
        while (probe.TimeNow() < until) {
            if (probe.TimeNow() + probe.StepSize() > until) probe.StepSize() = until - probe.TimeNow();
            probe.MersonStep();
            ++steps;
        }
        return steps;
    }
    double DistanceFrom(double x, double y) {
        return std::hypot(probe.StateNow()[sim::PosX] - x, probe.StateNow()[sim::PosY] - y);
    }
};

TEST(KnownAnswer, CoastingOrbitReturnsToItsStartAfterOnePeriod) {
    const double period = 2 * std::numbers::pi * std::sqrt(R0 * R0 * R0 / Mu);  // about 5310 s
    for (const int accuracy : {6, 8, 10}) {
        Orbit orbit(accuracy);
        const int steps = orbit.StepTo(period);
        ASSERT_NEAR(orbit.probe.TimeNow(), period, 1e-9);
        // Each accepted step keeps its relative error below the tolerance (the estimate is
        // ten times Merson's own), so one orbit is off by at most steps * tolerance * R0.
        const double bound = steps * std::pow(10.0, -accuracy) * R0;
        EXPECT_LT(orbit.DistanceFrom(R0, 0), bound) << "accuracy " << accuracy << ", " << steps << " steps";
        EXPECT_NEAR(std::hypot(orbit.probe.StateNow()[sim::VelX], orbit.probe.StateNow()[sim::VelY]),
                    std::sqrt(Mu / R0), steps * std::pow(10.0, -accuracy) * std::sqrt(Mu / R0));
        // On a smooth orbit the step settles: a retry is the exception, not every other attempt.
        EXPECT_LT(orbit.run.Counts().rejected, static_cast<std::uint64_t>(steps / 20)) << "accuracy " << accuracy;
    }
}

// A first step far too large is cut until the step's true error is within the tolerance.
TEST(KnownAnswer, AnOversizedStepIsCutUntilItsTrueErrorIsWithinTheTolerance) {
    const double omega = std::sqrt(Mu / R0) / R0;
    for (const int accuracy : {6, 8, 10}) {
        Orbit orbit(accuracy);
        orbit.probe.StepSize() = 4096;
        orbit.probe.MersonStep();
        const double t = orbit.probe.TimeNow();
        const double error = orbit.DistanceFrom(R0 * std::cos(omega * t), R0 * std::sin(omega * t)) / R0;
        EXPECT_LT(error, std::pow(10.0, -accuracy)) << "accuracy " << accuracy << ", step " << t << " s";
        EXPECT_GT(orbit.run.Counts().rejected, 0u);
    }
}

// A fourth-order step errs by O(h^5): halving h divides the local error by about 32.
TEST(KnownAnswer, MersonLocalErrorFallsAsTheFifthPowerOfTheStep) {
    const double v = std::sqrt(Mu / R0);
    const double omega = v / R0;
    auto localError = [&](double h) {
        Orbit orbit(0);
        orbit.probe.StepSize() = h;
        orbit.probe.Tolerance() = 1e300;  // one attempt, never rejected
        orbit.probe.MersonStep();
        return orbit.DistanceFrom(R0 * std::cos(omega * h), R0 * std::sin(omega * h));
    };
    const double e80 = localError(80), e40 = localError(40), e20 = localError(20);
    ASSERT_GT(e20, 1e-6);  // far above the rounding of the coordinates
    EXPECT_NEAR(e80 / e40, 32, 3);
    EXPECT_NEAR(e40 / e20, 32, 3);
}

// Tangential thrust from circle to circle: the Edelbaum spiral needs
// dv = sqrt(mu / r0) - sqrt(mu / r1), reached in dv / a, or with a falling mass in
// (m0 - m1) / mdot where m1 = m0 exp(-dv / ve).
TEST(KnownAnswer, ExampleFlightTimesAgreeWithTheEdelbaumSpiral) {
    const double dv = std::sqrt(Mu / sim::example::RadiusBgn) - std::sqrt(Mu / sim::example::RadiusEnd);
    const double m0 = sim::example::Mass0;
    const double m1 = m0 * std::exp(-dv / sim::example::ExhaustVel);
    struct Case { bool constant; double reference; };
    const Case cases[] = {{true, dv / sim::example::Acceleration}, {false, (m0 - m1) / sim::example::MassFlow}};
    for (const Case& c : cases) {
        RecordingObserver window;
        sim::FlightParams fp = ExampleParams(c.constant);
        sim::FlightRun run(fp, 6, window);
        ASSERT_EQ(run.MainCalculation(), sim::RunEnd::TargetRadius);
        EXPECT_NEAR(run.FlightTime() / c.reference, 1, 2e-4) << (c.constant ? "constant" : "variable");
    }
}

}  // namespace
