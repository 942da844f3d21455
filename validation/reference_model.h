// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The flight's equations of motion integrated independently of the program: Boost.Odeint's
// Runge-Kutta-Fehlberg 7(8) in long double at a tolerance far below the program's. It
// shares no code with the program on purpose: it is what the program is checked against.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace reference {

using Real = long double;

// Where the thrust points.
enum class Steering {
    RadialAngle,  // at Tetta from the outward radial towards the clockwise tangent
    Prograde,     // along the velocity
    Retrograde,   // against it
    Inertial,     // at Tetta from +x, counter-clockwise (in the start's plane)
    // Edelbaum's law toward the circle of the target orbit's a and i: in the local horizontal
    // plane at his yaw from the along-track direction, out of the plane against the sign of
    // cos u; flown for his time Δv/f (EdelbaumEnd), then off. f is the start's thrust / m0.
    Edelbaum,
};

// An end on the osculating (point-mass) orbit: a, e and, when given, i each within its tolerance.
struct TargetOrbit {
    double a = 42164000, e = 0;  // m, -
    double aTolerance = 1000, eTolerance = 1e-3;
    std::optional<double> iDegrees;  // the inclination too, when given
    double iToleranceDegrees = 0.01;
};

// The Earth's shadow: its cylinder of the equatorial radius, or the fraction of the Sun's disk
// seen past the Earth's (the Sun a disk of SunRadius at 1 au).
enum class ShadowModel { Cylinder, Conical };

// The thrust from the power the arrays give: they give power · (1 - decay)^(t / SunYear) in the
// light, the bus takes bus first, the thruster what is left within [powerMin, powerMax] (off
// below, capped above): T = 2 η P / (g0 Isp), the mass flow T / (g0 Isp).
struct PowerModel {
    double power = 5000;      // W at the start
    double decayPercent = 0;  // a year
    double bus = 0;           // W
    double efficiency = 0.55;
    double isp = 1800;                                                        // s
    double powerMin = 0, powerMax = std::numeric_limits<double>::infinity();  // W
};

// Thrust for `on` seconds of every `period` from the start.
struct Duty {
    double on = 0, period = 0;  // s
};

constexpr double EquatorialRadius = 6378137;  // m, of J2 and of the shadow's cylinder
constexpr double J2 = 1.08263e-3;
constexpr double SunYear = 365.25 * 86400;         // s, one turn of the Sun's direction; the decay's year
constexpr double AstronomicalUnit = 149597870700;  // m, the Sun's distance for the conical shadow
constexpr double SunRadius = 696000e3;             // m
constexpr double G0 = 9.80665;                     // m/s^2, of the specific impulse

// A flight as its inputs read: the thrust and the angle are formed from these as the
// program forms them, in double, so that both integrate the same equations.
struct Flight {
    bool constant = true;  // the constant-acceleration model, else the mass-flow one
    double radiusBgn = 6578140, v = 7784.255659, radiusEnd = 42221790;  // m, m/s along +y, m
    double tettaDegrees = 180;                    // the angle of RadialAngle and Inertial steering
    double acceleration = 0.001;                  // m/s^2, constant model
    double dmdt = 0.001, ve = 10000, m0 = 10000;  // kg/s, m/s, kg: mass-flow model
    Steering steering = Steering::RadialAngle;
    bool j2 = false;  // the equatorial J2 term of the Earth's field
    // The Earth's shadow (shadowModel): no thrust and no mass flow in the cylinder or the
    // umbra, both times the light in the penumbra. The Sun at sunDegrees from +x at the start, turning
    // counter-clockwise once per SunYear when sunTurning.
    bool shadow = false;
    double sunDegrees = 0;
    bool sunTurning = false;
    std::optional<TargetOrbit> targetOrbit;
    // Three dimensions: the start above tilted by the inclination about the line of nodes, +x
    // turned by the RAAN about z (the start point is the ascending node); the Sun on the
    // ecliptic at sunDegrees of ecliptic longitude, the ecliptic at the obliquity to x-y.
    double inclinationDegrees = 0, raanDegrees = 0, obliquityDegrees = 0;
    ShadowModel shadowModel = ShadowModel::Cylinder;
    std::optional<PowerModel> power;  // the thrust from the power (m0 its start mass), else as `constant` says
    std::optional<Duty> duty;
};

// The speed of a circular orbit of radius r, with or without J2.
Real CircularSpeed(Real r, bool j2);

struct Settings {
    Real tolerance = 1e-16L;  // relative, per step
    // The program takes the direction of gravity from its polar angle with the 15-digit pi;
    // true does the same, false takes it from x/r and y/r.
    bool programPolar = false;
};

// z and vz last, so that a planar state reads as it always did.
struct State {
    Real x = 0, y = 0, vx = 0, vy = 0;  // m, m/s
    Real z = 0, vz = 0;
};

// A moment the integration located: its time and the state there.
struct Moment {
    Real time = 0;
    State state;
};

