// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "flight.h"

// A study flight whose output points are kept. In a namespace of its own: flown.h's Flown is
// the window's run and both reach one test program.
namespace kept {

struct Point {
    double time;
    sim::StateVector state;
    sim::PointSample sample;
};

struct Flown {
    study::FlightResult result;
    std::vector<Point> points;
};

// The flight of setup, stopped at the first output point for which `enough(time, state)` holds.
template <class Enough>
Flown FlyKeeping(const study::FlightSetup& setup, Enough enough) {
    Flown flown;
    std::atomic<int> stop{0};
    study::FlyControl control;
    control.stop = &stop;
    flown.result =
        study::Fly(setup, control,
                   [&](double time, const sim::StateVector& state, const sim::PointSample& sample, double, double) {
                       flown.points.push_back({time, state, sample});
                       if (enough(time, state)) stop.store(1);
                   });
    return flown;
}

// The flight of setup to its own end.
inline Flown FlyAll(const study::FlightSetup& setup) {
    return FlyKeeping(setup, [](double, const sim::StateVector&) { return false; });
}

// The largest distance in the plane between the points two flights have at the same times
// (the shorter's count of them); the times must agree.
inline double LargestGap(const std::vector<Point>& points, const std::vector<Point>& best) {
    double gap = 0;
    for (std::size_t i = 0; i < std::min(points.size(), best.size()); ++i) {
        EXPECT_EQ(points[i].time, best[i].time);
        if (points[i].time != best[i].time) return std::numeric_limits<double>::infinity();
        gap = std::max(gap, std::hypot(points[i].state[sim::PosX] - best[i].state[sim::PosX],
                                       points[i].state[sim::PosY] - best[i].state[sim::PosY]));
    }
    return gap;
}

}  // namespace kept
