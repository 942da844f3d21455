// SPDX-License-Identifier: GPL-3.0-or-later
// The steering laws out of the plane: Edelbaum's law from a low inclined circle to the
// geostationary one against his velocity change and time, the sign of its out-of-plane thrust,
// the 3-D Q-law against Edelbaum, and the 3-D Q-law at the target's inclination against the
// planar one.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "flight.h"
#include "orbit.h"
#include "reference.h"
#include "transfer_dynamics.h"

namespace {

constexpr double Mu = sim::EarthMu;
constexpr double Deg = std::numbers::pi / 180;

// From a circle of 7000 km at 28.5 degrees toward the circle of 42166 km in the equator,
// 3.5e-4 m/s^2: Edelbaum's standard case.
study::FlightSetup LeoToGeo(sim::Steering law) {
    study::FlightSetup s;
    s.inputs.Acceleration = 3.5e-4;
    s.inputs.RadiusBgn = 7e6;
    s.inputs.RadiusEnd = 1e9;
    s.physics.circularStart = true;
    s.physics.inclination = 28.5;
    s.physics.steering = law;
    s.physics.targetA = 42166e3;
    s.physics.targetI = 0;
    s.integration.integrator = study::Integrator::Dop853;
    return s;
}

TEST(EdelbaumLaw, TransferFormulasGiveHisNumbers) {
    const double v0 = std::sqrt(Mu / 7e6), v1 = std::sqrt(Mu / 42166e3);
    const sim::EdelbaumTransfer t = sim::Edelbaum(v0, v1, 28.5 * Deg);
    EXPECT_NEAR(t.dv, 5783.7, 0.1);
    EXPECT_NEAR(t.dv / 3.5e-4 / 86400, 191.26, 0.005);
    // The yaw ends where the speed is v1: v0 sin b0 = v1 sin b1.
    const double b1 = t.Yaw(t.dv);
    EXPECT_NEAR(v0 * std::sin(t.beta0), v1 * std::sin(b1), 1e-9 * v0);
    EXPECT_NEAR(std::hypot(v0 * std::sin(t.beta0), v0 * std::cos(t.beta0) - t.dv), v1, 1e-9 * v0);
    EXPECT_DOUBLE_EQ(t.Yaw(0), t.beta0);
    // Without a plane change: the tangential spiral, no yaw.
    const sim::EdelbaumTransfer flat = sim::Edelbaum(v0, v1, 0);
    EXPECT_NEAR(flat.dv, v0 - v1, 1e-9 * v0);
    EXPECT_EQ(flat.beta0, 0);
}

// His law flown: it ends on its own velocity change (end=law) at dv/f, and the end orbit is
// the target circle within what the averaged law leaves (its short-period terms).
TEST(EdelbaumLaw, LeoToGeoEndsAtHisTimeOnTheTargetCircle) {
    struct Case {
        const char* what;
        study::Integrator integrator;
        bool constant;
    } cases[] = {
        {"dop853", study::Integrator::Dop853, true},
        {"merson", study::Integrator::Merson, true},
        {"mass flow", study::Integrator::Dop853, false},
    };
    for (const Case& c : cases) {
        study::FlightSetup s = LeoToGeo(sim::Steering::Edelbaum);
        s.integration.integrator = c.integrator;
        s.constant = c.constant;
        // 0.6 N on 2000 kg at 30 km/s: 3e-4 m/s^2 at the start, 3.6e-4 at the end.
        s.inputs.MassFlow = 2e-5;
        s.inputs.ExhaustVel = 30000;
        s.inputs.Mass0 = 2000;
        const study::FlightResult r = study::Fly(s, {}, {});
        ASSERT_EQ(r.end, sim::RunEnd::LawEnd) << c.what;
        ASSERT_TRUE(r.events.orbit) << c.what;
        ASSERT_TRUE(r.reference) << c.what;
        const double dv = r.endRow[study::CsvColumn("dv_m_s")];
        EXPECT_NEAR(dv, 5783.7, 0.1) << c.what;
        // f t is the velocity change given, for either model: at its end the time is his.
        EXPECT_NEAR(r.events.orbit->time / *r.reference, 1, 1e-12) << c.what;
        if (c.constant) {
            EXPECT_NEAR(r.events.orbit->time / 86400, 191.26, 0.005) << c.what;
        }
        const double a = r.endRow[study::CsvColumn("a_m")], e = r.endRow[study::CsvColumn("e")];
        const double i = r.endRow[study::CsvColumn("i_deg")];
        RecordProperty(std::string(c.what) + " a e i",
                       std::to_string(a) + " " + std::to_string(e) + " " + std::to_string(i));
        EXPECT_NEAR(a / 42166e3, 1, 1e-3) << c.what;
        EXPECT_LT(e, 2e-3) << c.what;
        EXPECT_LT(i, c.constant ? 0.01 : 0.1) << c.what;
    }
}

// Lowering i the out-of-plane thrust is against cos u (toward -h^ about the ascending node,
// +h^ about the descending one), and i falls; raising it, the other way, and i rises.
TEST(EdelbaumLaw, OutOfPlaneThrustTurnsIToTheTarget) {
    for (const double target : {0.0, 40.0}) {
        study::FlightSetup s = LeoToGeo(sim::Steering::Edelbaum);
        s.physics.targetI = target;
        s.discret = 4;
        std::vector<double> is, outs, cosUs;
        study::FlyControl control;
        control.maxEvaluations = 20000;
        study::Fly(s, control, [&](double, const sim::StateVector& st, const sim::PointSample& p, double, double) {
            const sim::Vec3 r = sim::PositionOf(st), v = sim::VelocityOf(st), h = sim::Cross(r, v);
            outs.push_back(sim::Dot({p.ux, p.uy, p.uz}, h) / sim::Norm(h));
            cosUs.push_back(sim::PlaneOf(r, v, {1, 0, 0}).cosU);
            is.push_back(sim::Orientation(st).inclination);
        });
        ASSERT_GT(is.size(), 100u);
        int checked = 0;
        for (std::size_t k = 0; k < is.size(); ++k) {
            if (std::fabs(cosUs[k]) < 0.1) continue;  // about the antinodes the sign goes over
            const double lower = target < 28.5 ? 1 : -1;
            EXPECT_LT(lower * outs[k] * cosUs[k], 0) << target << " at " << k;
            ++checked;
        }
        EXPECT_GT(checked, 50);
        if (target < 28.5) {
            EXPECT_LT(is.back(), 28.5 - 0.01);
        } else {
            EXPECT_GT(is.back(), 28.5 + 0.01);
        }
    }
}

// Petropoulos' Q-law in (a, e, i) to the same target: it reaches the target orbit (i within
// 0.01 degrees), spending more than Edelbaum's optimum but within a few percent.
TEST(QLaw3d, LeoToGeoAgainstEdelbaum) {
    const study::FlightResult r = study::Fly(LeoToGeo(sim::Steering::QLaw), {}, {});
    ASSERT_EQ(r.end, sim::RunEnd::TargetOrbit);
    const double edelbaum = sim::Edelbaum(std::sqrt(Mu / 7e6), std::sqrt(Mu / 42166e3), 28.5 * Deg).dv;
    const double dv = r.endRow[study::CsvColumn("dv_m_s")];
    const double excessDv = dv / edelbaum - 1, excessTime = r.events.orbit->time / (edelbaum / 3.5e-4) - 1;
    RecordProperty("dv excess", std::to_string(excessDv));
    RecordProperty("time excess", std::to_string(excessTime));
    EXPECT_GT(excessDv, 0);
    EXPECT_LT(excessDv, 0.04);
    EXPECT_GT(excessTime, 0);
    EXPECT_LT(excessTime, 0.15);
    EXPECT_LE(r.endRow[study::CsvColumn("i_deg")], 0.01);
    EXPECT_NEAR(r.endRow[study::CsvColumn("a_m")], 42166e3, 10000);
}

// At i = i_T the Q-law's i term is 0 and the 3-D law is the planar one: in the equator with
// --target-i 0 (the 3-D model) a flight toward an eccentric target crosses it at the planar
// flight's time and state, to the rounding of the steps; the weights of a and e scale its Q.
TEST(QLaw3d, AtTheTargetInclinationItIsThePlanarLaw) {
    study::FlightSetup planar;
    planar.inputs.Acceleration = 0.01;
    planar.inputs.RadiusBgn = 7e6;
    planar.inputs.RadiusEnd = 1e9;
    planar.physics.circularStart = true;
    planar.physics.steering = sim::Steering::QLaw;
    planar.physics.targetA = 9e6;
    planar.physics.targetE = 0.1;
    for (const double wa : {1.0, 3.0}) {
        planar.physics.qlawWeightA = wa;
        study::FlightSetup spatial = planar;
        spatial.physics.targetI = 0;
        const study::FlightResult a = study::Fly(planar, {}, {}), b = study::Fly(spatial, {}, {});
        ASSERT_EQ(a.end, sim::RunEnd::TargetOrbit) << wa;
        ASSERT_EQ(b.end, sim::RunEnd::TargetOrbit) << wa;
        ASSERT_FALSE(a.spatial);
        ASSERT_TRUE(b.spatial);
        EXPECT_NEAR(b.events.orbit->time / a.events.orbit->time, 1, 1e-9) << wa;
        EXPECT_NEAR(b.endRow[study::CsvColumn("a_m")] / a.endRow[study::CsvColumn("a_m")], 1, 1e-9) << wa;
        EXPECT_EQ(b.endRow[study::CsvColumn("i_deg")], 0) << wa;
    }
    // A weight changes the flight: the law is not blind to it.
    study::FlightSetup heavy = planar;
    heavy.physics.qlawWeightA = 1;
    const study::FlightResult one = study::Fly(heavy, {}, {});
    heavy.physics.qlawWeightA = 3;
    const study::FlightResult three = study::Fly(heavy, {}, {});
    EXPECT_NE(one.events.orbit->time, three.events.orbit->time);
}

// The 3-D Q-law's direction is the steepest fall of Q with i among all directions, out of
// the plane included, as the planar test has it for (a, e).
TEST(QLaw3d, SteersDownQFastestOutOfThePlaneToo) {
    const double a = 8e6, e = 0.05, i = 20 * Deg, raan = 0.4, argp = 0.9, nu = 0.5;
    const sim::QLawTarget target{9e6, 0, 5 * Deg, 1, 1, 2};
    // The state from the elements: perifocal, then turned by argp, i and the RAAN.
    auto stateOf = [&] {
        const double p = a * (1 - e * e), r = p / (1 + e * std::cos(nu)), h = std::sqrt(Mu * p);
        const double u = argp + nu, vr = Mu / h * e * std::sin(nu), vt = h / r;
        const sim::Vec3 node{std::cos(raan), std::sin(raan), 0};
        const sim::Vec3 side{-std::sin(raan) * std::cos(i), std::cos(raan) * std::cos(i), std::sin(i)};
        sim::StateVector s{};
        s[sim::Mass] = 1000;
        constexpr int pos[] = {sim::PosX, sim::PosY, sim::PosZ}, vel[] = {sim::VelX, sim::VelY, sim::VelZ};
        for (int k = 0; k < 3; ++k) {
            const double rk = std::cos(u) * node[k] + std::sin(u) * side[k];
            const double tk = -std::sin(u) * node[k] + std::cos(u) * side[k];
            s[pos[k]] = r * rk;
            s[vel[k]] = vr * rk + vt * tk;
        }
        return s;
    };
    const sim::StateVector s = stateOf();
    const sim::Vec3 r = sim::PositionOf(s), v = sim::VelocityOf(s);
    const sim::QLawPlane plane = sim::PlaneOf(r, v, {1, 0, 0});
    EXPECT_NEAR(plane.i, i, 1e-12);
    EXPECT_NEAR(std::atan2(plane.sinU, plane.cosU), argp + nu, 1e-12);
    const sim::QLawChoice q = sim::QLawSteer(sim::InPlane(s), target, false, &plane);
    ASSERT_TRUE(q.valid);
    EXPECT_NEAR(std::hypot(q.ur, q.ut, q.uh), 1, 1e-12);
    EXPECT_LT(q.uh, -0.1);  // toward a lower i here (cos u > 0)
    const sim::Vec3 rHat = sim::Scaled(r, 1 / sim::Norm(r)), h = sim::Cross(r, v);
    const sim::Vec3 hHat = sim::Scaled(h, 1 / sim::Norm(h)), tHat = sim::Cross(hHat, rHat);
    // Q with the rates held at the state's orbit (as the law takes its partials).
    const double p = a * (1 - e * e), hh = std::sqrt(Mu * p);
    const double sw = std::sin(argp), cw = std::cos(argp);
    const double iRate = p / (hh * (std::sqrt(1 - e * e * sw * sw) - e * std::fabs(cw)));
    auto qAfter = [&](double ur, double ut, double uh) {
        const double dv = 1e-3;
        sim::StateVector t = s;
        constexpr int vel[] = {sim::VelX, sim::VelY, sim::VelZ};
        for (int k = 0; k < 3; ++k) t[vel[k]] += dv * (ur * rHat[k] + ut * tHat[k] + uh * hHat[k]);
        const sim::OrbitElements o = sim::Osculating(t);
        const double di = (sim::Orientation(t).inclination * Deg - target.i) / iRate;
        return sim::QLawQ(o.semiMajorAxis, o.eccentricity, target.a, target.e, a, e) + target.wi * di * di;
    };
    const double chosen = qAfter(q.ur, q.ut, q.uh);
    EXPECT_LT(chosen, qAfter(0, 0, 0));
    for (int k = 0; k < 36; ++k)
        for (int m = -8; m <= 8; ++m) {
            const double az = 2 * std::numbers::pi * k / 36, el = std::numbers::pi / 2 * m / 9;
            const double other = qAfter(std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el));
            EXPECT_LE(chosen, other + 1e-9 * std::fabs(chosen)) << k << ' ' << m;
        }
}

}  // namespace

