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

namespace physics {

constexpr Real R = 6378137;
constexpr Real J2 = 1.08263e-3L;

// A coast from x = r0 along +y at speed v.
reference::Flight CoastFrom(double r0, double v) {
    reference::Flight f;
    f.acceleration = 0;
    f.radiusBgn = r0;
    f.v = v;
    f.radiusEnd = 1e12;
    return f;
}

Real Unwrapped(Real angle, Real near) { return angle + 2 * Pi * std::round((near - angle) / (2 * Pi)); }

// J2 makes the field central but not 1/r^2: the periapsis turns forward at (3/2) n J2 (R/p)^2
// to first order in J2, the same for every eccentricity; without J2 it stays.
TEST(ReferencePhysics, J2TurnsThePeriapsisAtTheSecularRate) {
    for (const auto& [rp, e] : {std::pair{7000e3, 0.05}, std::pair{7000e3, 0.3}, std::pair{12000e3, 0.1}}) {
        SCOPED_TRACE(rp);
        for (const bool j2 : {true, false}) {
            reference::Flight f = CoastFrom(rp, std::sqrt(3.986e14 * (1 + e) / rp));
            f.j2 = j2;
            reference::Integrator coast(f, {});
            const reference::Orbit o = reference::Elements(coast.Now());
            const Real n = std::sqrt(Mu / (o.a * o.a * o.a)), p = o.a * (1 - o.e * o.e);
            coast.AdvanceTo(30 * 2 * Pi / n);
            const auto& peri = coast.Periapses();
            ASSERT_GE(peri.size(), 25u);
            // From the second periapsis on: the start is a periapsis of the point-mass orbit only.
            Real angle = std::atan2(peri[1].state.y, peri[1].state.x), turned = 0;
            for (std::size_t i = 2; i < peri.size(); ++i) {
                const Real next = Unwrapped(std::atan2(peri[i].state.y, peri[i].state.x), angle);
                turned += next - angle;
                angle = next;
            }
            const Real rate = turned / (peri.back().time - peri[1].time);
            if (j2)
                EXPECT_NEAR(static_cast<double>(rate / (1.5L * n * J2 * (R / p) * (R / p))), 1, 0.01);
            else
                EXPECT_LT(std::abs(static_cast<double>(rate / n)), 1e-12);
        }
    }
}

// With J2 the circular speed is a little higher: the radius then stays.
TEST(ReferencePhysics, CircularSpeedOfTheJ2FieldKeepsTheRadius) {
    for (const bool j2 : {true, false}) {
        reference::Flight f = CoastFrom(6578140, static_cast<double>(reference::CircularSpeed(6578140, j2)));
        f.j2 = j2;
        reference::Integrator coast(f, {});
        coast.AdvanceTo(86400);
        EXPECT_NEAR(static_cast<double>(reference::Radius(coast.Now())), 6578140, 1e-5);
        EXPECT_GT(static_cast<double>(coast.MinRadius()), 6578140 - 1e-5);
    }
    // (3/4) J2 (R/r)^2 faster
    EXPECT_NEAR(static_cast<double>(reference::CircularSpeed(6578140, true) / reference::CircularSpeed(6578140, false)),
                1 + 0.75 * 1.08263e-3 * std::pow(6378137 / 6578140.0, 2), 1e-6);
}

// A circular coast is in the cylinder's shadow for 2 asin(R/r) of each turn, centred on the
// side away from the Sun, whichever way the Sun is.
TEST(ReferencePhysics, ShadowArcOfACircularCoast) {
    for (const auto& [r, sun] : {std::pair{7000e3, 0.0}, std::pair{7000e3, 123.0}, std::pair{42164e3, 270.0}}) {
        SCOPED_TRACE(r);
        reference::Flight f = CoastFrom(r, std::sqrt(3.986e14 / r));
        f.shadow = true;
        f.sunDegrees = sun;
        const Real period = 2 * Pi * std::sqrt(Real(r) * r * r / Mu);
        reference::Integrator coast(f, {});
        coast.AdvanceTo(5.5L * period);
        const auto& arcs = coast.ShadowArcs();
        ASSERT_GE(arcs.size(), 5u);
        for (const reference::ShadowArc& arc : arcs) {
            if (!arc.exit || arc.entry == 0) continue;
            EXPECT_NEAR(static_cast<double>((*arc.exit - arc.entry) / period),
                        static_cast<double>(std::asin(R / r) / Pi), 1e-12);
            // The middle of the arc lies opposite the Sun.
            const Real middle = 2 * Pi * (arc.entry + *arc.exit) / 2 / period;
            const Real away = (sun + 180) / 180 * Pi;
            EXPECT_NEAR(static_cast<double>(std::cos(middle - away)), 1, 1e-12);
        }
    }
}

// The Sun turns counter-clockwise once a year: the shadow's middle follows it.
TEST(ReferencePhysics, TurningSunMovesTheShadow) {
    const double r = 42164e3;
    reference::Flight f = CoastFrom(r, std::sqrt(3.986e14 / r));
    f.shadow = true;
    f.sunDegrees = 0;
    f.sunTurning = true;
    reference::Integrator coast(f, {});
    coast.AdvanceTo(30 * 86400.0L);
    const reference::ShadowArc& last = coast.ShadowArcs()[coast.ShadowArcs().size() - 2];
    const Real period = 2 * Pi * std::sqrt(Real(r) * r * r / Mu);
    const Real middleTime = (last.entry + *last.exit) / 2;
    const Real sunThen = 2 * Pi * middleTime / (365.25L * 86400);
    EXPECT_NEAR(static_cast<double>(std::cos(2 * Pi * middleTime / period - (sunThen + Pi))), 1, 1e-9);
}

// In the shadow neither thrust nor mass flow: the mass falls with the time thrusting only, and
// the fuel's end comes when that time has used 0.9 m0.
TEST(ReferencePhysics, ShadowStopsTheMassFlow) {
    reference::Flight f;
    f.constant = false;
    f.m0 = 1000;
    f.dmdt = 0.001;
    f.shadow = true;
    f.radiusEnd = 1e12;
    reference::Integrator flight(f, {});
    ASSERT_FALSE(flight.FuelTime());
    ASSERT_TRUE(flight.AdvanceUntil(reference::Stop::Fuel, 2e6L));
    Real dark = 0;
    for (const reference::ShadowArc& arc : flight.ShadowArcs()) dark += arc.exit.value_or(flight.Time()) - arc.entry;
    EXPECT_GT(dark / flight.Time(), 0.05L);  // the orbit rises: less and less of it dark
    EXPECT_NEAR(static_cast<double>(flight.ThrustingTime()), 900000, 1e-6);
    EXPECT_NEAR(static_cast<double>(flight.Time() - dark), 900000, 1e-6);
    EXPECT_NEAR(static_cast<double>(flight.Mass()), 100, 1e-9);
    EXPECT_EQ(*flight.FuelTime(), flight.Time());
}

// The first second of thrust from (r0, 0) moving along +y: the velocity gained beyond the
// coast's is a t along the law's direction (within the turn of the radius and the velocity).
TEST(ReferencePhysics, SteeringLawsPointWhereTheyShould) {
    using reference::Steering;
    const struct {
        Steering law;
        double tetta;
        Real ux, uy;
    } cases[] = {
        {Steering::RadialAngle, 180, 0, 1},
        {Steering::RadialAngle, 90, 1, 0},
        {Steering::Inertial, 0, 1, 0},
        {Steering::Inertial, 90, 0, 1},
        {Steering::Inertial, 225, -std::sqrt(0.5L), -std::sqrt(0.5L)},
        {Steering::Prograde, 17, 0, 1},
        {Steering::Retrograde, 17, 0, -1},
    };
    reference::Flight coast = CoastFrom(7000e3, 7000);
    reference::Integrator free(coast, {});
    free.AdvanceTo(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tetta);
        reference::Flight f = coast;
        f.acceleration = 0.01;
        f.steering = c.law;
        f.tettaDegrees = c.tetta;
        reference::Integrator flight(f, {});
        flight.AdvanceTo(1);
        EXPECT_NEAR(static_cast<double>(flight.Now().vx - free.Now().vx), static_cast<double>(0.01L * c.ux), 1e-5);
        EXPECT_NEAR(static_cast<double>(flight.Now().vy - free.Now().vy), static_cast<double>(0.01L * c.uy), 1e-5);
    }
}

