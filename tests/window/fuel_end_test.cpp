// SPDX-License-Identifier: GPL-3.0-or-later
// A mass that runs out between two output points ends the flight as out of fuel: the
// fuel message, the window stays, and the saved points end at the fuel bound.
#include <QtTest/QTest>

#include "run_points.h"
#include "window_fixture.h"

namespace {

class FuelEndTest : public WindowTest {};

TEST_F(FuelEndTest, AMassRunOutBetweenOutputPointsShowsTheFuelMessageAndKeepsTheWindow) {
    QTest::mouseClick(w->optThrust[1], Qt::LeftButton);
    Type(ui::Mass0Var, "1000");
    Type(ui::MassFlowVar, "1");
    Type(ui::ExhaustVelVar, "3000");
    Type(ui::RadiusEndVar, "1000000000");
    w->sldDiscret->setValue(10);
    QTest::mouseClick(w->btnStart, Qt::LeftButton);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].prompt, QString("Закончилось топливо!"));
    EXPECT_EQ(messages[0].title, QString("Ошибка..."));
    EXPECT_TRUE(programEnds.empty());
    EXPECT_FALSE(window->Unloaded());
    EXPECT_EQ(w->btnStart->Caption(), QString("Новый расчет"));
    EXPECT_TRUE(w->btnStart->isEnabled());
    EXPECT_FALSE(w->btnStop->isEnabled());

    // No output point came before the mass ran out; the end is the fuel bound at 900 s.
    EXPECT_TRUE(window->Points().empty());
    ASSERT_TRUE(window->Points().End());
    EXPECT_NEAR(window->Points().End()->time, 900, 1e-9);
    EXPECT_NEAR(window->Points().End()->state[sim::Mass], 100, 1e-9);
}

}  // namespace
