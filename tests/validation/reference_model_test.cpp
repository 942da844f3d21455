// SPDX-License-Identifier: GPL-3.0-or-later
// The reference the program is checked against, checked itself against answers in closed form.
#include <cmath>

#include <gtest/gtest.h>

#include "reference_model.h"

namespace {

using reference::Real;

constexpr Real Mu = 3.986e14L;
constexpr Real Pi = 3.14159265358979323846264338327950288L;

// A coast on an ellipse of eccentricity e from its perigee rp.
reference::Flight Coast(double rp, double e, double radiusEnd) {
    reference::Flight f;
    f.acceleration = 0;
    f.radiusBgn = rp;
    f.v = std::sqrt(3.986e14 * (1 + e) / rp);
    f.radiusEnd = radiusEnd;
    return f;
}

// Time from perigee to the radius r on the outgoing half of the ellipse (Kepler's equation).
Real TimeToRadius(Real a, Real e, Real r) {
    const Real E = std::acos((1 - r / a) / e);
    return (E - e * std::sin(E)) / std::sqrt(Mu / (a * a * a));
}

TEST(ReferenceModel, EllipseClosesAfterManyPeriods) {
    const reference::Flight f = Coast(6578140, 0.4, 1e12);
    reference::Integrator coast(f, {});
    const reference::State start = coast.Now();
    const reference::Orbit orbit = reference::Elements(start);
    const Real period = 2 * Pi * std::sqrt(orbit.a * orbit.a * orbit.a / Mu);
    coast.AdvanceTo(100 * period);
    const reference::State end = coast.Now();
    EXPECT_LT(std::abs(orbit.e - 0.4L), 1e-15L);
    EXPECT_LT(std::hypot(end.x - start.x, end.y - start.y), 1e-3L);  // m, after 1.1e6 s
    EXPECT_LT(std::abs(reference::Elements(end).a / orbit.a - 1), 1e-14L);
}

// A target just under the apogee: the radius is beyond it for a short while only, and may
// pass it and fall back inside one step; either way the first crossing is found.
TEST(ReferenceModel, CrossingMatchesKeplersEquation) {
    const double rp = 6578140, e = 0.4;
    const Real a = rp / (1 - e), apogee = a * (1 + e);
    for (const Real below : {1e5L, 1e2L, 1e-2L}) {
        SCOPED_TRACE(static_cast<double>(below));
        const Real target = apogee - below;
        reference::Integrator coast(Coast(rp, e, static_cast<double>(target)), {});
        ASSERT_TRUE(coast.AdvanceToTarget(1e6L));
        EXPECT_NEAR(static_cast<double>(*coast.TargetTime()), static_cast<double>(TimeToRadius(a, e, target)), 1e-5);
        EXPECT_NEAR(static_cast<double>(reference::Radius(coast.Now())), static_cast<double>(target), 1e-6);
    }
}

// Stepping on past the target notes the same crossing and lands exactly on the asked time.
TEST(ReferenceModel, AdvanceToNotesTheCrossingOnTheWay) {
    reference::Integrator direct(reference::Flight{}, {});
    ASSERT_TRUE(direct.AdvanceToTarget(1e7L));
    reference::Integrator through(reference::Flight{}, {});
    for (Real t = 64; t <= 5e6L; t += 64) through.AdvanceTo(t);
    EXPECT_EQ(through.Time(), 5e6L);
    ASSERT_TRUE(through.TargetTime());
    EXPECT_NEAR(static_cast<double>(*through.TargetTime()), static_cast<double>(*direct.TargetTime()), 1e-6);
}

TEST(ReferenceModel, MassFallsLinearlyAndRunsOut) {
    reference::Flight f;
    f.constant = false;
    f.m0 = 1000;
    f.dmdt = 1;
    f.radiusEnd = 1e12;
    reference::Integrator flight(f, {});
    EXPECT_EQ(*flight.FuelTime(), 900);
    flight.AdvanceTo(900);
    EXPECT_EQ(flight.Mass(), 100);
    EXPECT_THROW(flight.AdvanceTo(1000), reference::Failure);
    EXPECT_FALSE(reference::Integrator(reference::Flight{}, {}).FuelTime());
}

// Thrust along the motion from a circle, over a short time: Δa ≈ 2 a^(3/2) F t / √μ, and the
// thrust angle turns the right way (Tetta 0 is against the motion).
TEST(ReferenceModel, TangentialThrustRaisesAndLowersTheOrbit) {
    for (const double tetta : {180.0, 0.0}) {
        SCOPED_TRACE(tetta);
        reference::Flight f;
        f.v = std::sqrt(3.986e14 / f.radiusBgn);
        f.tettaDegrees = tetta;
        reference::Integrator flight(f, {});
        const Real a0 = reference::Elements(flight.Now()).a;
        flight.AdvanceTo(1000);
        const Real expected = 2 * std::pow(a0, 1.5L) * 0.001L * 1000 / std::sqrt(Mu) * (tetta == 180 ? 1 : -1);
        EXPECT_NEAR(static_cast<double>(reference::Elements(flight.Now()).a - a0), static_cast<double>(expected),
                    1e-3 * std::abs(static_cast<double>(expected)));
    }
}

TEST(ReferenceModel, RefusesToStepBack) {
    reference::Integrator flight(reference::Flight{}, {});
    flight.AdvanceTo(10);
    EXPECT_THROW(flight.AdvanceTo(5), reference::Failure);
}

}  // namespace