// Thrust along the velocity does work a |v|: the energy reaches zero when the path walked is
// mu / (2 r0 a) from a circle of r0. The time to it, as a Δv, lies below the circle's speed by
// a share that falls as the fourth root of the thrust (Battin's low-thrust escape).
TEST(ReferencePhysics, ProgradeThrustEscapesWhenItsWorkMatchesTheBinding) {
    const double r0 = 6578140;
    const Real v0 = std::sqrt(Mu / r0);
    Real shares[2];
    for (const int k : {0, 1}) {
        const double a = k == 0 ? 0.1 : 0.1 / 16;
        SCOPED_TRACE(a);
        reference::Flight f = CoastFrom(r0, static_cast<double>(v0));
        f.acceleration = a;
        f.steering = reference::Steering::Prograde;
        reference::Integrator flight(f, {});
        ASSERT_TRUE(flight.AdvanceUntil(reference::Stop::Escape, 1e8L));
        const Real tEscape = flight.Time();
        EXPECT_LT(std::abs(reference::Energy(flight.Now())), 1e-6L);
        // The path length by Simpson's rule on |v| at 2N equal intervals.
        const int intervals = 20000;
        reference::Integrator again(f, {});
        Real path = 0;
        for (int i = 0; i <= intervals; ++i) {
            const Real t = tEscape * i / intervals;
            again.AdvanceTo(t);
            const Real speed = std::hypot(again.Now().vx, again.Now().vy);
            path += speed * (i == 0 || i == intervals ? 1 : i % 2 ? 4 : 2);
        }
        path *= tEscape / intervals / 3;
        EXPECT_NEAR(static_cast<double>(a * path / (Mu / (2 * r0))), 1, 1e-9);
        shares[k] = 1 - a * tEscape / v0;
        EXPECT_GT(shares[k], 0);
        EXPECT_LT(shares[k], 1 - (std::sqrt(2.0L) - 1));  // never better than one impulse
    }
    EXPECT_NEAR(static_cast<double>(shares[0] / shares[1]), 2, 0.1);
}

// The target orbit's end lands where the rising a first comes within its tolerance.
TEST(ReferencePhysics, TargetOrbitEndsOnTheToleranceEdge) {
    reference::Flight f = CoastFrom(7000e3, std::sqrt(3.986e14 / 7000e3));
    f.acceleration = 0.01;
    f.steering = reference::Steering::Prograde;
    f.targetOrbit.emplace();
    f.targetOrbit->a = 7500e3;
    f.targetOrbit->eTolerance = 0.01;
    reference::Integrator flight(f, {});
    ASSERT_TRUE(flight.AdvanceUntil(reference::Stop::Orbit, 1e7L));
    EXPECT_EQ(*flight.OrbitTime(), flight.Time());
    const reference::Orbit o = reference::Elements(flight.Now());
    EXPECT_NEAR(static_cast<double>(o.a), 7499e3, 1e-3);
    EXPECT_LT(o.e, 0.01L);
    EXPECT_FALSE(reference::Integrator(CoastFrom(7000e3, 7546), {}).OrbitTime());
}

}  // namespace physics
