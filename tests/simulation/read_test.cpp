// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "example_flight.h"
#include "flight_params.h"

namespace {

TEST(Read, ConstantModelExampleFlight) {
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolTrue;
    fp.ExhaustVel = 123;  // the unselected model's member keeps its value
    ASSERT_TRUE(sim::Read(fp, sim::ExampleInputTexts('.'), 8, '.'));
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
    ASSERT_TRUE(sim::Read(fp, sim::ExampleInputTexts(','), 3, ','));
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
    struct Case { const char* degrees; double radians; };
    const Case cases[] = {{"90", 3.14159265358979 / 2}, {"0", 0}, {"360", 6.28318530717958}, {"180", 3.14159265358979}};
    for (const auto& c : cases) {
        for (sim::Boolean mode : {sim::BoolTrue, sim::BoolFalse}) {
            sim::InputTexts texts = sim::ExampleInputTexts('.');
            texts[17] = texts[6] = c.degrees;
            sim::FlightParams fp;
            fp.ConstAccelMode = mode;
            ASSERT_TRUE(sim::Read(fp, texts, 8, '.'));
            EXPECT_EQ(fp.Tetta, c.radians) << c.degrees;
        }
    }
}

TEST(Read, OnlyTheSelectedPageCounts) {
    sim::InputTexts texts = sim::ExampleInputTexts('.');
    for (int i : {6, 7, 8, 9, 10, 11, 12}) texts[static_cast<std::size_t>(i)] = "garbage";
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolTrue;
    EXPECT_TRUE(sim::Read(fp, texts, 8, '.'));

    // After a variable run, a constant start keeps the exhaust velocity but fixes the mass.
    sim::FlightParams after;
    after.ConstAccelMode = sim::BoolFalse;
    sim::InputTexts variable = sim::ExampleInputTexts('.');
    variable[7] = "500";
    ASSERT_TRUE(sim::Read(after, variable, 8, '.'));
    after.ConstAccelMode = sim::BoolTrue;
    ASSERT_TRUE(sim::Read(after, variable, 8, '.'));
    EXPECT_EQ(after.ExhaustVel, 10000);
    EXPECT_EQ(after.Mass0, 10000);
    EXPECT_EQ(after.MassFlow, 0);
}

TEST(Read, ThrustBeyondFloat64RangeIsReported) {
    sim::InputTexts texts = sim::ExampleInputTexts('.');
    texts[14] = "1e305";
    texts[8] = "1e200";
    texts[9] = "1e200";
    for (sim::Boolean mode : {sim::BoolTrue, sim::BoolFalse}) {
        sim::FlightParams fp;
        fp.ConstAccelMode = mode;
        EXPECT_FALSE(sim::Read(fp, texts, 8, '.'));
    }
}

}  // namespace
