// SPDX-License-Identifier: GPL-3.0-or-later
#include "reference_model.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <boost/numeric/odeint.hpp>

namespace reference {

namespace {

// x, y, vx, vy, z, vz and, where the mass flow varies, the mass and the thruster's energy. A
// vector rather than an array: odeint copies its steppers' scratch states, which an array
// would leave uninitialised. z and vz of a planar flight stay zero and change no other number:
// they add nothing to the sums and the error's maximum.
using Vec = std::vector<Real>;
enum Slot { X, Y, VX, VY, Z, VZ, M, W };

constexpr Real Mu = 3.986e14L;                  // Earth's gravitational parameter, m^3/s^2
constexpr double ProgramPi = 3.14159265358979;  // the program's 15-digit pi, for degrees
constexpr Real ConstantMass = 10000;            // kg, the constant model's mass
constexpr Real Pi = 3.14159265358979323846264338327950288L;
constexpr Real R = static_cast<Real>(EquatorialRadius);

// Degrees to radians as the program converts its inputs.
Real FromDegrees(double degrees) { return static_cast<Real>((degrees / 180) * ProgramPi); }

// The program's polar angle: four quadrant cases with the 15-digit pi. On the negative
// axes, where the program keeps the previous angle, the limit of the neighbouring case.
Real ProgramPolarAngle(Real x, Real y) {
    const Real pi = static_cast<Real>(ProgramPi);
    if (x >= 0 && y >= 0) return x == 0 ? pi / 2 : std::atan(y / x);
    if (x < 0 && y != 0) return pi + std::atan(y / x);
    if (x > 0 && y < 0) return 2 * pi + std::atan(y / x);
    return x < 0 ? pi : 3 * pi / 2;
}

Vec ToVec(const State& s) { return {s.x, s.y, s.vx, s.vy, s.z, s.vz}; }
State ToState(const Vec& v) { return {v[X], v[Y], v[VX], v[VY], v[Z], v[VZ]}; }
// hypot(h, 0) is h exactly: a planar radius is the planar hypot.
Real Length(Real x, Real y, Real z) { return std::hypot(std::hypot(x, y), z); }
Real RadiusOf(const Vec& s) { return Length(s[X], s[Y], s[Z]); }
Real SpeedOf(const Vec& s) { return Length(s[VX], s[VY], s[VZ]); }
Real RadialRate(const Vec& s) { return s[X] * s[VX] + s[Y] * s[VY] + s[Z] * s[VZ]; }
Vector Cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Real Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Real Norm(const Vector& a) { return Length(a.x, a.y, a.z); }
Real Wrapped(Real angle) { return angle < 0 ? angle + 2 * Pi : angle; }

namespace odeint = boost::numeric::odeint;
using Stepper = odeint::runge_kutta_fehlberg78<Vec, Real, Vec, Real>;
using Checker = odeint::default_error_checker<Real, Stepper::algebra_type, Stepper::operations_type>;
using Controlled = odeint::controlled_runge_kutta<Stepper, Checker>;

}  // namespace

Real Radius(const State& s) { return Length(s.x, s.y, s.z); }

Orbit Elements(const State& s) {
    const Real r = Radius(s);
    const Real v2 = s.vx * s.vx + s.vy * s.vy + s.vz * s.vz;
    const Real rv = s.x * s.vx + s.y * s.vy + s.z * s.vz;
    const Vector e{((v2 - Mu / r) * s.x - rv * s.vx) / Mu, ((v2 - Mu / r) * s.y - rv * s.vy) / Mu,
                   ((v2 - Mu / r) * s.z - rv * s.vz) / Mu};
    const Vector h = Cross({s.x, s.y, s.z}, {s.vx, s.vy, s.vz});
    Orbit o;
    o.a = 1 / (2 / r - v2 / Mu);
    o.e = Norm(e);
    o.h = std::copysign(Norm(h), h.z);
    const Real hxy = std::hypot(h.x, h.y);
    o.i = std::atan2(hxy, h.z);
    if (hxy == 0) {  // in the x-y plane: the node on +x
        o.argp = o.e == 0 ? 0 : Wrapped(std::atan2(h.z < 0 ? -e.y : e.y, e.x));
        return o;
    }
    // The ascending node n = z × h; ω from n to e in the sense of the motion.
    const Vector n{-h.y, h.x, 0};
    o.raan = Wrapped(std::atan2(n.y, n.x));
    if (o.e != 0) o.argp = Wrapped(std::atan2(Dot(Cross(n, e), h) / Norm(h), Dot(n, e)));
    return o;
}

Real Energy(const State& s) { return (s.vx * s.vx + s.vy * s.vy + s.vz * s.vz) / 2 - Mu / Radius(s); }

// Centripetal acceleration v²/r equal to the inward pull μ/r²·(1 + (3/2)·J2·(R/r)²): on the
// equator, so at the ascending node of an inclined start too.
Real CircularSpeed(Real r, bool j2) {
    const Real q = R / r;
    return std::sqrt(Mu / r * (1 + (j2 ? 1.5L * static_cast<Real>(J2) * q * q : 0)));
}

namespace {

Real SunAngle(const Flight& f, Real time) {
    const Real start = FromDegrees(f.sunDegrees);
    return f.sunTurning ? start + 2 * Pi * time / static_cast<Real>(SunYear) : start;
}

// Behind the Earth as seen from the Sun and within the cylinder of its equatorial radius.
bool InCylinder(const Vector& sun, Real x, Real y, Real z) {
    return x * sun.x + y * sun.y + z * sun.z < 0 && Norm(Cross({x, y, z}, sun)) < R;
}

// The Sun's and the Earth's apparent radii and the angle between their centres, seen from r.
struct Disks {
    Real sun = 0, earth = 0, separation = 0;
};

Disks Apparent(const Vector& sunDirection, Real x, Real y, Real z) {
    const Real au = static_cast<Real>(AstronomicalUnit);
    const Vector toSun{au * sunDirection.x - x, au * sunDirection.y - y, au * sunDirection.z - z};
    const Vector toEarth{-x, -y, -z};
    const Real distance = Norm(toSun), r = Norm(toEarth);
    return {std::asin(static_cast<Real>(SunRadius) / distance), std::asin(R / r),
            std::atan2(Norm(Cross(toSun, toEarth)), Dot(toSun, toEarth))};
}

// The first of several rates, all in rad/s: bounds on how fast the disks' separation and radii
// change, from the speed relative to the Earth and to the (possibly turning) Sun.
Real DisksRateBound(const Flight& f, Real x, Real y, Real z, Real speed) {
    const Real r = Length(x, y, z), au = static_cast<Real>(AstronomicalUnit);
    const Real sunSpeed = speed + (f.sunTurning ? 2 * Pi * au / static_cast<Real>(SunYear) : 0);
    const Real distance = au - r;  // at least
    return 1.01L *
           (speed / r + sunSpeed / distance + R * speed / (r * std::sqrt(std::max(r * r - R * R, R * R * 1e-6L))) +
            static_cast<Real>(SunRadius) * sunSpeed / (distance * distance));
}

Real Clamped(Real c) { return std::max<Real>(-1, std::min<Real>(1, c)); }

}  // namespace

Vector SunDirection(const Flight& flight, Real time) {
    const Real lambda = SunAngle(flight, time), epsilon = FromDegrees(flight.obliquityDegrees);
    return {std::cos(lambda), std::sin(lambda) * std::cos(epsilon), std::sin(lambda) * std::sin(epsilon)};
}

bool InShadow(const Flight& flight, Real time, const State& s) {
    if (!flight.shadow) return false;
    if (flight.shadowModel == ShadowModel::Cylinder) return InCylinder(SunDirection(flight, time), s.x, s.y, s.z);
    const Disks d = Apparent(SunDirection(flight, time), s.x, s.y, s.z);
    return d.separation <= d.earth - d.sun;
}

// The two disks overlap in a lens: a circular segment of each, cut off by the common chord.
// A segment of a disk of radius ρ whose chord subtends θ at its centre has ρ²(θ − sin θ)/2.
Real DiskLight(Real sun, Real earth, Real separation) {
    const Real a = sun, b = earth, c = separation;
    if (c >= a + b) return 1;
    if (c <= b - a) return 0;
    if (c <= a - b) return 1 - (b * b) / (a * a);
    const Real thetaSun = 2 * std::acos(Clamped((c * c + a * a - b * b) / (2 * a * c)));
    const Real thetaEarth = 2 * std::acos(Clamped((c * c + b * b - a * a) / (2 * b * c)));
    const Real lens = a * a * (thetaSun - std::sin(thetaSun)) / 2 + b * b * (thetaEarth - std::sin(thetaEarth)) / 2;
    return std::max<Real>(0, std::min<Real>(1, 1 - lens / (Pi * a * a)));
}

Real Light(const Flight& flight, Real time, const State& s) {
    if (!flight.shadow) return 1;
    if (flight.shadowModel == ShadowModel::Cylinder) return InShadow(flight, time, s) ? 0 : 1;
    const Disks d = Apparent(SunDirection(flight, time), s.x, s.y, s.z);
    return DiskLight(d.sun, d.earth, d.separation);
}

namespace {

// W the arrays give at `time` in full light.
Real ArrayPower(const PowerModel& p, Real time) {
    const Real kept = 1 - static_cast<Real>(p.decayPercent) / 100;
    return static_cast<Real>(p.power) * std::pow(kept, time / static_cast<Real>(SunYear));
}

// What is left for the thruster before its limits.
Real Available(const PowerModel& p, Real time, Real light) {
    return ArrayPower(p, time) * light - static_cast<Real>(p.bus);
}

bool TooLow(const PowerModel& p, Real watts) { return !(watts > 0) || watts < static_cast<Real>(p.powerMin); }

}  // namespace

Real ThrusterPower(const PowerModel& power, Real time, Real light) {
    const Real watts = Available(power, time, light);
    return TooLow(power, watts) ? 0 : std::min(watts, static_cast<Real>(power.powerMax));
}

Real PowerThrust(const PowerModel& power, Real watts) {
    return 2 * static_cast<Real>(power.efficiency) * watts / (static_cast<Real>(G0) * static_cast<Real>(power.isp));
}

Real NodalRate(Real a, Real e, Real i) {
    const Real n = std::sqrt(Mu / (a * a * a)), q = R / (a * (1 - e * e));
    return -1.5L * n * static_cast<Real>(J2) * q * q * std::cos(i);
}

Real ApsidalRate(Real a, Real e, Real i) {
    const Real n = std::sqrt(Mu / (a * a * a)), q = R / (a * (1 - e * e)), c = std::cos(i);
    return 0.75L * n * static_cast<Real>(J2) * q * q * (5 * c * c - 1);
}

// Dark where the projection on the plane of the circle of r's anti-Sun side, cos δ·r·cos φ, lies
// beyond sqrt(r² − R²): the distance from the shadow's axis is then under R.
Real CylinderShadowPerTurn(Real r, Real declination) {
    const Real q = R / r, limit = std::sqrt(1 - q * q) / std::cos(declination);
    const Real n = std::sqrt(Mu / (r * r * r));
    return limit >= 1 ? 0 : 2 * std::acos(limit) / n;
}

EdelbaumTransfer Edelbaum(Real a0, Real a1, Real deltaI, Real f) {
    EdelbaumTransfer t;
    t.v0 = std::sqrt(Mu / a0);
    t.v1 = std::sqrt(Mu / a1);
    const Real half = Pi / 2 * deltaI;
    t.beta0 = std::atan2(std::sin(half), t.v0 / t.v1 - std::cos(half));
    t.deltaV = std::sqrt(t.v0 * t.v0 - 2 * t.v0 * t.v1 * std::cos(half) + t.v1 * t.v1);
    t.time = t.deltaV / f;
    return t;
}

namespace {

// The start frame: p along the line of nodes (the start radius), q ahead in the start's plane,
// n its normal. Untilted: +x, +y, +z exactly.
struct Frame {
    Vector p, q, n;
};

Frame StartFrame(const Flight& f) {
    const Real i = FromDegrees(f.inclinationDegrees), o = FromDegrees(f.raanDegrees);
    const Real ci = std::cos(i), si = std::sin(i), co = std::cos(o), so = std::sin(o);
    return {{co, so, 0}, {0 - so * ci, co * ci, si}, {so * si, 0 - co * si, ci}};
}

}  // namespace

State StartState(const Flight& f) {
    const Frame frame = StartFrame(f);
    const Real r = f.radiusBgn, v = f.v;
    return {r * frame.p.x, r * frame.p.y, v * frame.q.x, v * frame.q.y, r * frame.p.z, v * frame.q.z};
}

namespace {

// The switches that hold over a step: the shadow's, Edelbaum's side of the plane, the
// thruster's power limits. A step that sees one change ends where it changes.
struct Mode {
    bool dark = false, penumbra = false;
    int side = 0;  // Edelbaum's out-of-plane direction along the angular momentum: +1, -1
    bool low = false, capped = false;
    bool operator==(const Mode& o) const {
        return dark == o.dark && penumbra == o.penumbra && side == o.side && low == o.low && capped == o.capped;
    }
    bool operator!=(const Mode& o) const { return !(*this == o); }
};

}  // namespace

struct Integrator::Impl {
    Flight flight;
    Settings settings;
    Real radiusEnd = 0;
    Real thrust = 0, mass0 = 0, massFlow = 0, sinTetta = 0, cosTetta = 0;
    Frame frame;
    Vector inertial;  // the inertial law's direction
    bool conical = false, edelbaum = false;
    // The mass integrated where its flow varies (the power model, a penumbra's partial flow),
    // else linear in the time thrusting.
    bool integrated = false;
    // Anything that can switch the thrust off or its flow: the fuel's end then comes as an event.
    bool switched = false;
    // Edelbaum's law from the flight's start: the start speed v0, its sin/cos β0, f, its end.
    Real lawV0 = 0, lawSinBeta0 = 0, lawCosBeta0 = 0, lawF = 0, lawEnd = 0;
    int lawSense = 1;  // +1 when the inclination is to fall
    // Where the plane reaches the target's the node flips and −cos u with it, back and forth
    // without end: the sign's average, no thrust out of the plane, from there on.
    std::optional<Real> sliding;
    Real lastSide = -std::numeric_limits<Real>::infinity();  // s, the side's last change
    std::uint64_t evaluations = 0, steps = 0;

