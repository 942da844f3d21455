// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cmath>
#include <numbers>

namespace sim {

// The opt-in physics of a transfer, beside the window's: how the thrust is steered, the
// Earth's oblateness, its shadow and an orbit to reach. All off by default; a flight with
// none of it flies the window's equations (FixedAngleDynamics).

// The direction of the thrust; see TransferDynamics for each law's formula.
enum class Steering { RadialAngle, Prograde, Retrograde, Inertial, QLaw, Edelbaum };

// The Earth's shadow: a cylinder of its radius (on or off), or the cones of the Sun's disk
// (a light factor from 1 to 0 through the penumbra).
enum class ShadowModel { Cylinder, Conical };

// The power model (--model power): the arrays' power, less the bus, drives the thruster.
struct PowerSupply {
    bool on = false;
    double power = 5000;  // W, the arrays at the start in full light
    double decay = 0;     // percent a year (SunYear), compounded
    double bus = 0;       // W, taken before the thruster
    double efficiency = 0.55;
    double isp = 1800;  // s
    double min = 0;     // W; below it the thruster is off (an event); 0: never off
    double max = 0;     // W; above it the thruster takes this; 0: no limit

    bool Varies() const { return decay > 0; }
    // Event rows where the thruster switches off for want of power and back on.
    bool HasFloor() const { return min > 0; }
};

struct Physics {
    Steering steering = Steering::RadialAngle;
    bool j2 = false;             // the equatorial J2 term of the Earth's field
    bool circularStart = false;  // start on the circular speed of the field, whatever --v says
    bool shadow = false;         // no thrust and no mass flow in the Earth's cylindrical shadow
    double sunAngle = 0;         // degrees from +x counter-clockwise, at the start
    bool sunTurning = false;     // the Sun turns once per SunYear counter-clockwise; else fixed
    // The target orbit: the flight ends once the osculating a and e are within the
    // tolerances of these. A targetA of 0 sets none.
    double targetA = 0;  // m
    double targetE = 0;
    double targetATol = 10000;  // m
    double targetETol = 0.01;
    // In 3-D also the inclination: within targetITol of targetI (degrees); below 0 sets none.
    double targetI = -1;
    double targetITol = 0.01;
    double qlawEffectivity = 0;  // below it the Q-law coasts; 0: never
    // The Q-law's weights of a, e and i in Q (i only toward a targetI).
    double qlawWeightA = 1, qlawWeightE = 1, qlawWeightI = 1;
    // In three dimensions: the start's plane and the Sun's. All 0: the planar flight.
    double inclination = 0;  // degrees, the start plane's tilt about its line of nodes
    double raan = 0;         // degrees, the line of nodes from +x about z
    double obliquity = 0;    // degrees, the ecliptic's tilt about +x (the Sun's plane)
    ShadowModel shadowModel = ShadowModel::Cylinder;
    PowerSupply supply;
    // Thrust for dutyOn seconds of every dutyPeriod from the start; a period of 0: always.
    double dutyOn = 0, dutyPeriod = 0;

    bool HasTarget() const { return targetA > 0; }
    bool Conical() const { return shadow && shadowModel == ShadowModel::Conical; }
    bool HasDuty() const { return dutyPeriod > 0; }
    bool HasTargetI() const { return targetI >= 0; }
    // The 3-D transfer model (z, vz integrated, its terms in vector form): also for a target
    // inclination and Edelbaum's law, which steer out of the plane.
    bool Spatial() const {
        return inclination != 0 || raan != 0 || obliquity != 0 || HasTargetI() || steering == Steering::Edelbaum;
    }
    // Edelbaum's law ends the flight after its own velocity change instead of on the target orbit.
    bool TargetOrbitEnds() const { return HasTarget() && steering != Steering::Edelbaum; }
    // Whether the flight needs TransferDynamics; circularStart alone changes only the start.
    bool ChangesDynamics() const {
        return steering != Steering::RadialAngle || j2 || shadow || HasTarget() || Spatial() || supply.on || HasDuty();
    }
};

// What a transfer integrates beside the window's five components: the time thrusting and
// the time in shadow (s), whose rates are 1 or 0 over a step (the switches are events);
// in 3-D then z and vz. The planar model steps 1..7, the 3-D one 1..9.
enum TransferComponent { ThrustTime = 6, ShadowTime = 7, PosZ = 8, VelZ = 9 };
constexpr int TransferCompCount = 7;
constexpr int PlanarCompCount = 7;
constexpr int SpatialCompCount = 9;

// The start's plane in 3-D: p along the line of nodes (the start's radius), q the motion's
// direction at the node (+y tilted by the inclination), n = p x q its normal.
struct StartPlane {
    std::array<double, 3> p{1, 0, 0}, q{0, 1, 0}, n{0, 0, 1};
    explicit StartPlane(const Physics& ph) {
        const double i = ph.inclination * (std::numbers::pi / 180), o = ph.raan * (std::numbers::pi / 180);
        const double ci = std::cos(i), si = std::sin(i), co = std::cos(o), so = std::sin(o);
        p = {co, so, 0};
        q = {-so * ci, co * ci, si};
        n = {so * si, -co * si, ci};
    }
};

constexpr double EarthJ2 = 1.08263e-3;
constexpr double EarthRadius = 6378137;                     // m, equatorial
constexpr double SunYear = 365.25 * 86400;                  // s, the Sun's turn in the flight plane
constexpr double SunRate = 2 * std::numbers::pi / SunYear;  // rad/s
constexpr double StandardGravity = 9.80665;                 // m/s^2, g0 of the specific impulse
constexpr double AstronomicalUnit = 149597870700;           // m, the Sun's distance
constexpr double SunRadius = 696000e3;                      // m

}  // namespace sim
