// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "events.h"
#include "flight_params.h"
#include "physics.h"
#include "run_observer.h"
#include "transfer_terms.h"

namespace sim {

// The opt-in equations of a transfer, composed of the terms of transfer_terms.h. Formulas as
// built (r the position, v the velocity, u the unit thrust direction, T the thrust, m the mass):
//
//   dv/dt = gravity + on * T/m u,   dm/dt = -on * dm/dt_engine
//   Gravity: the point mass; J2 (--j2): in the planar model the equatorial plane's radial
//     term -mu/r^2 (1 + k) r^, k = (3/2) J2 (R/r)^2 (J2 = 1.08263e-3, R = 6378137 m); in 3-D
//     the whole J2 field (Gravity::Accel). Its circular speed (--circular-start) at the
//     start, on the equator (the ascending node), is v^2 = mu/r (1 + k).
//   Steering (--steering), with r^ = r/|r| and t^ the unit normal to r^ along the motion:
//     radial-angle  u = sin(Tetta) r^ - cos(Tetta) t^: the window's law, Tetta 180 along
//                   the motion of a circular start (the window's arithmetic kept);
//     prograde      u = v/|v|, retrograde u = -v/|v| (Tetta plays no part);
//     inertial      u = (cos Tetta, sin Tetta), Tetta from +x counter-clockwise (in 3-D in
//                   the start's plane, from the line of nodes);
//     qlaw          Petropoulos' Lyapunov feedback (AIAA 2004-5089) on the planar Gauss
//                   equations, see QLawSteer; in 3-D in (a, e, i) toward --target-i, the
//                   thrust out of the plane by di/dt = r cos u / h f_h;
//     edelbaum      (3-D) Edelbaum's law toward the circle of --target-a at --target-i:
//                   in the local horizontal plane at the yaw b from the along-track
//                   direction (EdelbaumTransfer, with the velocity change the thrust has
//                   given for f t, so that the mass-flow model flies it too), out of the
//                   plane against cos u to lower i (EdelbaumSignWidth); an End row
//                   (LawEnd) once that change is dv.
//   Shadow (--shadow): on = 0 inside the cylinder of radius R behind the Earth from the
//     Sun (SunDirection); the entry and exit are Restart rows of the event table, so the
//     thrust switches at a step's start only and the steps stay smooth. The Q-law's coasting
//     below its effectivity threshold likewise (back on CoastHysteresis above it; both
//     thresholds stop below 1, see CoastOnThreshold).
//   Components 6 and 7 integrate the time thrusting and the time in shadow (rates 1 or 0);
//   in 3-D 8 and 9 are z and vz (Spatial: the model steps 1..9, else 1..7).
//   The target orbit is an End row (TargetOrbitFunction); the fuel bound is found by a
//   regula falsi once the mass may stop falling.
//
// A value: the run copies it with the state where it steps again.
template <bool Spatial>
class TransferDynamicsOf {
public:
    static constexpr int Components = Spatial ? SpatialCompCount : PlanarCompCount;

    explicit TransferDynamicsOf(const FlightParams& fp);

    void Eval(double time, const StateVector& state, StateVector& deriv);
    double Radius = 0;  // m, of the latest evaluation

    // The event table's rows of the switches and the target, their g and what they switch.
    void AddEvents(EventTable& table) const;
    double G(const EventRow& row, double time, const StateVector& state) const;
    void OnEvent(const EventRow& row, double time, const StateVector& state);
    // The longest its rows' g may go untested from this state (s): ShadowMaxCheck,
    // CoastMaxCheck.
    double MaxCheck(const EventRow& row, double time, const StateVector& state) const;
    // In 3-D, where an orbit may graze the shadow's cylinder between two tests that both see
    // light: the least time the row's g keeps its sign from this state (s); infinite for
    // a row without such a bound.
    double SignKept(const EventRow& row, double time, const StateVector& state) const
        requires Spatial;
    // Of the last evaluation: the thrust's direction (rad from +x counter-clockwise, in
    // [0, 2 pi), of its x-y part) and whether it was on.
    double ThrustAngle() const;
    bool ThrustOn() const { return !shadow_.shadowed && !coast_.coasting && !duty_.off && !powerLow_; }
    // The share of the thrust of the last evaluation: 1 on, 0 off, between where the Q-law
    // throttles.
    double Throttle() const { return throttle_; }
    // The thrust state at (time, state) with the switches as they stand: what the run hands
    // its observer with each point.
    PointSample Sample(double time, const StateVector& state) const;

    // The switches the events throw.
    bool Shadowed() const { return shadow_.shadowed; }
    void SetShadowed(bool shadowed) { shadow_.shadowed = shadowed; }
    bool Coasting() const { return coast_.coasting; }
    void SetCoasting(bool coasting) { coast_.coasting = coasting; }

    const Physics& Options() const { return physics_; }