    Vec s;
    Real t = 0;
    Real dt = 1;  // the next step the controller proposes
    Mode mode;
    bool dutyOn = true, lawOn = true;
    Real dutyNext = 0;
    std::uint64_t dutyCycle = 0;
    // The thrust is on or off over a whole step: a switch ends the step there.
    bool off = false;
    Real arcStart = 0, thrustAtArcStart = 0;  // s: the present arc's start, the time thrusting before it
    std::optional<Real> targetTime, fuelTime, orbitTime, escapeTime;
    std::vector<ShadowArc> shadowArcs, penumbraArcs;
    std::vector<Moment> periapses, nodes;
    Real minRadius = 0;
    Stepper stepper;
    Controlled controlled;

    Impl(const Flight& f, const Settings& st, Real time, const State& start, std::optional<Real> mass)
        : flight(f),
          settings(st),
          radiusEnd(f.radiusEnd),
          s(ToVec(start)),
          t(time),
          controlled(Checker(st.tolerance * 1e-6L, st.tolerance)) {
        // The thrust and the angle exactly as the program forms them, in double.
        thrust = f.constant ? static_cast<Real>(f.acceleration * 10000) : static_cast<Real>(f.ve * f.dmdt);
        mass0 = f.constant && !f.power ? ConstantMass : f.m0;
        massFlow = f.constant || f.power ? 0 : f.dmdt;
        const double tetta = (f.tettaDegrees / 180) * ProgramPi;
        sinTetta = std::sin(static_cast<Real>(tetta));
        cosTetta = std::cos(static_cast<Real>(tetta));
        if (!(mass0 > 0)) throw Failure("the start mass is not positive");
        frame = StartFrame(f);
        inertial = {cosTetta * frame.p.x + sinTetta * frame.q.x, cosTetta * frame.p.y + sinTetta * frame.q.y,
                    cosTetta * frame.p.z + sinTetta * frame.q.z};
        conical = f.shadow && f.shadowModel == ShadowModel::Conical;
        edelbaum = f.steering == Steering::Edelbaum;
        integrated = f.power || (conical && massFlow > 0);
        switched = f.shadow || f.duty || edelbaum || f.power;
        if (f.power) {
            const PowerModel& p = *f.power;
            if (!(p.efficiency > 0) || !(p.isp > 0) || !(p.power >= 0) ||
                !(p.decayPercent >= 0 && p.decayPercent < 100))
                throw Failure("the power model's numbers are out of range");
        }
        if (integrated) {
            s.push_back(mass.value_or(mass0));
            s.push_back(0);
        }
        if (edelbaum) StartEdelbaum();
        if (f.duty) {
            if (!(f.duty->period > 0) || !(f.duty->on >= 0)) throw Failure("the duty cycle's period is not positive");
            const Real period = f.duty->period, cycle = std::floor(t / period);
            dutyCycle = static_cast<std::uint64_t>(cycle);
            dutyOn = t - cycle * period < static_cast<Real>(f.duty->on);
            dutyNext = dutyOn ? cycle * period + static_cast<Real>(f.duty->on) : (cycle + 1) * period;
        }
        if (edelbaum && t >= lawEnd) lawOn = false;
        minRadius = RadiusOf(s);
        if (minRadius > radiusEnd) targetTime = t;
        mode = ModeAt(t, s);
        off = Off();
        // A start from a later state counts the time before as thrusting, unless its mass says.
        arcStart = thrustAtArcStart = t;
        if (mass && massFlow > 0 && !integrated) thrustAtArcStart = (mass0 - *mass) / massFlow;
        if (mode.dark) shadowArcs.push_back({t, std::nullopt});
        if (mode.penumbra) penumbraArcs.push_back({t, std::nullopt});
        if (massFlow > 0 && !switched) fuelTime = FuelAhead();
        if (ReachedOrbit(s)) orbitTime = t;
        if (Energy(ToState(s)) >= 0) escapeTime = t;
    }

