// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "input_boxes.h"

namespace sim {

// Window variables keep Booleans as 16-bit integers, True = -1.
using Boolean = std::int16_t;
constexpr Boolean BoolTrue = -1;
constexpr Boolean BoolFalse = 0;

constexpr double Pi = 3.14159265358979;      // the flight model's 15-digit pi, not M_PI
constexpr double TwoPi = 2 * Pi;             // 6.28318530717958
constexpr double EarthMu = 3.986e14;         // m^3/s^2, exact in float64
constexpr double ConstModelMass = 10000;     // kg, the constant model's fixed mass

// Flight parameters and the variables the window's procedures share. Members in
// their declared order; all zero when the window is created.
struct FlightParams {
    Boolean ConstAccelMode = BoolFalse;
    double GravAccel = 0;      // m/s^2 at the latest evaluation
    double RadiusBgn = 0;      // m
    double PosY0 = 0;          // m, always 0
    double RadiusEnd = 0;      // m
    double VelX0 = 0;          // m/s, always 0
    double VelY0 = 0;          // m/s
    double Mass0 = 0;          // kg
    double MassFlow = 0;       // kg/s
    double ExhaustVel = 0;     // m/s
    double Tetta = 0;          // rad
    double Acceleration = 0;   // m/s^2
    double Counter = 0;        // loop counter shared by validation and the step
    std::uint8_t ErrCount = 0;
    double Accuracy = 0;       // accuracy slider position; tolerance 10^-Accuracy
    Boolean StopRequested = BoolFalse;
    Boolean ReadyToStart = BoolFalse;
    double Thrust = 0;         // N
    double Radius = 0;         // m at the latest evaluation
    double PolarAngle = 0;     // rad at the latest evaluation
};

// Component numbering 1..5 as everywhere in the flight model; index 0 and 6..8
// are room the working arrays are declared with and stay unused.
enum Component { Mass = 1, VelX = 2, VelY = 3, PosX = 4, PosY = 5 };
constexpr int CompCount = 5;
using StateVector = std::array<double, 9>;

// Fills the flight parameters from the selected model's input texts and the
// accuracy slider. Returns false when a text does not convert or the thrust
// product leaves the float64 range; the members are written all the same.
bool Read(FlightParams& fp, const InputTexts& texts, int accuracyPosition, char separator);

}  // namespace sim
