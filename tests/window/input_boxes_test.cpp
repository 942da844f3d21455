// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "input_boxes.h"

namespace {

TEST(InputsFromTexts, TheExampleTextsReadAsTheExampleFlight) {
    for (const char separator : {'.', ','})
        for (const bool constant : {true, false}) {
            const auto in = ui::InputsFromTexts(ui::ExampleInputTexts(separator), constant, 8, separator);
            ASSERT_TRUE(in);
            for (const ui::InputBoxRow& row : ui::InputBoxes) {
                if ((row.page == ui::ThrustPage::Const) == constant) {
                    EXPECT_EQ((*in).*row.quantity, row.Example()) << row.caption;
                }
            }
            EXPECT_EQ(in->Accuracy, 8);
        }
}

TEST(InputsFromTexts, OnlyTheSelectedPageCountsAndItsBadTextFails) {
    ui::InputTexts texts = ui::ExampleInputTexts('.');
    for (ui::InputBox box : {ui::TettaVar, ui::Mass0Var, ui::ExhaustVelVar, ui::MassFlowVar, ui::VelVar,
                             ui::RadiusBgnVar, ui::RadiusEndVar})
        texts[box] = "garbage";
    EXPECT_TRUE(ui::InputsFromTexts(texts, true, 8, '.'));
    EXPECT_FALSE(ui::InputsFromTexts(texts, false, 8, '.'));

    // Each box of the page on its own: a text that is not a number is never read as 0.
    for (const ui::InputBoxRow& row : ui::InputBoxes) {
        ui::InputTexts one = ui::ExampleInputTexts('.');
        one[row.box] = "1,5";
        EXPECT_FALSE(ui::InputsFromTexts(one, row.page == ui::ThrustPage::Const, 8, '.')) << row.box;
    }
}

TEST(InputsFromTexts, EachBoxFillsItsQuantity) {
    ui::InputTexts texts = ui::ExampleInputTexts('.');
    texts[ui::TettaConst] = "90";
    texts[ui::AccelerationConst] = "0.5";
    texts[ui::Mass0Var] = "500";
    texts[ui::RadiusEndVar] = "7e6";
    const auto constant = ui::InputsFromTexts(texts, true, 8, '.');
    const auto variable = ui::InputsFromTexts(texts, false, 8, '.');
    ASSERT_TRUE(constant && variable);
    EXPECT_EQ(constant->Tetta, 90);
    EXPECT_EQ(constant->Acceleration, 0.5);
    EXPECT_EQ(constant->RadiusEnd, 42221790);
    EXPECT_EQ(variable->Tetta, 180);
    EXPECT_EQ(variable->Mass0, 500);
    EXPECT_EQ(variable->RadiusEnd, 7e6);
}

}  // namespace