    // From the flight's own start, whatever state this integration starts from.
    void StartEdelbaum() {
        if (!flight.targetOrbit || !(flight.targetOrbit->a > 0))
            throw Failure("Edelbaum's law needs the target orbit's a");
        const State start = StartState(flight);
        const Real i0 = FromDegrees(flight.inclinationDegrees);
        const Real iT = flight.targetOrbit->iDegrees ? FromDegrees(*flight.targetOrbit->iDegrees) : i0;
        lawSense = i0 >= iT ? 1 : -1;
        if (flight.power) {
            const Real watts = ThrusterPower(*flight.power, 0, 1);
            lawF = PowerThrust(*flight.power, watts) / mass0;
        } else {
            lawF = thrust / mass0;
        }
        if (!(lawF > 0)) throw Failure("Edelbaum's law needs a thrust");
        const EdelbaumTransfer e = Edelbaum(Elements(start).a, flight.targetOrbit->a, std::abs(i0 - iT), lawF);
        lawV0 = e.v0;
        lawSinBeta0 = std::sin(e.beta0);
        lawCosBeta0 = std::cos(e.beta0);
        lawEnd = e.time;
    }

    bool Off() const { return mode.dark || mode.low || !dutyOn || !lawOn; }
    Real Thrusting(Real time) const { return thrustAtArcStart + (off ? 0 : time - arcStart); }
    Real MassAt(Real time) const { return mass0 - massFlow * Thrusting(time); }
    Real MassNow() const { return integrated ? s[M] : MassAt(t); }
    // When the mass would come to a tenth of the start in the present arc, if it thrusts.
    std::optional<Real> FuelAhead() const {
        if (off || !(massFlow > 0) || integrated) return std::nullopt;
        return arcStart + (mass0 * 0.9L / massFlow - thrustAtArcStart);
    }

