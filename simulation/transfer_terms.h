// SPDX-License-Identifier: GPL-3.0-or-later
// The terms the transfer model is composed of (transfer_dynamics.h), each a small value with
// the numbers it needs: gravity, a steering law, a propulsion, the switches that turn the
// thrust off (each with its own rows of the event table) and the target orbit (an End row).
// As Orekit's force models and its thrust = direction x trigger x propulsion, tudat's
// acceleration models and thrust guidance, Basilisk's eclipse feeding its power: but composed
// at compile time, a fixed set of terms, so that no evaluation pays a virtual call.
//
// Where a new piece goes:
//   a force        a term beside Gravity (its acceleration added in TransferDynamicsOf::Eval,
//                  its switch in Physics and Physics::ChangesDynamics);
//   a law          a word of sim::Steering and its case in SteeringLaw::Direction (3-D) and
//                  SteeringLaw::PlanarDirection (the planar model); its throttle, if any, too;
//   a switch       a term like ShadowSwitch: its state, G and its rows, added to the dynamics'
//                  AddEvents, G, OnEvent and to the throttle in TransferDynamicsOf::Throttle;
//   a propulsion   Propulsion: the thrust (N) and mass flow (kg/s) at a throttle.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "checked.h"
#include "flight_params.h"
#include "physics.h"

namespace sim {

inline double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Scaled(const Vec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }

// (3/2) J2 (R/r)^2: the J2 term's share of the point mass's radial pull at radius r in the
// equatorial plane.
double J2Factor(double r);

// The Earth's pull: the point mass and, with --j2, the oblateness.
struct Gravity {
    bool j2 = false;

    // The planar model's: the pull toward the centre (m/s^2) at the radius, in the equatorial
    // plane, the J2 term radial there.
    double Pull(double radius) const {
        double g = Checked((EarthMu / radius) / radius);
        if (j2) g = Checked(g * (1 + J2Factor(radius)));
        return g;
    }
    // In 3-D: a = -mu r/r^3 + (3/2) J2 mu R^2/r^5 (x (5z^2/r^2 - 1), y (5z^2/r^2 - 1), z (5z^2/r^2 - 3)).
    Vec3 Accel(const Vec3& r, double radius) const {
        const double g = Checked((EarthMu / radius) / radius), per = 1 / radius;
        if (!j2) return Scaled(r, -g * per);
        const double k = J2Factor(radius), zz = 5 * (r[2] * per) * (r[2] * per);
        const double side = -g * per * (1 + k * (1 - zz));
        return {side * r[0], side * r[1], -g * per * (1 + k * (3 - zz)) * r[2]};
    }
};

// The engine: the thrust and the mass flow at a share of its full thrust. Without a throttle
// (1) these are the window's thrust and flow to the bit.
struct Propulsion {
    double thrust = 0;    // N
    double massFlow = 0;  // kg/s

    double Thrust(double throttle) const { return throttle > 0 ? thrust * throttle : 0; }
    double Flow(double throttle) const { return throttle > 0 ? -(massFlow * throttle) : 0; }
};

// A direction of (t, state) and the share of thrust the law asks: the steering law.
struct Steer {
    Vec3 u{};
    double throttle = 1;
};

// What the Q-law steers toward: a and e, in 3-D also i (rad; below 0 none), each with its
// weight in Q.
struct QLawTarget {
    double a = 0, e = 0;
    double i = -1;
    double wa = 1, we = 1, wi = 1;
};
// The orbit's plane at a state as the 3-D Q-law needs it: the inclination (rad) and the
// argument of latitude u (from the ascending node to r) by its cosine and sine.
struct QLawPlane {
    double i = 0, cosU = 1, sinU = 0;
};

// Edelbaum's transfer between circles of speeds v0 and v1 (m/s) with a plane change di
// (rad) at a constant acceleration: dv = sqrt(v0^2 - 2 v0 v1 cos(pi/2 di) + v1^2), the
// yaw from the along-track direction at the start tan b0 = sin(pi/2 di) / (v0/v1 -
// cos(pi/2 di)), and after a velocity change w of the thrust b = atan2(v0 sin b0, v0 cos b0 - w).
struct EdelbaumTransfer {
    double v0 = 0, dv = 0, beta0 = 0;
    double Yaw(double spent) const;
};
EdelbaumTransfer Edelbaum(double v0, double v1, double di);
// Of an orbit by r and v: the cosine and sine of the argument of latitude, the ascending
// node taken as `node` where the orbit lies in the x-y plane, and its inclination (rad).
QLawPlane PlaneOf(const Vec3& r, const Vec3& v, const Vec3& node);

struct QLawChoice;  // transfer_dynamics.h

// The yaw's sign turns over at the antinodes, sign(cos u). Lowering i, it goes over linearly
// in sin(i) cos u (the along-track direction's z, smooth through i = 0) across this width:
// below about 0.1 degrees the out-of-plane thrust turns v_z over faster than gravity, and
// the sign alone would flip at every step (a sliding motion) instead of damping i to 0.
inline constexpr double EdelbaumSignWidth = 1.7e-4;  // sin(0.01 degrees)
inline constexpr double EdelbaumWideBelow = 1.75e-3;  // sin(0.1 degrees): the band's full width below it

class SteeringLaw {
public:
    explicit SteeringLaw(const FlightParams& fp);

