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

namespace threed {

constexpr Real R = 6378137;
constexpr Real J2 = 1.08263e-3L;
constexpr Real Deg = Pi / 180;

Real Unwrapped(Real angle, Real near) { return angle + 2 * Pi * std::round((near - angle) / (2 * Pi)); }

struct Triple {
    Real x, y, z;
};
Triple Cross(const Triple& a, const Triple& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Real Dot(const Triple& a, const Triple& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Real Norm(const Triple& a) { return std::sqrt(Dot(a, a)); }
Triple Position(const reference::State& s) { return {s.x, s.y, s.z}; }
Triple Velocity(const reference::State& s) { return {s.vx, s.vy, s.vz}; }

// The perifocal frame turned by ω, i and Ω, written out as the rotation matrix's columns.
reference::State FromElements(Real a, Real e, Real i, Real raan, Real argp, Real nu) {
    const Real p = a * (1 - e * e), r = p / (1 + e * std::cos(nu)), vs = std::sqrt(Mu / p);
    const Real xp = r * std::cos(nu), yp = r * std::sin(nu);
    const Real vxp = -vs * std::sin(nu), vyp = vs * (e + std::cos(nu));
    const Real cO = std::cos(raan), sO = std::sin(raan), cw = std::cos(argp), sw = std::sin(argp);
    const Real ci = std::cos(i), si = std::sin(i);
    const Triple P{cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si};
    const Triple Q{-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si};
    reference::State s;
    s.x = xp * P.x + yp * Q.x;
    s.y = xp * P.y + yp * Q.y;
    s.z = xp * P.z + yp * Q.z;
    s.vx = vxp * P.x + vyp * Q.x;
    s.vy = vxp * P.y + vyp * Q.y;
    s.vz = vxp * P.z + vyp * Q.z;
    return s;
}

TEST(Reference3D, ElementsOfAStateBuiltFromThem) {
    const struct {
        Real a, e, i, raan, argp, nu;
    } cases[] = {
        {7000e3L, 0.01L, 28.5L, 10, 30, 45},  {26600e3L, 0.7L, 63.4L, 250, 270, 180},
        {42164e3L, 0.2L, 98.7L, 359, 1, 300}, {9000e3L, 0.3L, 150, 120, 200, 10},
        {8000e3L, 0.1L, 0.0L, 0, 77, 20},  // in the plane: argp is the periapsis's longitude
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.i));
        const reference::Orbit o =
            reference::Elements(FromElements(c.a, c.e, c.i * Deg, c.raan * Deg, c.argp * Deg, c.nu * Deg));
        EXPECT_NEAR(static_cast<double>(o.a / c.a), 1, 1e-15);
        EXPECT_NEAR(static_cast<double>(o.e), static_cast<double>(c.e), 1e-15);
        EXPECT_NEAR(static_cast<double>(o.i / Deg), static_cast<double>(c.i), 1e-12);
        EXPECT_NEAR(static_cast<double>(std::cos(o.raan - c.raan * Deg)), 1, 1e-15);
        EXPECT_NEAR(static_cast<double>(std::sin(o.argp - c.argp * Deg)), 0, 1e-12);
        EXPECT_NEAR(static_cast<double>(std::cos(o.argp - c.argp * Deg)), 1, 1e-15);
        EXPECT_EQ(o.h > 0, c.i < 90);  // negative below the x-y plane
    }
}

reference::Flight Tilted(reference::Flight f, double i, double raan) {
    f.inclinationDegrees = i;
    f.raanDegrees = raan;
    return f;
}

// Without J2 or a shadow nothing tells one plane from another: a tilted flight is the planar
// one turned by the start frame, every law with it.
TEST(Reference3D, TiltedFlightIsThePlanarOneTurned) {
    using reference::Steering;
    const struct {
        Steering law;
        double tetta;
    } laws[] = {
        {Steering::RadialAngle, 170}, {Steering::Prograde, 0}, {Steering::Retrograde, 0}, {Steering::Inertial, 30}};
    for (const auto& [i, raan] : {std::pair{28.5, 0.0}, std::pair{51.6, 40.0}, std::pair{120.0, 250.0}}) {
        for (const auto& law : laws) {
            SCOPED_TRACE(testing::Message() << i << " " << raan << " " << static_cast<int>(law.law));
            reference::Flight f;
            f.steering = law.law;
            f.tettaDegrees = law.tetta;
            f.radiusEnd = 1e12;
            reference::Integrator planar(f, {});
            reference::Integrator tilted(Tilted(f, i, raan), {});
            const reference::State s0 = tilted.Now();
            EXPECT_EQ(s0.z, 0);  // the ascending node
            const reference::Orbit o0 = reference::Elements(s0);
            EXPECT_NEAR(static_cast<double>(o0.i / Deg), i, 1e-12);
            EXPECT_NEAR(static_cast<double>(std::cos(o0.raan - raan * Deg)), 1, 1e-15);
            planar.AdvanceTo(2e5L);
            tilted.AdvanceTo(2e5L);
            const Real ci = std::cos(i * Deg), si = std::sin(i * Deg), cO = std::cos(raan * Deg),
                       sO = std::sin(raan * Deg);
            const Triple P{cO, sO, 0}, Q{-sO * ci, cO * ci, si};
            const reference::State p = planar.Now(), t = tilted.Now();
            EXPECT_EQ(p.z, 0);
            const Triple turned{p.x * P.x + p.y * Q.x, p.x * P.y + p.y * Q.y, p.x * P.z + p.y * Q.z};
            const Triple turnedV{p.vx * P.x + p.vy * Q.x, p.vx * P.y + p.vy * Q.y, p.vx * P.z + p.vy * Q.z};
            EXPECT_LT(static_cast<double>(Norm({t.x - turned.x, t.y - turned.y, t.z - turned.z})), 1e-4);
            EXPECT_LT(static_cast<double>(Norm({t.vx - turnedV.x, t.vy - turnedV.y, t.vz - turnedV.z})), 1e-7);
        }
    }
}

// The standard potential of an oblate Earth, U = −μ/r · (1 − J2 (R/r)² (3 z²/r² − 1)/2), is
// conserved with the kinetic energy when the force is −∇U (J2 > 0 flattens the Earth): this
// holds only with the signs. The field is symmetric about z, so h_z stays too.
TEST(Reference3D, J2FieldConservesItsEnergyAndTheAxialMomentum) {
    reference::Flight f;
    f.acceleration = 0;
    f.radiusBgn = 7000e3;
    f.v = 8200;
    f.radiusEnd = 1e12;
    f.j2 = true;
    f.inclinationDegrees = 50;
    f.raanDegrees = 30;
    auto energy = [](const reference::State& s) {
        const Real r = reference::Radius(s), q = R / r;
        const Real u = -Mu / r * (1 - J2 * q * q * (3 * s.z * s.z / (r * r) - 1) / 2);
        return (s.vx * s.vx + s.vy * s.vy + s.vz * s.vz) / 2 + u;
    };
    reference::Integrator coast(f, {});
    const reference::State s0 = coast.Now();
    const Real e0 = energy(s0), hz0 = s0.x * s0.vy - s0.y * s0.vx;
    Real worst = 0, worstH = 0, swing = 0;
    for (int k = 1; k <= 200; ++k) {
        coast.AdvanceTo(k * 500.0L);
        const reference::State s = coast.Now();
        worst = std::max(worst, std::abs(energy(s) / e0 - 1));
        worstH = std::max(worstH, std::abs((s.x * s.vy - s.y * s.vx) / hz0 - 1));
        swing = std::max(swing, std::abs(reference::Energy(s) / reference::Energy(s0) - 1));
    }
    EXPECT_LT(worst, 1e-14L);
    EXPECT_LT(worstH, 1e-14L);
    EXPECT_GT(swing, 1e-5L);  // the point-mass energy alone is not conserved: J2 does act
}

// Slope of a least-squares line through (t, y).
Real Slope(const std::vector<std::pair<Real, Real>>& points) {
    Real st = 0, sy = 0, stt = 0, sty = 0;
    for (const auto& [t, y] : points) {
        st += t;
        sy += y;
        stt += t * t;
        sty += t * y;
    }
    const Real n = points.size();
    return (n * sty - st * sy) / (n * stt - st * st);
}

// J2's secular node and periapsis rates against their first-order forms. The osculating
// elements carry J2's short-period terms: each turn's mean (64 samples) takes them out.
TEST(Reference3D, J2NodeAndPeriapsisTurnAtTheirSecularRates) {
    const Real rp = 7000e3L, e = 0.1L;
    for (const double i : {28.5, 50.0, 63.4349488, 98.0, 140.0}) {
        SCOPED_TRACE(i);
        reference::Flight f;
        f.acceleration = 0;
        f.radiusBgn = static_cast<double>(rp);
        f.v = static_cast<double>(std::sqrt(Mu * (1 + e) / rp));
        f.radiusEnd = 1e12;
        f.j2 = true;
        f.inclinationDegrees = i;
        reference::Integrator coast(f, {1e-15L, false});
        const Real a = rp / (1 - e), period = 2 * Pi * std::sqrt(a * a * a / Mu);
        std::vector<std::pair<Real, Real>> nodes, periapses;
        Real node = 0, argp = 0, meanA = 0, meanE = 0;
        const int turns = 40, samples = 64;
        for (int turn = 0; turn < turns; ++turn) {
            Real sumNode = 0, sumArgp = 0;
            for (int k = 0; k < samples; ++k) {
                coast.AdvanceTo(period * (turn + (k + 0.5L) / samples));
                const reference::Orbit o = reference::Elements(coast.Now());
                node = Unwrapped(o.raan, node);
                argp = Unwrapped(o.argp, argp);
                sumNode += node;
                sumArgp += argp;
                meanA += o.a;
                meanE += o.e;
            }
            nodes.push_back({period * (turn + 0.5L), sumNode / samples});
            periapses.push_back({period * (turn + 0.5L), sumArgp / samples});
        }
        meanA /= turns * samples;
        meanE /= turns * samples;
        const Real nodal = reference::NodalRate(meanA, meanE, i * Deg);
        const Real apsidal = reference::ApsidalRate(meanA, meanE, i * Deg);
        const Real scale = reference::ApsidalRate(meanA, meanE, 0);  // the equatorial rate
        // To first order in J2: the next order is J2 (R/p)^2 of these.
        EXPECT_NEAR(static_cast<double>(Slope(nodes) / nodal), 1, 5e-3);
        EXPECT_NEAR(static_cast<double>((Slope(periapses) - apsidal) / scale), 0, 5e-3);
    }
    // The critical inclination, acos(1/√5) = 63.43°: the periapsis stands still.
    EXPECT_LT(
        std::abs(reference::ApsidalRate(7e6L, 0, std::acos(1 / std::sqrt(5.0L))) / reference::ApsidalRate(7e6L, 0, 0)),
        1e-15L);
}

reference::Flight GeoCoast() {
    reference::Flight f;
    f.acceleration = 0;
    f.radiusBgn = 42164e3;
    f.v = std::sqrt(3.986e14 / 42164e3);
    f.radiusEnd = 1e12;
    f.shadow = true;
    return f;
}

// The Sun on the ecliptic, 23.44° to the equator: a geostationary orbit is dark for
// 2 asin(R/r)/n a turn at the equinox, less as the Sun leaves the equator, and not at all from
// a declination of asin(R/r) on, so not at the solstice.
TEST(Reference3D, GeostationaryShadowAcrossTheYear) {
    const Real r = 42164e3L, n = std::sqrt(Mu / (r * r * r)), period = 2 * Pi / n;
    EXPECT_NEAR(static_cast<double>(reference::CylinderShadowPerTurn(r, 0) / (2 * std::asin(R / r) / n)), 1, 1e-18);
    EXPECT_NEAR(static_cast<double>(reference::CylinderShadowPerTurn(r, 0) / 60), 69.4, 0.05);  // min
    for (const double sun : {0.0, 10.0, 20.0, 22.0, 90.0, 200.0, 270.0}) {
        SCOPED_TRACE(sun);
        reference::Flight f = GeoCoast();
        f.obliquityDegrees = 23.44;
        f.sunDegrees = sun;
        reference::Integrator coast(f, {});
        coast.AdvanceTo(3.5L * period);
        const Real declination = std::asin(std::sin(sun * Deg) * std::sin(23.44L * Deg));
        const Real expected = reference::CylinderShadowPerTurn(r, declination);
        const auto& arcs = coast.ShadowArcs();
        if (expected == 0) {
            EXPECT_TRUE(arcs.empty());
            continue;
        }
        ASSERT_GE(arcs.size(), 3u);
        for (const reference::ShadowArc& arc : arcs) {
            if (!arc.exit) continue;
            EXPECT_NEAR(static_cast<double>((*arc.exit - arc.entry) / expected), 1, 1e-10);
        }
    }
}

// With the Sun turning once a year the shadow comes in two seasons around the equinoxes, each
// 2 asin(R / (r sin ε)) of the Sun's longitude wide. At the equinox the Sun's right ascension
// moves on at cos ε of its turn: the orbit passes the shadow a little slower.
TEST(Reference3D, EclipseSeasonsOfTheTurningSun) {
    const Real r = 42164e3L, n = std::sqrt(Mu / (r * r * r)), period = 2 * Pi / n;
    reference::Flight f = GeoCoast();
    f.obliquityDegrees = 23.44;
    f.sunTurning = true;
    f.sunDegrees = -60;  // from outside a season
    reference::Integrator coast(f, {1e-14L, false});
    const Real year = 365.25L * 86400;
    coast.AdvanceTo(year);
    const Real halfSeason = std::asin(R / (r * std::sin(23.44L * Deg)));
    const Real turns = year / period;
    const auto& arcs = coast.ShadowArcs();
    EXPECT_NEAR(static_cast<double>(arcs.size()), static_cast<double>(turns * 4 * halfSeason / (2 * Pi)), 2.0);
    Real longest = 0;
    for (const reference::ShadowArc& arc : arcs) {
        const Real middle = (arc.entry + *arc.exit) / 2;
        const Real sun = -60 * Deg + 2 * Pi * middle / year;
        EXPECT_LT(std::abs(std::sin(sun)), std::sin(halfSeason) + 1e-3L);
        longest = std::max(longest, *arc.exit - arc.entry);
    }
    const Real sunRate = 2 * Pi / year * std::cos(23.44L * Deg);
    EXPECT_NEAR(static_cast<double>(longest / (2 * std::asin(R / r) / (n - sunRate))), 1, 1e-4);
    EXPECT_NEAR(static_cast<double>(4 * halfSeason / (2 * Pi) * 365.25L), 90.7, 0.05);  // days in season a year
}

// Edelbaum's LEO to GEO case with the plane turned by 28.5°: his Δv and time, and his law
// flown brings the orbit there: a to a few tens of metres, i within the target's 0.01°, the
// inclination falling all the way.
TEST(Reference3D, EdelbaumFromLowOrbitAt28Point5Degrees) {
    const reference::EdelbaumTransfer e = reference::Edelbaum(7000e3L, 42166e3L, 28.5L * Deg, 3.5e-4L);
    EXPECT_NEAR(static_cast<double>(e.deltaV), 5783.7, 0.1);
    EXPECT_NEAR(static_cast<double>(e.time / 86400), 191.26, 0.005);
    // Without a plane change, the difference of the circular speeds.
    EXPECT_NEAR(static_cast<double>(reference::Edelbaum(7000e3L, 42166e3L, 0, 1).deltaV),
                static_cast<double>(std::sqrt(Mu / 7000e3L) - std::sqrt(Mu / 42166e3L)), 1e-9);

    reference::Flight f;
    f.radiusBgn = 7000e3;
    f.v = std::sqrt(3.986e14 / 7000e3);
    f.radiusEnd = 1e12;
    f.acceleration = 3.5e-4;
    f.inclinationDegrees = 28.5;
    f.steering = reference::Steering::Edelbaum;
    f.targetOrbit.emplace();
    f.targetOrbit->a = 42166e3;
    f.targetOrbit->iDegrees = 0;
    reference::Integrator flight(f, {1e-12L, false});
    ASSERT_TRUE(flight.EdelbaumEnd());
    EXPECT_NEAR(static_cast<double>(*flight.EdelbaumEnd() / e.time), 1, 1e-15);
    Real i = 28.5L * Deg;
    for (int day = 1; day < 191; ++day) {
        flight.AdvanceTo(day * 86400.0L);
        const Real next = reference::Elements(flight.Now()).i;
        EXPECT_LT(next, i) << day;
        i = next;
    }
    flight.AdvanceTo(*flight.EdelbaumEnd() + 1000);  // a coast after the end
    const reference::Orbit o = reference::Elements(flight.Now());
    EXPECT_NEAR(static_cast<double>(flight.ThrustingTime() / e.time), 1, 1e-15);
    EXPECT_NEAR(static_cast<double>(o.a), 42166e3, 100);
    EXPECT_LT(o.e, 2e-3L);
    EXPECT_LT(o.i / Deg, 0.01L);
    ASSERT_TRUE(flight.EdelbaumPlaneReached());
    EXPECT_GT(*flight.EdelbaumPlaneReached() / e.time, 0.999L);
}

// A law toward a higher inclination turns the other way: the sign of the out-of-plane thrust.
TEST(Reference3D, EdelbaumRaisesTheInclinationWhenAsked) {
    reference::Flight f;
    f.radiusBgn = 7000e3;
    f.v = std::sqrt(3.986e14 / 7000e3);
    f.radiusEnd = 1e12;
    f.acceleration = 1e-3;
    f.inclinationDegrees = 28.5;
    f.steering = reference::Steering::Edelbaum;
    f.targetOrbit.emplace();
    f.targetOrbit->a = 8000e3;
    for (const double target : {20.0, 35.0}) {
        SCOPED_TRACE(target);
        f.targetOrbit->iDegrees = target;
        reference::Integrator flight(f, {1e-12L, false});
        flight.AdvanceTo(*flight.EdelbaumEnd());
        const reference::Orbit o = reference::Elements(flight.Now());
        EXPECT_NEAR(static_cast<double>(o.i / Deg), target, 0.05);
        EXPECT_NEAR(static_cast<double>(o.a / 8000e3), 1, 2e-4);
    }
}

// The target's inclination is part of the orbit reached: the same a on another plane is not it.
TEST(Reference3D, TargetOrbitWithItsInclination) {
    for (const auto& [target, reaches] : {std::pair{28.5, true}, std::pair{28.0, false}}) {
        SCOPED_TRACE(target);
        reference::Flight f;
        f.radiusBgn = 7000e3;
        f.v = std::sqrt(3.986e14 / 7000e3);
        f.radiusEnd = 1e12;
        f.acceleration = 0.01;
        f.steering = reference::Steering::Prograde;
        f.inclinationDegrees = 28.5;
        f.targetOrbit.emplace();
        f.targetOrbit->a = 7500e3;
        f.targetOrbit->eTolerance = 0.01;
        f.targetOrbit->iDegrees = target;
        f.targetOrbit->iToleranceDegrees = 0.1;
        reference::Integrator flight(f, {});
        EXPECT_EQ(flight.AdvanceUntil(reference::Stop::Orbit, 1e5L), reaches);
        if (!reaches) continue;
        EXPECT_NEAR(static_cast<double>(reference::Elements(flight.Now()).a), 7499e3, 1e-3);
    }
}

}  // namespace threed