    bool ReachedOrbit(const Vec& x) const {
        if (!flight.targetOrbit) return false;
        const TargetOrbit& target = *flight.targetOrbit;
        const Orbit o = Elements(ToState(x));
        if (target.iDegrees && std::abs(o.i - FromDegrees(*target.iDegrees)) > FromDegrees(target.iToleranceDegrees))
            return false;
        return std::abs(o.a - target.a) <= target.aTolerance && std::abs(o.e - target.e) <= target.eTolerance;
    }

    // The sign of cos u is that of the ascending node's direction z × h dotted with r.
    int EdelbaumSide(const Vec& x) const {
        const Vector h = Cross({x[X], x[Y], x[Z]}, {x[VX], x[VY], x[VZ]});
        const Real cosU = -h.y * x[X] + h.x * x[Y];
        return (cosU > 0 ? -1 : 1) * lawSense;
    }

    Mode ModeAt(Real time, const Vec& x) const {
        Mode m;
        Real light = 1;
        if (flight.shadow) {
            const Vector sun = SunDirection(flight, time);
            if (conical) {
                const Disks d = Apparent(sun, x[X], x[Y], x[Z]);
                m.dark = d.separation <= d.earth - d.sun;
                m.penumbra = !m.dark && d.separation < d.sun + d.earth;
                if (m.penumbra) light = DiskLight(d.sun, d.earth, d.separation);
            } else {
                m.dark = InCylinder(sun, x[X], x[Y], x[Z]);
            }
            if (m.dark) light = 0;
        }
        if (edelbaum && !sliding) m.side = EdelbaumSide(x);
        if (flight.power) {
            const Real watts = Available(*flight.power, time, light);
            m.low = TooLow(*flight.power, watts);
            m.capped = !m.low && watts > static_cast<Real>(flight.power->powerMax);
        }
        return m;
    }