    Steering Kind() const { return kind_; }
    double SinTetta() const { return sinTetta_; }
    double CosTetta() const { return cosTetta_; }

    // The planar model's direction for every law but the window's radial-angle (whose
    // arithmetic the dynamics keeps together with gravity's).
    Steer PlanarDirection(const StateVector& s, double radius) const;
    // In 3-D: radial-angle u = sin(Tetta) r^ - cos(Tetta) t^, t^ = n x r^ normalised (n the
    // start plane's normal); prograde/retrograde +-v/|v|; inertial cos(Tetta) p + sin(Tetta) q
    // in the start's plane; the Q-law in (a, e, i), u = ur r^ + ut (h^ x r^) + uh h^;
    // Edelbaum's u = cos b t^ + s sin b h^ (made a unit vector), s the sign that turns i
    // toward the target, -sign(cos u) to lower it (EdelbaumSignWidth).
    Steer Direction(double time, const StateVector& s, const Vec3& r, const Vec3& v, double radius) const;
    // The Q-law's choice at a state of the planar model or, `spatial`, of the 3-D one.
    QLawChoice QLaw(const StateVector& s, bool effectivity, bool spatial) const;

    // Edelbaum's: the transfer, the velocity change the thrust has given at a state (m/s)
    // and whether the plane turns (the yaw's sign then switches at the antinodes).
    const EdelbaumTransfer& EdelbaumPlan() const { return edelbaum_; }
    double Spent(const StateVector& s) const;
    bool TurnsPlane() const { return planeSign_ != 0; }
    // The orbit's plane at a 3-D state, the start's line of nodes standing for the node of an
    // orbit in the x-y plane.
    QLawPlane PlaneAt(const StateVector& s) const { return PlaneOf(PositionOf(s), VelocityOf(s), node_); }

private:
    // The 3-D Q-law from what the evaluation has: r, |r|, v, r.v, h = r x v and |h|.
    QLawChoice QLawIn3d(const Vec3& r, double radius, const Vec3& v, double rv, const Vec3& h, double hLength,
                        bool effectivity) const;

