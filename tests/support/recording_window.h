// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "flight_params.h"
#include "run_window.h"

// A substitute window that records what a run shows and lets a test act inside the
// event processing.
struct RecordingWindow : sim::RunWindow {
    struct Point {
        std::string time, radius, speed;  // the result texts
        double x = 0, y = 0;               // where GrafDraw plotted it
        double flightTime = 0, radiusValue = 0, speedValue = 0;
        sim::StateVector state{};
    };

    int discret = 6;
    char separator = '.';
    std::function<bool()> onEvents;  // runs at every event processing
    std::string text[3] = {"Text1", "Text1", "Text1"};
    std::vector<Point> points;
    std::vector<sim::RunEnd> ends;   // end messages shown
    std::vector<std::string> calls;  // button, message and unload operations in order
    long long eventPasses = 0;

    int DiscretValue() override { return discret; }
    char DecimalSeparator() override { return separator; }
    void SetResultText(int index, std::string_view value) override { text[index].assign(value); }
    void GrafDraw(bool IsGraf, double x, double y) override {
        if (!IsGraf) return;
        points.push_back({text[0], text[1], text[2], x, y});
    }
    void OutputValues(double time, const sim::StateVector& state, double radius, double speed) override {
        Point& p = points.back();
        p.flightTime = time;
        p.state = state;
        p.radiusValue = radius;
        p.speedValue = speed;
    }
    void SetStartCaption(std::string_view caption) override { calls.push_back("caption " + std::string(caption)); }
    void SetStartEnabled(bool on) override { calls.push_back(on ? "start on" : "start off"); }
    void SetStopEnabled(bool on) override { calls.push_back(on ? "stop on" : "stop off"); }
    void ShowEndMessage(sim::RunEnd end) override {
        ends.push_back(end);
        calls.push_back("message");
    }
    bool ProcessEvents() override {
        ++eventPasses;
        return onEvents ? onEvents() : true;
    }
    void Unload() override { calls.push_back("unload"); }
};