    // Gravity mu/r^2 towards the centre and J2's (3/2) J2 mu R^2 / r^5 (x (5z²/r² − 1),
    // y (5z²/r² − 1), z (5z²/r² − 3)): μ/r²·(3/2)J2(R/r)²(1 − 5z²/r²) more towards the centre
    // and μ/r²·3 J2 (R/r)² z/r towards −z. The thrust by the steering law, its size by the
    // switches held over the step.
    void operator()(const Vec& y, Vec& d, Real time) {
        ++evaluations;
        const Real r = RadiusOf(y);
        Real cp = y[X] / r, sp = y[Y] / r;
        const Real cz = y[Z] / r;
        if (settings.programPolar) {
            const Real phi = ProgramPolarAngle(y[X], y[Y]);
            cp = std::cos(phi);
            sp = std::sin(phi);
        }
        Real thrustAccel = 0;
        if (!off) {
            Real light = 1;
            if (mode.penumbra) {
                const Disks disks = Apparent(SunDirection(flight, time), y[X], y[Y], y[Z]);
                light = DiskLight(disks.sun, disks.earth, disks.separation);
            }
            if (flight.power) {
                const PowerModel& p = *flight.power;
                const Real watts =
                    mode.capped ? static_cast<Real>(p.powerMax) : std::max<Real>(0, Available(p, time, light));
                const Real force = PowerThrust(p, watts);
                thrustAccel = force / y[M];
                d[M] = -force / (static_cast<Real>(G0) * static_cast<Real>(p.isp));
                d[W] = watts;
            } else if (integrated) {
                thrustAccel = thrust * light / y[M];
                d[M] = -massFlow * light;
                d[W] = 0;
            } else {
                thrustAccel = (mode.penumbra ? thrust * light : thrust) / MassAt(time);
            }
        } else if (integrated) {
            d[M] = 0;
            d[W] = 0;
        }
        Real gravity = Mu / (r * r), zPull = 0;
        if (flight.j2) {
            const Real q = R / r;
            gravity += Mu / (r * r) * (1.5L * static_cast<Real>(J2) * q * q * (1 - 5 * cz * cz));
            zPull = Mu / (r * r) * (3 * static_cast<Real>(J2) * q * q * cz);
        }
        d[X] = y[VX];
        d[Y] = y[VY];
        d[Z] = y[VZ];
        if (flight.steering == Steering::RadialAngle) {
            // The outward radial r̂, the tangent r̂ × n: clockwise about n, the orbit's normal turned
            // to the start's side (in the plane +z, whichever way the flight goes round).
            const Real radial = thrustAccel * sinTetta - gravity;
            const Real tangential = thrustAccel * cosTetta;
            const Vector h = Cross({y[X], y[Y], y[Z]}, {y[VX], y[VY], y[VZ]});
            const Real hn = Norm(h) * (Dot(h, frame.n) < 0 ? -1 : 1);
            const Vector tangent = Cross({cp, sp, cz}, {h.x / hn, h.y / hn, h.z / hn});
            d[VX] = radial * cp + tangential * tangent.x;
            d[VY] = radial * sp + tangential * tangent.y;
            d[VZ] = radial * cz + tangential * tangent.z - zPull;
            return;
        }
        Vector u = inertial;
        if (flight.steering == Steering::Prograde || flight.steering == Steering::Retrograde) {
            const Real v = SpeedOf(y);
            const Real sign = flight.steering == Steering::Prograde ? 1 : -1;
            u = {sign * y[VX] / v, sign * y[VY] / v, sign * y[VZ] / v};
        } else if (edelbaum) {
            u = EdelbaumDirection(y, time);
        }
        d[VX] = -gravity * cp + thrustAccel * u.x;
        d[VY] = -gravity * sp + thrustAccel * u.y;
        d[VZ] = -gravity * cz - zPull + thrustAccel * u.z;
    }

