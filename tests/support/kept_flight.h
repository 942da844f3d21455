// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <vector>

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

}  // namespace kept
