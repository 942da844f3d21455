// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "example_flight.h"
#include "flight_params.h"

namespace {

TEST(Read, ConstantModelExampleFlight) {
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolTrue;
    fp.ExhaustVel = 123;  // the unselected model's member keeps its value
    ASSERT_TRUE(sim::Read(fp, sim::example::Inputs));
    EXPECT_EQ(fp.RadiusBgn, 6578140);
    EXPECT_EQ(fp.VelY0, 7784.255659);
    EXPECT_EQ(fp.RadiusEnd, 42221790);
    EXPECT_EQ(fp.Tetta, 3.14159265358979);
    EXPECT_EQ(fp.Acceleration, 0.001);
    EXPECT_EQ(fp.Thrust, 10);
    EXPECT_EQ(fp.Mass0, 10000);
    EXPECT_EQ(fp.MassFlow, 0);
    EXPECT_EQ(fp.PosY0, 0);
    EXPECT_EQ(fp.VelX0, 0);
    EXPECT_EQ(fp.Accuracy, 8);
    EXPECT_EQ(fp.ExhaustVel, 123);
}

TEST(Read, VariableModelExampleFlight) {
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolFalse;
    fp.Acceleration = 7;
    sim::FlightInputs in = sim::example::Inputs;
    in.Accuracy = 3;
    ASSERT_TRUE(sim::Read(fp, in));
    EXPECT_EQ(fp.RadiusBgn, 6578140);
    EXPECT_EQ(fp.VelY0, 7784.255659);
    EXPECT_EQ(fp.RadiusEnd, 42221790);
    EXPECT_EQ(fp.MassFlow, 0.001);
    EXPECT_EQ(fp.ExhaustVel, 10000);
    EXPECT_EQ(fp.Mass0, 10000);
    EXPECT_EQ(fp.Thrust, 10);
    EXPECT_EQ(fp.Tetta, 3.14159265358979);
    EXPECT_EQ(fp.Accuracy, 3);
    EXPECT_EQ(fp.Acceleration, 7);
}

TEST(Read, ThrustAngleDividesBy180ThenMultipliesByPi) {
    struct Case { double degrees; double radians; };
    const Case cases[] = {{90, 3.14159265358979 / 2}, {0, 0}, {360, 6.28318530717958}, {180, 3.14159265358979},
                          {1, (1.0 / 180) * 3.14159265358979}};
    for (const auto& c : cases) {
        for (sim::Boolean mode : {sim::BoolTrue, sim::BoolFalse}) {
            sim::FlightInputs in = sim::example::Inputs;
            in.Tetta = c.degrees;
            sim::FlightParams fp;
            fp.ConstAccelMode = mode;
            ASSERT_TRUE(sim::Read(fp, in));
            EXPECT_EQ(fp.Tetta, c.radians) << c.degrees;
        }
    }
}

TEST(Read, AConstantStartAfterAVariableOneKeepsTheExhaustVelocityButFixesTheMass) {
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolFalse;
    sim::FlightInputs in = sim::example::Inputs;
    in.Mass0 = 500;
    ASSERT_TRUE(sim::Read(fp, in));
    fp.ConstAccelMode = sim::BoolTrue;
    ASSERT_TRUE(sim::Read(fp, in));
    EXPECT_EQ(fp.ExhaustVel, 10000);
    EXPECT_EQ(fp.Mass0, 10000);
    EXPECT_EQ(fp.MassFlow, 0);
}

TEST(Read, ThrustBeyondFloat64RangeIsReported) {
    sim::FlightInputs in = sim::example::Inputs;
    in.Acceleration = 1e305;
    in.ExhaustVel = 1e200;
    in.MassFlow = 1e200;
    for (sim::Boolean mode : {sim::BoolTrue, sim::BoolFalse}) {
        sim::FlightParams fp;
        fp.ConstAccelMode = mode;
        EXPECT_FALSE(sim::Read(fp, in));
    }
}

}  // namespace
