// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "physics.h"

namespace sim {

// Bit for bit, the flight figures follow an independent implementation of the same model,
// which the pinned counts come from: keep its habits below (Booleans as 16-bit -1,
// components numbered 1..5, the 15-digit pi) even where C++ would write them otherwise.

// Booleans as 16-bit integers, True = -1.
using Boolean = std::int16_t;
constexpr Boolean BoolTrue = -1;
constexpr Boolean BoolFalse = 0;

constexpr double Pi = 3.14159265358979;      // the flight model's 15-digit pi, not M_PI
constexpr double TwoPi = 2 * Pi;             // 6.28318530717958
constexpr double EarthMu = 3.986e14;         // m^3/s^2, exact in float64
constexpr double ConstModelMass = 10000;     // kg, the constant model's fixed mass

// A flight's inputs by quantity, as numbers: what the window's boxes and the command
// line's options hold.
struct FlightInputs {
    double RadiusBgn = 0;     // m
    double V = 0;             // m/s, along +y
    double Acceleration = 0;  // m/s^2, constant model
    double MassFlow = 0;      // kg/s, mass-flow model
    double ExhaustVel = 0;    // m/s, mass-flow model
    double Mass0 = 0;         // kg, mass-flow model
    double Tetta = 0;         // degrees
    double RadiusEnd = 0;     // m
    int Accuracy = 0;         // slider position; tolerance 10^-Accuracy
};

// The numbers of one flight, as Read makes them. All zero until then.
struct FlightParams {
    Boolean ConstAccelMode = BoolFalse;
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
    double Accuracy = 0;       // accuracy slider position
    double Thrust = 0;         // N
    Physics physics;           // the opt-in transfer physics; the window's flight has none
};

// Component numbering 1..5 as everywhere in the flight model; index 0 and 6..9 are room
// the working arrays are declared with, which the window's flight leaves unused and the
// transfer model integrates (TransferComponent, physics.h).
enum Component { Mass = 1, VelX = 2, VelY = 3, PosX = 4, PosY = 5 };
constexpr int CompCount = 5;
using StateVector = std::array<double, 10>;

// A state's position (m) and velocity (m/s) in 3-D, for any flight: z and vz are 0 in the
// plane (the window's flight, the planar transfer model).
using Vec3 = std::array<double, 3>;
inline Vec3 PositionOf(const StateVector& s) { return {s[PosX], s[PosY], s[PosZ]}; }
inline Vec3 VelocityOf(const StateVector& s) { return {s[VelX], s[VelY], s[VelZ]}; }

// Where the flight starts: (RadiusBgn, PosY0) moving at (VelX0, VelY0), with Mass0. In 3-D
// (Physics::Spatial) that plane tilted by the inclination about the line of nodes, which is
// +x turned by the RAAN about z: the start is the ascending node.
inline StateVector StartState(const FlightParams& fp) {
    StateVector s{};
    s[Mass] = fp.Mass0;
    s[VelX] = fp.VelX0;
    s[VelY] = fp.VelY0;
    s[PosX] = fp.RadiusBgn;
    s[PosY] = fp.PosY0;
    if (fp.physics.Spatial()) {
        const StartPlane plane(fp.physics);
        constexpr int pos[] = {PosX, PosY, PosZ}, vel[] = {VelX, VelY, VelZ};
        for (int k = 0; k < 3; ++k) {
            s[pos[k]] = plane.p[k] * fp.RadiusBgn + plane.q[k] * fp.PosY0;
            s[vel[k]] = plane.p[k] * fp.VelX0 + plane.q[k] * fp.VelY0;
        }
    }
    return s;
}

// Fills the flight's numbers for the model fp.ConstAccelMode names. Members of the other
// model keep what they held. Returns false when the thrust or the angle leaves the
// float64 range; the members are written all the same.
bool Read(FlightParams& fp, const FlightInputs& in);

}  // namespace sim
