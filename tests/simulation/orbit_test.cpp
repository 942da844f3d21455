// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbit.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using sim::EarthMu;

sim::StateVector At(double x, double y, double vx, double vy) {
    sim::StateVector s{};
    s[sim::Mass] = 1000;
    s[sim::PosX] = x;
    s[sim::PosY] = y;
    s[sim::VelX] = vx;
    s[sim::VelY] = vy;
    return s;
}

struct ConicCase {
    const char* name;
    double periapsis, eccentricity, turn;  // m, -, rad: where on the circle of directions it starts
};

class OsculatingTest : public testing::TestWithParam<ConicCase> {};

// From periapsis the speed of a conic is sqrt(mu (1 + e) / rp); the semi-major axis is rp / (1 - e).
TEST_P(OsculatingTest, AConicFromItsPeriapsisGivesItsElements) {
    const ConicCase c = GetParam();
    const double v = std::sqrt(EarthMu * (1 + c.eccentricity) / c.periapsis);
    const double cx = std::cos(c.turn), sy = std::sin(c.turn);
    const sim::OrbitElements o =
        sim::Osculating(At(c.periapsis * cx, c.periapsis * sy, -v * sy, v * cx));
    EXPECT_NEAR(o.eccentricity, c.eccentricity, 1e-12);
    EXPECT_NEAR(o.semiMajorAxis / (c.periapsis / (1 - c.eccentricity)), 1, 1e-12);
    EXPECT_EQ(o.semiMajorAxis < 0, c.eccentricity > 1);
}

INSTANTIATE_TEST_SUITE_P(Conics, OsculatingTest,
                         testing::Values(ConicCase{"circle", 6.6e6, 0, 0}, ConicCase{"circle_turned", 4.2e7, 0, 2.5},
                                         ConicCase{"ellipse", 7e6, 0.4, 1}, ConicCase{"hyperbola", 7e6, 1.5, -2}),
                         [](const testing::TestParamInfo<ConicCase>& param) { return std::string(param.param.name); });

TEST(OsculatingTest, AParabolaHasAnInfiniteAxis) {
    const double r = 1e7;
    const sim::OrbitElements o = sim::Osculating(At(r, 0, 0, std::sqrt(2 * EarthMu / r)));
    EXPECT_NEAR(o.eccentricity, 1, 1e-12);
    EXPECT_TRUE(std::isinf(o.semiMajorAxis) || std::abs(o.semiMajorAxis) > 1e20);
}

// An angle a rounding below zero is 0, not 360: the columns read 0 <= angle < 360. Each state
// is 1e-10 m off the x axis, which puts its node or its periapsis some 1e-15 degrees short of
// the direction it is counted from.
TEST(OrientationTest, AnAngleJustBelowZeroIsZero) {
    struct Case {
        const char* name;
        sim::StateVector state;
    };
    const double r = 6578140, v = 7784.255659, tilt = 51.6 * 3.14159265358979 / 180;
    sim::StateVector inclined = At(r, -1e-10, 0, v * std::cos(tilt));
    inclined[sim::VelZ] = v * std::sin(tilt);
    sim::StateVector periapsisAtNode = At(r, 1e-10, 0, 1.1 * v * std::cos(tilt));
    periapsisAtNode[sim::VelZ] = 1.1 * v * std::sin(tilt);
    const Case cases[] = {
        {"node below +x", inclined},
        {"periapsis below the node", periapsisAtNode},
        {"periapsis below +x in the plane", At(r, 1e-10, 0, 1.1 * v)},
    };
    for (const Case& c : cases) {
        const sim::OrbitAngles o = sim::Orientation(c.state);
        for (const double angle : {o.raan, o.argp}) {
            EXPECT_GE(angle, 0) << c.name;
            EXPECT_LT(angle, 360) << c.name << ": raan " << o.raan << ", argp " << o.argp;
        }
    }
}

TEST(ThrustTotalsTest, DeltaVAndPropellantFollowTheClosedForms) {
    sim::FlightParams constant;
    constant.ConstAccelMode = sim::BoolTrue;
    constant.Acceleration = 0.25;
    EXPECT_DOUBLE_EQ(sim::DeltaV(constant, 400, 10000), 100);
    EXPECT_EQ(sim::PropellantUsed(constant, 10000), 0);

    sim::FlightParams flow;
    flow.ConstAccelMode = sim::BoolFalse;
    flow.Mass0 = 1000;
    flow.ExhaustVel = 3000;
    EXPECT_DOUBLE_EQ(sim::DeltaV(flow, 123, 1000 / std::exp(1.0)), 3000);
    EXPECT_DOUBLE_EQ(sim::PropellantUsed(flow, 600), 400);
}

}  // namespace
