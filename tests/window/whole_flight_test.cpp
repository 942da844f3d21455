// SPDX-License-Identifier: GPL-3.0-or-later
// The whole example flight in the real window against the same flight without one.

#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "example_flight.h"
#include "flight_run.h"
#include "pixels.h"
#include "recording_window.h"
#include "window_fixture.h"

using WholeFlightTest = WindowTest;

TEST_F(WholeFlightTest, TheExampleConstantFlightShowsTheCoresLastPointAtItsEnd) {
    const char separator = ui::DecimalSeparator();
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolTrue;
    ASSERT_TRUE(sim::Read(fp, sim::example::Inputs));
    RecordingObserver core;
    core.separator = separator;
    sim::FlightRun run(fp, sim::example::DiscretSlider, core);
    ASSERT_EQ(run.MainCalculation(), sim::RunEnd::TargetRadius);
    ASSERT_FALSE(core.points.empty());
    const RecordingObserver::Point& last = core.points.back();

    std::vector<std::string> shown;
    int dark = 0;
    std::set<QRgb> colours;
    reply = [&](const ui::Message&) {
        for (ui::TextBox* box : w->Text1) shown.push_back(box->text().toStdString());
        dark = DarkPixels(w->Picture1->Snapshot());
        colours = Colours(w->Picture1->Snapshot());
        return ui::Answer::Ok;
    };
    QTest::mouseClick(w->btnStart, Qt::LeftButton);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].prompt, QString("Вы достигли плановой высоты!"));
    EXPECT_EQ(messages[0].title, QString("Внимание!"));
    EXPECT_EQ(messages[0].icon, ui::Icon::None);
    const std::vector<std::string> expected = {last.time, last.radius, last.speed};
    EXPECT_EQ(shown, expected);  // on screen when the message opens
    EXPECT_GT(dark, 0);
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 255)}));
    EXPECT_EQ(w->btnStart->Caption(), QString("Новый расчет"));
    EXPECT_FALSE(window->Running());
    EXPECT_TRUE(programEnds.empty());
}