namespace propulsion {

constexpr Real R = 6378137;
constexpr Real G0 = 9.80665;  // m/s^2, the double the model takes

// The share of a disk of radius a at the origin left uncovered by a disk of radius b at
// (c, 0): the covered area as the integral of the two disks' common chord height across x.
Real ScannedLight(Real a, Real b, Real c) {
    const int n = 400000;
    Real covered = 0;
    for (int k = 0; k < n; ++k) {
        const Real x = -a + 2 * a * (k + 0.5L) / n;
        const Real ya = std::sqrt(std::max<Real>(0, a * a - x * x));
        const Real yb = std::sqrt(std::max<Real>(0, b * b - (x - c) * (x - c)));
        covered += 2 * std::min(ya, yb);
    }
    covered *= 2 * a / n;
    return 1 - covered / (Pi * a * a);
}

TEST(ReferencePropulsion, DiskLightAgainstAScanOfTheOverlap) {
    const Real a = 4.65e-3L, b = 0.1515L;  // the Sun and the Earth seen from the geostationary orbit
    for (const Real c : {b - a, b - 0.9L * a, b - 0.3L * a, b, b + 0.5L * a, b + 0.99L * a, b + a}) {
        SCOPED_TRACE(static_cast<double>((c - b) / a));
        EXPECT_NEAR(static_cast<double>(reference::DiskLight(a, b, c)), static_cast<double>(ScannedLight(a, b, c)),
                    1e-8);
    }
    EXPECT_NEAR(static_cast<double>(reference::DiskLight(a, b, b)), 0.5, 0.01);  // the edge halves it, nearly
    EXPECT_EQ(reference::DiskLight(a, b, b + 2 * a), 1);
    EXPECT_EQ(reference::DiskLight(a, b, b - 2 * a), 0);
    // Equal disks, and a small disk inside a large one.
    EXPECT_NEAR(static_cast<double>(reference::DiskLight(1, 1, 1)), static_cast<double>(ScannedLight(1, 1, 1)), 1e-8);
    EXPECT_NEAR(static_cast<double>(reference::DiskLight(1, 0.3L, 0.5L)), 1 - 0.09, 1e-15);
}

// One equinox pass of a geostationary coast, the Sun fixed on +x: the umbra and penumbra
// arcs against a scan of the orbit written here, with its own geometry, to 1 ms.
TEST(ReferencePropulsion, ConicalShadowOfAGeostationaryEquinoxPass) {
    const Real r = 42164e3L, n = std::sqrt(Mu / (r * r * r));
    reference::Flight f;
    f.acceleration = 0;
    f.radiusBgn = static_cast<double>(r);
    f.v = std::sqrt(3.986e14 / 42164e3);
    f.radiusEnd = 1e12;
    f.shadow = true;
    f.shadowModel = reference::ShadowModel::Conical;
    reference::Integrator coast(f, {});
    const Real period = 2 * Pi / n;
    coast.AdvanceTo(period);
    // 0 umbra, 1 penumbra, 2 lit, at the angle nt along the circle.
    auto where = [&](Real t) {
        const Real x = r * std::cos(n * t), y = r * std::sin(n * t);
        const Real sx = 149597870700.0L - x, sy = -y, ds = std::hypot(sx, sy);
        const Real sun = std::asin(696000e3L / ds), earth = std::asin(R / r);
        const Real separation = std::acos((sx * -x + sy * -y) / (ds * r));
        return separation <= earth - sun ? 0 : separation < earth + sun ? 1 : 2;
    };
    std::vector<Real> edges;  // where the scan changes, each refined by halving to 1e-7 s
    for (Real t = period / 4; t < 3 * period / 4; t += 1) {
        if (where(t) == where(t + 1)) continue;
        Real lo = t, hi = t + 1;
        while (hi - lo > 1e-7L) (where((lo + hi) / 2) == where(lo) ? lo : hi) = (lo + hi) / 2;
        edges.push_back(lo);
    }
    ASSERT_EQ(edges.size(), 4u);
    const auto& umbra = coast.ShadowArcs();
    const auto& penumbra = coast.PenumbraArcs();
    ASSERT_EQ(umbra.size(), 1u);
    ASSERT_EQ(penumbra.size(), 2u);
    EXPECT_NEAR(static_cast<double>(penumbra[0].entry), static_cast<double>(edges[0]), 1e-3);
    EXPECT_NEAR(static_cast<double>(umbra[0].entry), static_cast<double>(edges[1]), 1e-3);
    EXPECT_NEAR(static_cast<double>(*umbra[0].exit), static_cast<double>(edges[2]), 1e-3);
    EXPECT_NEAR(static_cast<double>(*penumbra[1].exit), static_cast<double>(edges[3]), 1e-3);
    EXPECT_EQ(*penumbra[0].exit, umbra[0].entry);
    EXPECT_EQ(penumbra[1].entry, *umbra[0].exit);
    // Shorter than the cylinder's 69.4 min in the umbra, longer with the penumbra.
    const Real cylinder = reference::CylinderShadowPerTurn(r, 0);
    EXPECT_LT(*umbra[0].exit - umbra[0].entry, cylinder);
    EXPECT_GT(*penumbra[1].exit - penumbra[0].entry, cylinder);
}

// A mass flow in the penumbra follows the light: over the pass the mass spent is the flow
// times the light's integral, here by the midpoint rule on the scan's own light.
TEST(ReferencePropulsion, MassFlowFollowsTheLightThroughThePenumbra) {
    const Real r = 42164e3L, n = std::sqrt(Mu / (r * r * r)), period = 2 * Pi / n;
    reference::Flight f;
    f.constant = false;
    f.dmdt = 1e-4;
    f.ve = 1e-3;  // a thrust too small to move the orbit off the circle measurably
    f.m0 = 1000;
    f.radiusBgn = static_cast<double>(r);
    f.v = std::sqrt(3.986e14 / 42164e3);
    f.radiusEnd = 1e12;
    f.shadow = true;
    f.shadowModel = reference::ShadowModel::Conical;
    reference::Integrator flight(f, {});
    flight.AdvanceTo(period);
    auto light = [&](Real t) {
        const Real x = r * std::cos(n * t), y = r * std::sin(n * t);
        const Real sx = 149597870700.0L - x, sy = -y, ds = std::hypot(sx, sy);
        const Real separation = std::acos((sx * -x + sy * -y) / (ds * r));
        return reference::DiskLight(std::asin(696000e3L / ds), std::asin(R / r), separation);
    };
    const int steps = 2000000;
    Real lit = 0;
    for (int k = 0; k < steps; ++k) lit += light(period * (k + 0.5L) / steps);
    lit *= period / steps;
    EXPECT_NEAR(static_cast<double>((1000 - flight.Mass()) / 1e-4L), static_cast<double>(lit), 1e-3);
    EXPECT_LT(lit, period - (*flight.ShadowArcs()[0].exit - flight.ShadowArcs()[0].entry));
}

reference::PowerModel Thruster() {
    reference::PowerModel p;
    p.power = 5000;
    p.efficiency = 0.55;
    p.isp = 1800;
    return p;
}

reference::Flight PowerFlight(const reference::PowerModel& p) {
    reference::Flight f;
    f.power = p;
    f.m0 = 1200;
    f.steering = reference::Steering::Prograde;
    f.radiusEnd = 1e12;
    return f;
}

// 1 200 kg, 5 kW, Isp 1 800 s, η 0.55: 0.3116 N. With nothing to switch it the power model is
// the mass-flow model at ṁ = T / (g0 Isp), Ve = g0 Isp.
TEST(ReferencePropulsion, PowerModelIsTheMassFlowModelAtItsThrust) {
    const reference::PowerModel p = Thruster();
    const Real thrust = reference::PowerThrust(p, 5000);
    EXPECT_NEAR(static_cast<double>(thrust), 0.3116, 5e-5);
    EXPECT_LT(std::abs(thrust - 2 * Real(0.55) * 5000 / (G0 * 1800)), 1e-18L);  // η as its double
    reference::Flight flow;
    flow.constant = false;
    flow.m0 = 1200;
    flow.dmdt = static_cast<double>(thrust / (G0 * 1800));
    flow.ve = static_cast<double>(G0 * 1800);
    flow.steering = reference::Steering::Prograde;
    flow.radiusEnd = 1e12;
    reference::Integrator a(PowerFlight(p), {}), b(flow, {});
    a.AdvanceTo(2e6L);
    b.AdvanceTo(2e6L);
    const reference::State sa = a.Now(), sb = b.Now();
    EXPECT_LT(static_cast<double>(std::hypot(sa.x - sb.x, sa.y - sb.y)), 1e-3);
    EXPECT_NEAR(static_cast<double>(a.Mass()), static_cast<double>(b.Mass()), 1e-9);
    EXPECT_NEAR(static_cast<double>(a.ThrusterEnergy()), 5000 * 2e6, 1e-3);
}

// The arrays fade by `decay` a year, compounded; the bus takes its share first. The mass spent
// to t: 2η / (g0 Isp)² ∫ (P0 k^(s/year) − bus) ds, k = 1 − decay.
TEST(ReferencePropulsion, DecayAndBusAgainstTheirIntegral) {
    reference::PowerModel p = Thruster();
    p.decayPercent = 5;
    p.bus = 500;
    reference::Flight f = PowerFlight(p);
    f.radiusBgn = 42164e3;
    f.v = std::sqrt(3.986e14 / 42164e3);
    reference::Integrator flight(f, {1e-14L, false});
    const Real year = 365.25L * 86400, t = 2 * year, k = 0.95L;
    flight.AdvanceTo(t);
    const Real energy = 5000 * year / std::log(k) * (std::pow(k, t / year) - 1) - 500 * t;
    const Real spent = 2 * 0.55L / (G0 * 1800 * G0 * 1800) * energy;
    EXPECT_NEAR(static_cast<double>((1200 - flight.Mass()) / spent), 1, 1e-10);
    EXPECT_NEAR(static_cast<double>(flight.ThrusterEnergy() / energy), 1, 1e-10);
    EXPECT_NEAR(static_cast<double>(reference::ThrusterPower(p, year, 1)), 5000 * 0.95 - 500, 1e-9);
}

// The thruster takes at most powerMax and stops below powerMin: capped, then following the
// arrays, then off at the exact times the arrays' decay gives.
TEST(ReferencePropulsion, PowerLimitsCapAndSwitchOff) {
    reference::PowerModel p = Thruster();
    p.power = 6000;
    p.decayPercent = 20;
    p.bus = 500;
    p.powerMax = 5000;
    p.powerMin = 4000;
    reference::Flight f = PowerFlight(p);
    f.radiusBgn = 42164e3;
    f.v = std::sqrt(3.986e14 / 42164e3);
    reference::Integrator flight(f, {1e-14L, false});
    const Real year = 365.25L * 86400, k = 0.8L;
    const Real capEnd = year * std::log(5500 / 6000.0L) / std::log(k);
    const Real offAt = year * std::log(4500 / 6000.0L) / std::log(k);
    flight.AdvanceTo(1.5L * year);
    EXPECT_NEAR(static_cast<double>(flight.ThrustingTime()), static_cast<double>(offAt), 1e-4);
    const Real energy = 5000 * capEnd +
                        6000 * year / std::log(k) * (std::pow(k, offAt / year) - std::pow(k, capEnd / year)) -
                        500 * (offAt - capEnd);
    EXPECT_NEAR(static_cast<double>(flight.ThrusterEnergy() / energy), 1, 1e-10);
    EXPECT_NEAR(static_cast<double>((1200 - flight.Mass()) / (2 * 0.55L / (G0 * 1800 * G0 * 1800) * energy)), 1, 1e-10);
    EXPECT_EQ(reference::ThrusterPower(p, offAt * 1.0001L, 1), 0);
    EXPECT_EQ(reference::ThrusterPower(p, 0, 1), 5000);
}

// Thrust for ON of every PERIOD from the start, the switches landed on: the time thrusting
// is ON/PERIOD of the whole cycles and the part of the last. With the shadow too, only where
// both allow it.
TEST(ReferencePropulsion, DutyCycleThrustsItsShareOfTheTime) {
    for (const bool shadow : {false, true}) {
        SCOPED_TRACE(shadow);
        reference::Flight f;
        f.constant = false;
        f.m0 = 1000;
        f.dmdt = 1e-4;
        f.radiusBgn = 7000e3;
        f.v = std::sqrt(3.986e14 / 7000e3);
        f.radiusEnd = 1e12;
        f.duty = reference::Duty{2400, 5880};  // 40 min per 98 min
        f.shadow = shadow;
        reference::Integrator flight(f, {});
        const Real end = 10 * 5880 + 3000;
        flight.AdvanceTo(end);
        Real on = 10 * 2400 + 2400;
        // Less the time in the shadow within the duty's windows.
        for (const reference::ShadowArc& arc : flight.ShadowArcs()) {
            const Real exit = arc.exit.value_or(end);
            for (int k = 0; k <= 10; ++k)
                on -= std::max<Real>(0, std::min(exit, k * 5880.0L + 2400) - std::max(arc.entry, k * 5880.0L));
        }
        if (shadow) {
            EXPECT_GT(flight.ShadowArcs().size(), 5u);
        }
        EXPECT_NEAR(static_cast<double>(flight.ThrustingTime()), static_cast<double>(on), 1e-8);
        EXPECT_NEAR(static_cast<double>(flight.Mass()), static_cast<double>(1000 - 1e-4L * on), 1e-11);
    }
}

}  // namespace propulsion