// The plane's angles of orbits at every inclination from the equator to the retrograde
// equator, across the bounds where i's arctangent changes its reduction (tan i or its inverse
// at 7/16, 11/16 and 1): i within 2 ulps of atan2 of the same h, u as the orbit was built.
TEST(QLaw3d, PlaneAnglesAtEveryInclination) {
    std::vector<double> is;
    for (int k = 0; k <= 1800; ++k) is.push_back(k * 0.1 * Deg);
    for (const double ratio : {7.0 / 16, 11.0 / 16, 1.0})
        for (const double near : {std::nextafter(ratio, 0.0), ratio, std::nextafter(ratio, 2.0)}) {
            const double t = std::atan(near);
            for (const double i : {t, std::numbers::pi / 2 - t, std::numbers::pi / 2 + t, std::numbers::pi - t})
                is.push_back(i);
        }
    const double raan = 0.7, r = 7e6, vt = 7546.05, vr = 30;
    const sim::Vec3 node{std::cos(raan), std::sin(raan), 0};
    int checked = 0;
    for (const double i : is)
        for (const double u : {0.3, 2.0, -2.5}) {
            const sim::Vec3 side{-std::sin(raan) * std::cos(i), std::cos(raan) * std::cos(i), std::sin(i)};
            sim::Vec3 rv{}, vv{};
            for (int k = 0; k < 3; ++k) {
                const double rk = std::cos(u) * node[k] + std::sin(u) * side[k];
                rv[k] = r * rk;
                vv[k] = vr * rk + vt * (-std::sin(u) * node[k] + std::cos(u) * side[k]);
            }
            const sim::Vec3 h = sim::Cross(rv, vv);
            const long double exact =
                std::atan2(std::hypot(static_cast<long double>(h[0]), h[1]), static_cast<long double>(h[2]));
            const double iRef = static_cast<double>(exact);
            const sim::QLawPlane plane = sim::PlaneOf(rv, vv, {1, 0, 0});
            const double ulp = std::nextafter(iRef, 4.0) - iRef;
            EXPECT_LE(std::fabs(static_cast<long double>(plane.i) - exact), 2 * ulp) << i / Deg;
            if (std::sin(i) > 1e-9) {  // u from the ascending node, which the equator has not
                EXPECT_NEAR(std::remainder(std::atan2(plane.sinU, plane.cosU) - u, 2 * std::numbers::pi), 0, 1e-12)
                    << i / Deg << ' ' << u;
            }
            EXPECT_NEAR(std::hypot(plane.cosU, plane.sinU), 1, 1e-15) << i / Deg;
            ++checked;
        }
    EXPECT_GT(checked, 5000);
}
