// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flight_params.h"

namespace sim {

// The example flight the window opens with: a circular orbit of 6578140 m (circular
// speed truncated after six decimals) out to 42221790 m, thrusting along the motion.
namespace example {
constexpr double RadiusBgn = 6578140;     // m
constexpr double V = 7784.255659;         // m/s
constexpr double Acceleration = 0.001;    // m/s^2
constexpr double RadiusEnd = 42221790;    // m
constexpr double Tetta = 180;             // degrees
constexpr double MassFlow = 0.001;        // kg/s
constexpr double ExhaustVel = 10000;      // m/s
constexpr double Mass0 = 10000;           // kg
constexpr int AccuracySlider = 8;
constexpr int DiscretSlider = 6;

constexpr FlightInputs Inputs{RadiusBgn, V, Acceleration, MassFlow, ExhaustVel, Mass0, Tetta, RadiusEnd,
                              AccuracySlider};
}  // namespace example

}  // namespace sim