    // The rows' tags.
    enum Tag {
        ShadowEntry = 1,
        ShadowExit,
        CoastEntry,
        CoastExit,
        OrbitReached,
        LawDone,
        PenumbraEntry,
        PenumbraExit,
        DutyOff,
        DutyOn,
        PowerLow,
        PowerBack
    };

private:
    Physics physics_;
    Gravity gravity_;
    SteeringLaw law_;
    Propulsion engine_;
    ShadowSwitch shadow_;
    CoastSwitch coast_;
    PenumbraSwitch penumbra_;
    DutySwitch duty_;
    PowerThruster thruster_;
    bool powerLow_ = false;  // below --power-min
    // With the power model or the conical shadow the engine's thrust and flow follow the
    // light and the power at each evaluation, from these at full light.
    bool varying_ = false;
    Propulsion full_;
    double light_ = 1, power_ = 0;  // of the last evaluation; the thruster's W
    double polarAngle_ = 0;  // the window's polar angle, kept where no case applies
    Vec3 u_{};               // the last thrust direction
    double throttle_ = 1;
    // The Q-law's effectivity at a state, kept for the state last asked about: the coast's
    // two rows test it at the same points.
    double CoastEffectivity(const StateVector& state) const;
    mutable StateVector effectivityState_{};
    mutable double effectivity_ = 1;

    // The Sun's and the Earth's disks from the state; the last kept, since the run asks the
    // rows of both cones at one state in turn.
    Disks DisksAt(double time, const StateVector& s) const;
    Cones ConesOf(double time, const StateVector& s) const;
    Vec3 SunAt(double time) const { return physics_.sunTurning ? SunDirection(physics_, time) : sun_; }
    Vec3 sun_{};  // the Sun's direction when it stays put
    mutable Cones cones_{};
    mutable double conesTime_ = -1;
    mutable Vec3 conesAt_{};
    // The light and the thruster's power at (time, state), the shadow's switches as they stand.
    double LightAt(double time, const StateVector& s) const;
    void Drive(double time, const StateVector& s);
};

// The planar model, and the 3-D one of --inclination, --raan, --obliquity.
using TransferDynamics = TransferDynamicsOf<false>;
using SpatialDynamics = TransferDynamicsOf<true>;
extern template class TransferDynamicsOf<false>;
extern template class TransferDynamicsOf<true>;

// The circular speed at r (m/s), with the J2 term or without.
double CircularSpeed(double r, bool j2);

// The thrust state at the start of the flight of fp, as its run starts it.
PointSample StartSample(const FlightParams& fp);

// The Q-law's choice at a state: the unit thrust direction in the radial/along-motion frame
// (ur along r^, ut along t^) and the effectivity |dQ/dt| of this point over the best on the
// osculating orbit (in [0, 1]; 1 unless asked for). Q = S_a ((a - a_T) / adot_xx)^2 +
// ((e - e_T) / edot_xx)^2 with adot_xx = 2 sqrt(a^3 (1 + e) / (mu (1 - e))), edot_xx = 2 p/h
// (the largest rates over direction and true anomaly, per unit acceleration), S_a =
// sqrt(1 + ((a - a_T) / (3 a_T))^4), unit weights and no periapsis penalty; its partials in
// a and e with the rates held at their values (the rates' own slopes would steer e up only to
// raise adot_xx, and the law would stall short of the target). The thrust goes against dQ/df (f = (f_r, f_t)) from the
// Gauss equations da/dt = 2 a^2/h (e sin nu f_r + p/r f_t), de/dt = (p sin nu f_r + ((p + r) cos nu
// + r e) f_t) / h. On an open orbit (e >= 1) it brakes against the velocity.
struct QLawChoice {
    double ur = 0, ut = 0, uh = 0;  // uh along the orbit's normal h^ (the 3-D Q-law's)
    double effectivity = 1;
    // Below 1 where the pulls of a and e on Q nearly cancel (|dQ/df| under QLawBalance of
    // the sum of their sizes): the thrust in proportion, so that the law glides through the
    // surface where its direction turns over instead of chattering across it.
    double throttle = 1;
    bool valid = true;  // false exactly on the target, where Q has no descent
};
inline constexpr double QLawBalance = 0.05;
QLawChoice QLawSteer(const StateVector& state, double targetA, double targetE, bool effectivity);
// In (a, e) with the target's weights, and in 3-D (`plane`, of the state whose osculating
// plane `state` is, InPlane) also i: Q gains W_i ((i - i_T) / idot_xx)^2 with idot_xx =
// p / (h (sqrt(1 - e^2 sin^2 w) - e |cos w|)) (held as the others), its partial steering
// out of the plane through di/dt = r cos u / h f_h. Without i (no target, or i = i_T) the
// planar law's arithmetic.
QLawChoice QLawSteer(const StateVector& state, const QLawTarget& target, bool effectivity,
                     const QLawPlane* plane = nullptr);
// The same of the orbit by its radius r, r.v, |h| and the velocity (for an open orbit).
QLawChoice QLawSteer(double r, double rv, double h, const Vec3& v, const QLawTarget& target, bool effectivity,
                     const QLawPlane* plane);
// Half the time the osculating orbit of a planar state takes, at its fastest, to turn by one
// of the Q-law's effectivity samples (s): a coast or thrust arc shorter than that the samples
// cannot tell.
double CoastMaxCheck(const StateVector& state);
// The Q-law's Q of an orbit (a, e) toward (a_T, e_T); infinite for an open orbit. With
// rateA, rateE: its rates adot_xx, edot_xx those of that orbit instead, the Q whose
// steepest descent QLawSteer takes.
double QLawQ(double a, double e, double targetA, double targetE);
double QLawQ(double a, double e, double targetA, double targetE, double rateA, double rateE);

}  // namespace sim