    Steering kind_;
    double sinTetta_, cosTetta_;
    QLawTarget qlaw_;
    Vec3 inertial_{};  // the inertial law's direction in the start's plane
    Vec3 normal_{};    // the start plane's normal
    Vec3 node_{};      // the start plane's line of nodes
    EdelbaumTransfer edelbaum_;
    double planeSign_ = 0;  // +1 to lower i, -1 to raise it, 0 to keep it
    bool constant_ = true;
    double acceleration_ = 0, exhaustVel_ = 0, mass0_ = 0;
};

// The osculating orbit's plane as the planar model sees it: a planar state with the same
// radius, radial speed and angular momentum (x = r, y = 0, vx = r.v/r, vy = |h|/r), for the
// planar laws and coasts in 3-D.
StateVector InPlane(const StateVector& s);

// The Sun's direction at `time`: on the ecliptic, tilted by the obliquity about +x,
// s^ = (cos l, sin l cos eps, sin l sin eps), l = sun-angle (+ the year's turn).
double SunAngle(const Physics& physics, double time);
Vec3 SunDirection(const Physics& physics, double time);

// Positive inside the Earth's cylindrical shadow, negative outside: R - |p| where p is the
// position's part across the Sun's line, or its whole length on the Sun's side. Continuous,
// and smooth where it changes sign (on the shadow's edges, away from the Sun).
double ShadowFunction(double x, double y, double sunAngle);
double ShadowFunction(const Vec3& r, const Vec3& sun);

// Half the shortest passage through the shadow a flight at position r, velocity v can make
// (s): no passage fits between two tests of g so far apart. See the definition for the bound.
double ShadowMaxCheck(const Vec3& r, const Vec3& v, bool sunTurning);
// The fastest the shadow function can change from this state on (m/s): g keeps its sign for
// |g| over it at least.
double ShadowRateBound(const Vec3& r, const Vec3& v, bool sunTurning);

// The shadow switch (--shadow): off in the cylinder behind the Earth. Its rows: the entry as
// g rises through 0, the exit as it falls (Restart rows).
struct ShadowSwitch {
    bool on = false;
    bool shadowed = false;
    // In 3-D of the Sun's direction at the time (SunDirection), which a fixed Sun's dynamics
    // keeps made.
    double G(const Physics& ph, double time, const StateVector& s) const {
        return ShadowFunction(s[PosX], s[PosY], SunAngle(ph, time));
    }
    double G(const Vec3& sun, const StateVector& s) const { return ShadowFunction(PositionOf(s), sun); }
};

// The Sun's disk and the Earth's as the craft at r sees them (Montenbruck & Gill, Satellite
// Orbits, 3.4.2), the Sun at AstronomicalUnit along sun: their apparent radii a (the Sun's)
// and b, and the angle c between their centres (rad).
struct Disks {
    double a = 0, b = 0, c = 0;
};
Disks SunAndEarth(const Vec3& r, const Vec3& sun);
// The share of the Sun's disk seen past the Earth's: 1 in full light, 0 in the umbra.
double LitFraction(const Disks& d);
// The cones' edges as their rows see them: positive in the umbra (the Earth covers the whole
// Sun, c < b - a), and in the penumbra or the umbra (it covers some, c < a + b), as
// cos c - cos(b - a) and cos c - cos(a + b): smooth through the edges, of roots and signs the
// angles' own, and of square roots alone.
struct Cones {
    double umbra = 0, penumbra = 0;
};
Cones ConesAt(const Vec3& r, const Vec3& sun);

// The conical shadow's second state: in the penumbra (the cone's, out of the umbra); the
// time spent there is kept from its switches' times.
struct PenumbraSwitch {
    bool inside = false;
    double since = 0;    // s, the entry of the present pass
    double seconds = 0;  // s, the passes before it
    double SecondsAt(double time) const { return seconds + (inside ? time - since : 0); }
};

// The power model's thruster: the arrays' P0 (1 - decay)^(t/year) in the light, less the
// bus, at most the maximum; T = 2 eta P / (g0 Isp), the flow T / (g0 Isp).
struct PowerThruster {
    PowerSupply supply;
    double ve = 0;         // m/s, g0 Isp
    double decayRate = 0;  // 1/s, ln(1 - decay) / year

    explicit PowerThruster(const PowerSupply& s)
        : supply(s), ve(StandardGravity * s.isp), decayRate(std::log1p(-s.decay / 100) / SunYear) {}
    // The thruster's power (W) at `time` in `light`; never below 0.
    double Power(double time, double light) const {
        double arrays = supply.power * light;
        if (supply.Varies()) arrays *= std::exp(decayRate * time);
        const double p = arrays - supply.bus;
        return supply.max > 0 && p > supply.max ? supply.max : p > 0 ? p : 0;
    }
    double Thrust(double power) const { return 2 * supply.efficiency * power / ve; }
};

// The duty cycle (--duty-on, --duty-period): on for `on` seconds of every `period` from the
// start. Its g, positive in the off part of the cycle and linear in time near both switches,
// so that their crossings land on their times.
struct DutySwitch {
    double on = 0, period = 0;  // s; a period of 0: no cycle
    bool off = false;
    double G(double time) const {
        const double phase = std::fmod(time, period);
        return phase < on ? -std::min(phase, on - phase) : std::min(phase - on, period - phase);
    }
};

// The Q-law's coast (--qlaw-effectivity): off where the thrust does less than this share of
// its best on the orbit (QLawSteer's effectivity); its rows, entry and exit, as the shadow's.
struct CoastSwitch {
    double threshold = 0;  // 0: never coasts
    bool coasting = false;
};
// The thruster comes back on only this far above the threshold: the effectivity's rounding
// (its partials are differences) would otherwise switch it to and fro at the edge.
inline constexpr double CoastHysteresis = 1e-3;
// The effectivity reaches 1 only at the best point itself, and where that is one of the
// samples it only touches 1: both thresholds stay below, the switch-back at least half the
// hysteresis above the switch-off. A threshold above 1 - CoastHysteresis acts as that.
inline double CoastOffThreshold(double threshold) { return std::min(threshold, 1 - CoastHysteresis); }
inline double CoastOnThreshold(double threshold) {
    return std::min(threshold + CoastHysteresis, 1 - CoastHysteresis / 2);
}

// How far the osculating orbit is from the target within its tolerances: positive once
// both |a - a_T| <= tol_a and |e - e_T| <= tol_e (and |i - i_T| <= tol_i with a target
// inclination). The target orbit's End row.
double TargetOrbitFunction(const Physics& physics, const StateVector& state);

}  // namespace sim
