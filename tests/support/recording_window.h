// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "flight_params.h"
#include "number_text.h"
#include "run_observer.h"
#include "time_text.h"

// Watches a run as the window would: each output point with the result texts the
// window shows for it, and a hook that acts inside the events of every evaluation.
struct RecordingObserver : sim::RunObserver {
    struct Point {
        std::string time, radius, speed;  // the result texts
        double x = 0, y = 0;               // the position plotted
        double flightTime = 0, radiusValue = 0, speedValue = 0;
        sim::StateVector state{};
    };

    char separator = '.';
    bool keepTexts = true;
    std::function<bool()> onEvents;  // runs at every evaluation; true stops the run
    std::vector<Point> points;
    long long eventPasses = 0;

    void OutputPoint(double time, const sim::StateVector& state, double radius, double speed) override {
        Point p;
        if (keepTexts) {
            p.time = sim::ConvertTimeToTime(time, separator);
            p.radius = sim::NumberToText(radius, separator);
            p.speed = sim::NumberToText(speed, separator);
        }
        p.x = state[sim::PosX];
        p.y = state[sim::PosY];
        p.flightTime = time;
        p.radiusValue = radius;
        p.speedValue = speed;
        p.state = state;
        points.push_back(std::move(p));
    }
    bool Poll() override {
        ++eventPasses;
        return onEvents ? onEvents() : false;
    }
};

// Watches a run and does nothing: for the benchmarks and the stores that keep points.
struct SilentObserver : sim::RunObserver {
    void OutputPoint(double, const sim::StateVector&, double, double) override {}
    bool Poll() override { return false; }
};