    // In the local horizontal plane at β(t) = atan2(v0 sin β0, v0 cos β0 − f t) from the
    // along-track direction h × r̂, out of the plane to the side held.
    Vector EdelbaumDirection(const Vec& y, Real time) const {
        const Vector r{y[X], y[Y], y[Z]};
        const Vector h = Cross(r, {y[VX], y[VY], y[VZ]});
        const Real hn = Norm(h), rn = Norm(r);
        const Vector normal{h.x / hn, h.y / hn, h.z / hn};
        const Vector along = Cross(normal, {r.x / rn, r.y / rn, r.z / rn});
        const Real beta = std::atan2(lawV0 * lawSinBeta0, lawV0 * lawCosBeta0 - lawF * time);
        const Real c = std::cos(beta), sn = std::sin(beta) * mode.side;
        return {c * along.x + sn * normal.x, c * along.y + sn * normal.y, c * along.z + sn * normal.z};
    }

    // A fresh 7(8) step of length tau from the start of an accepted step: shorter than the
    // accepted one, so at least as accurate.
    Vec Probe(const Vec& start, Real t0, Real tau) {
        Vec out = start;
        if (tau != 0) stepper.do_step(std::ref(*this), start, t0, out, tau);
        return out;
    }

    // The smallest tau in [lo, hi] with test(state, time) true, given false at lo and true at hi.
    template <class Test>
    Real Bisect(const Vec& start, Real t0, Real lo, Real hi, Test test) {
        for (int i = 0; i < 200 && hi - lo > std::abs(t0 + hi) * 1e-18L; ++i) {
            const Real mid = lo + (hi - lo) / 2;
            if (mid <= lo || mid >= hi) break;
            (test(Probe(start, t0, mid), t0 + mid) ? hi : lo) = mid;
        }
        return hi;
    }

    // The thrust's accounting follows `off`.
    void Recount() {
        const bool now = Off();
        if (now == off) return;
        thrustAtArcStart = Thrusting(t);
        arcStart = t;
        off = now;
    }

    void Switch(Mode next) {
        if (next.side != mode.side) {
            // Twice a turn, never within a hundredth of a radian of the orbit.
            if (t - lastSide < RadiusOf(s) / (100 * SpeedOf(s))) {
                sliding = t;
                next.side = 0;
            }
            lastSide = t;
        }
        auto arc = [this](std::vector<ShadowArc>& arcs, bool in) {
            if (in)
                arcs.push_back({t, std::nullopt});
            else
                arcs.back().exit = t;
        };
        if (next.dark != mode.dark) arc(shadowArcs, next.dark);
        if (next.penumbra != mode.penumbra) arc(penumbraArcs, next.penumbra);
        mode = next;
        Recount();
    }

    // The duty cycle's next switch or Edelbaum's end, at their exact times.
    std::optional<Real> NextTimed() const {
        std::optional<Real> next;
        if (flight.duty && flight.duty->on < flight.duty->period && flight.duty->on > 0) next = dutyNext;
        if (edelbaum && lawOn && (!next || lawEnd < *next)) next = lawEnd;
        return next;
    }

    void TimedSwitch() {
        if (edelbaum && lawOn && t >= lawEnd) lawOn = false;
        if (flight.duty && NextTimed() && t >= dutyNext) {
            const Real period = flight.duty->period;
            dutyOn = !dutyOn;
            if (!dutyOn) ++dutyCycle;
            dutyNext = dutyOn ? static_cast<Real>(dutyCycle) * period + static_cast<Real>(flight.duty->on)
                              : static_cast<Real>(dutyCycle) * period;
        }
        Recount();
    }