// A stretch in the shadow; `exit` empty while it lasts.
struct ShadowArc {
    Real entry = 0;
    std::optional<Real> exit;
};

// What Advance may stop on.
enum class Stop { Radius, Orbit, Escape, Fuel };

// The osculating orbit of the point-mass field.
struct Orbit {
    Real a = 0;  // m, semi-major axis; negative on a hyperbola
    Real e = 0;
    Real h = 0;  // m^2/s, angular momentum per unit mass: its size, negative when it points below x-y
    // rad. In the x-y plane the node is +x: raan 0 and argp the periapsis's longitude.
    Real i = 0, raan = 0, argp = 0;
};

struct Vector {
    Real x = 0, y = 0, z = 0;
};

// The flight's start: radiusBgn on the line of nodes, v ahead in the tilted plane.
State StartState(const Flight& flight);
Real Radius(const State& s);
Orbit Elements(const State& s);
Real Energy(const State& s);  // m^2/s^2, of the point-mass field
bool InShadow(const Flight& flight, Real time, const State& s);
Vector SunDirection(const Flight& flight, Real time);
// The share of the Sun's disk seen, by the flight's shadow model: 0 or 1 for the cylinder.
Real Light(const Flight& flight, Real time, const State& s);
// The share of a disk of apparent radius sun left uncovered by one of radius earth whose centre
// is `separation` away (rad; the disks taken flat).
Real DiskLight(Real sun, Real earth, Real separation);
// W to the thruster at `time` in the light `light`: 0 when off.
Real ThrusterPower(const PowerModel& power, Real time, Real light);
Real PowerThrust(const PowerModel& power, Real watts);  // N

// Answers in closed form the integration is checked against (rad/s, s, m/s).
Real NodalRate(Real a, Real e, Real i);    // J2's secular -(3/2) n J2 (R/p)^2 cos i
Real ApsidalRate(Real a, Real e, Real i);  // (3/4) n J2 (R/p)^2 (5 cos^2 i - 1)
// Time in the cylinder's shadow per turn of a circle of radius r in the x-y plane, with the Sun
// at the declination `declination` from it: 2 acos(sqrt(1 - (R/r)^2) / cos δ) / n.
Real CylinderShadowPerTurn(Real r, Real declination);
// Edelbaum's circle-to-circle transfer with the plane turned by deltaI at the acceleration f.
struct EdelbaumTransfer {
    Real v0 = 0, v1 = 0, beta0 = 0, deltaV = 0, time = 0;
};
EdelbaumTransfer Edelbaum(Real a0, Real a1, Real deltaI, Real f);

// The step size fell to nothing, the state left the numbers or the mass reached zero.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Integrator {
public:
    // From the flight's start.
    Integrator(const Flight& flight, const Settings& settings);
    // From any state of the flight at `time`; the mass there (kg) if the flight's mass flow
    // has not run all the time before.
    Integrator(const Flight& flight, const Settings& settings, Real time, const State& state,
               std::optional<Real> mass = std::nullopt);
    ~Integrator();
    Integrator(const Integrator&) = delete;
    Integrator& operator=(const Integrator&) = delete;

    // Steps to exactly t (not before the present time). The first time the radius passes
    // the target on the way is noted, also when it falls back inside one step.
    void AdvanceTo(Real t);
    // As AdvanceTo, but stops on the first crossing of the target radius; true when it did.
    bool AdvanceToTarget(Real tMax);
    // As AdvanceTo, but stops on the first time `what` happens; true when it did.
    bool AdvanceUntil(Stop what, Real tMax);

    Real Time() const;
    State Now() const;
    Real Mass() const;                       // kg
    std::optional<Real> TargetTime() const;  // s
    // s, when a tenth of the start mass is left: known from the start when nothing switches
    // the thrust and the flow is constant, else once it has come.
    std::optional<Real> FuelTime() const;
    std::optional<Real> OrbitTime() const;   // s, the target orbit first reached
    std::optional<Real> EscapeTime() const;  // s, the energy first zero
    Real ThrustingTime() const;              // s, so far, the thruster on (in the penumbra too)
    bool Dark() const;                       // in the shadow (the umbra) now
    const std::vector<ShadowArc>& ShadowArcs() const;    // in the cylinder or the umbra
    const std::vector<ShadowArc>& PenumbraArcs() const;  // the conical model's partial light
    const std::vector<Moment>& Periapses() const;  // the radius's minima, in time order
    const std::vector<Moment>& AscendingNodes() const;  // z rising through 0, after the start
    std::optional<Real> EdelbaumEnd() const;            // s, when Edelbaum's law ends its thrust
    // s, when the plane came to the target's: the sign of −cos u flips back and forth there, and
    // the law goes on in the plane (the flips' average).
    std::optional<Real> EdelbaumPlaneReached() const;
    Real ThrusterEnergy() const;             // J, the power model's power to the thruster so far
    Real MinRadius() const;                  // m, so far, between steps too
    std::uint64_t Steps() const;
    std::uint64_t Evaluations() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace reference