    // The step no longer than the time to the nearest edge of the penumbra at the fastest the
    // disks can move, so that no step passes into the penumbra and out again; an edge just
    // crossed does not count.
    Real ConicalRoom(const Vec& x, Real time) const {
        const Disks d = Apparent(SunDirection(flight, time), x[X], x[Y], x[Z]);
        const Real rate = DisksRateBound(flight, x[X], x[Y], x[Z], SpeedOf(x));
        Real gap = std::numeric_limits<Real>::infinity();
        for (const Real edge : {d.earth - d.sun, d.earth + d.sun})
            if (const Real to = std::abs(d.separation - edge); to > 1e-9L) gap = std::min(gap, to);
        return gap / rate;
    }

    // Steps to tEnd; with `stop` it lands on that event instead, if it comes.
    bool Advance(Real tEnd, std::optional<Stop> stop) {
        if (tEnd < t) throw Failure("asked to step back in time");
        if (massFlow > 0 && !switched && MassAt(tEnd) <= 0)
            throw Failure("the mass runs out before " + std::to_string(tEnd) + " s");
        auto noted = [&](Stop what) -> const std::optional<Real>& {
            switch (what) {
            case Stop::Radius: return targetTime;
            case Stop::Orbit: return orbitTime;
            case Stop::Escape: return escapeTime;
            case Stop::Fuel: break;
            }
            return fuelTime;
        };
        if (stop && noted(*stop) && *noted(*stop) == t) return true;
        if (stop == Stop::Fuel && !switched) {  // known from the start
            const bool comes = fuelTime && *fuelTime <= tEnd;
            Advance(comes ? *fuelTime : tEnd, std::nullopt);
            return comes;
        }
        auto beyond = [this](const Vec& x, Real) { return RadiusOf(x) > radiusEnd; };
        const bool modes = flight.shadow || edelbaum || flight.power;
        const Real fuelMass = mass0 / 10;
        while (t < tEnd) {
            const Vec before = s;
            const Real t0 = t;
            // Landing points: the asked end, the fuel's end in a thrusting arc, a timed switch.
            Real land = tEnd;
            bool onFuel = false, onTimed = false;
            if (const auto fuel = FuelAhead(); switched && fuel && t < *fuel && *fuel <= land) {
                land = *fuel;
                onFuel = true;
            }
            if (const auto timed = NextTimed(); timed && t < *timed && *timed <= land) {
                onFuel = onFuel && *timed == land;
                land = *timed;
                onTimed = true;
            }
            Real room = dt;
            // No shadow is crossed whole in one step: it is at least 2R wide where the orbit
            // winds past the far side.
            if (flight.shadow) room = std::min(room, R / (2 * SpeedOf(s)));
            if (conical) room = std::min(room, ConicalRoom(s, t));
            // Edelbaum's side changes twice a turn: a step of at most a quarter radian.
            if (edelbaum) room = std::min(room, RadiusOf(s) / (4 * SpeedOf(s)));
            const bool clipped = room > land - t;
            Real tried = clipped ? land - t : room;
            while (controlled.try_step(std::ref(*this), s, t, tried) == odeint::fail) {
                if (tried < 1e-12L) throw Failure("the step size fell below 1e-12 s at " + std::to_string(t) + " s");
            }
            // try_step has advanced t by the accepted step and proposed the next in tried;
            // a step cut short to land keeps the size proposed before it.
            ++steps;
            if (t > land || land - t < std::abs(land) * 1e-19L) t = land;
            if (!clipped || tried < dt) dt = tried;
            if (!std::all_of(s.begin(), s.end(), [](Real v) { return std::isfinite(v); }))
                throw Failure("the state is not finite at " + std::to_string(t) + " s");
            if (!(MassNow() > 0)) throw Failure("the mass runs out at " + std::to_string(t) + " s");
            onFuel = onFuel && t == land;
            onTimed = onTimed && t == land;

            // A switch ends the step where it comes; the thrust changes after it.
            std::optional<Mode> switches;
            if (modes) {
                if (const Mode end = ModeAt(t, s); end != mode) {
                    const Mode held = mode;
                    Mode found = end;
                    const Real tau = Bisect(before, t0, 0, t - t0, [this, held, &found](const Vec& x, Real time) {
                        const Mode m = ModeAt(time, x);
                        if (m != held) found = m;
                        return m != held;
                    });
                    s = Probe(before, t0, tau);
                    t = t0 + tau;
                    switches = found;
                    onFuel = onTimed = false;
                }
            }
            const Real h = t - t0;

            // The events noted within the step, in the order they can stop it.
            std::optional<std::pair<Real, Stop>> first;
            auto note = [&](Stop what, std::optional<Real>& time, Real tau) {
                if (time) return;
                time = t0 + tau;
                if (stop == what && (!first || tau < first->first)) first = std::make_pair(tau, what);
            };
            // A radius maximum inside the step may pass the target and fall back before its end.
            Real crossHi = h;
            bool crossed = beyond(s, t);
            const bool rising = RadialRate(before) >= 0, falling = RadialRate(s) < 0;
            if (!crossed && rising && falling && !targetTime) {
                const Real peak = Bisect(before, t0, 0, h, [](const Vec& x, Real) { return RadialRate(x) < 0; });
                crossed = beyond(Probe(before, t0, peak), t0 + peak);
                crossHi = peak;
            }
            if (RadialRate(before) <= 0 && RadialRate(s) > 0) {
                const Real low = Bisect(before, t0, 0, h, [](const Vec& x, Real) { return RadialRate(x) > 0; });
                const Vec at = Probe(before, t0, low);
                minRadius = std::min(minRadius, RadiusOf(at));
                periapses.push_back({t0 + low, ToState(at)});
            }
            if (before[Z] < 0 && s[Z] >= 0) {
                const Real up = Bisect(before, t0, 0, h, [](const Vec& x, Real) { return x[Z] >= 0; });
                nodes.push_back({t0 + up, ToState(Probe(before, t0, up))});
            }
            minRadius = std::min(minRadius, RadiusOf(s));
            if (crossed && !targetTime) note(Stop::Radius, targetTime, Bisect(before, t0, 0, crossHi, beyond));
            if (!orbitTime && ReachedOrbit(s))
                note(Stop::Orbit, orbitTime,
                     Bisect(before, t0, 0, h, [this](const Vec& x, Real) { return ReachedOrbit(x); }));
            if (!escapeTime && Energy(ToState(s)) >= 0)
                note(Stop::Escape, escapeTime,
                     Bisect(before, t0, 0, h, [](const Vec& x, Real) { return Energy(ToState(x)) >= 0; }));
            if (onFuel) note(Stop::Fuel, fuelTime, h);
            if (integrated && !fuelTime && s[M] <= fuelMass)
                note(Stop::Fuel, fuelTime,
                     Bisect(before, t0, 0, h, [fuelMass](const Vec& x, Real) { return x[M] <= fuelMass; }));
            if (first) {
                s = Probe(before, t0, first->first);
                t = t0 + first->first;
                return true;
            }
            if (switches) Switch(*switches);
            if (onTimed) TimedSwitch();
        }
        return false;
    }
};

Integrator::Integrator(const Flight& flight, const Settings& settings)
    : Integrator(flight, settings, 0, StartState(flight)) {}

Integrator::Integrator(const Flight& flight, const Settings& settings, Real time, const State& state,
                       std::optional<Real> mass)
    : impl_(std::make_unique<Impl>(flight, settings, time, state, mass)) {}

Integrator::~Integrator() = default;

void Integrator::AdvanceTo(Real t) { impl_->Advance(t, std::nullopt); }
bool Integrator::AdvanceToTarget(Real tMax) { return impl_->Advance(tMax, Stop::Radius); }
bool Integrator::AdvanceUntil(Stop what, Real tMax) { return impl_->Advance(tMax, what); }
Real Integrator::Time() const { return impl_->t; }
State Integrator::Now() const { return ToState(impl_->s); }
Real Integrator::Mass() const { return impl_->MassNow(); }
std::optional<Real> Integrator::TargetTime() const { return impl_->targetTime; }
std::optional<Real> Integrator::FuelTime() const { return impl_->fuelTime; }
std::optional<Real> Integrator::OrbitTime() const { return impl_->orbitTime; }
std::optional<Real> Integrator::EscapeTime() const { return impl_->escapeTime; }
Real Integrator::ThrustingTime() const { return impl_->Thrusting(impl_->t); }
bool Integrator::Dark() const { return impl_->mode.dark; }
const std::vector<ShadowArc>& Integrator::ShadowArcs() const { return impl_->shadowArcs; }
const std::vector<ShadowArc>& Integrator::PenumbraArcs() const { return impl_->penumbraArcs; }
const std::vector<Moment>& Integrator::Periapses() const { return impl_->periapses; }
const std::vector<Moment>& Integrator::AscendingNodes() const { return impl_->nodes; }
std::optional<Real> Integrator::EdelbaumPlaneReached() const { return impl_->sliding; }
std::optional<Real> Integrator::EdelbaumEnd() const {
    return impl_->edelbaum ? std::optional<Real>(impl_->lawEnd) : std::nullopt;
}
Real Integrator::ThrusterEnergy() const { return impl_->integrated ? impl_->s[W] : 0; }
Real Integrator::MinRadius() const { return impl_->minRadius; }
std::uint64_t Integrator::Steps() const { return impl_->steps; }
std::uint64_t Integrator::Evaluations() const { return impl_->evaluations; }

}  // namespace reference
