// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer_terms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orbit.h"
#include "transfer_dynamics.h"

namespace sim {

Disks SunAndEarth(const Vec3& r, const Vec3& sun) {
    const Vec3 toSun{AstronomicalUnit * sun[0] - r[0], AstronomicalUnit * sun[1] - r[1],
                     AstronomicalUnit * sun[2] - r[2]};
    const double dSun = Norm(toSun), dEarth = Norm(r);
    // The angle between -r and toSun by atan2, whose digits hold at every angle.
    const Vec3 toEarth = Scaled(r, -1);
    Disks d;
    d.a = std::asin(SunRadius / dSun);
    d.b = std::asin(std::min(1.0, EarthRadius / dEarth));
    d.c = std::atan2(Norm(Cross(toEarth, toSun)), Dot(toEarth, toSun));
    return d;
}

Cones ConesAt(const Vec3& r, const Vec3& sun) {
    const Vec3 toSun{AstronomicalUnit * sun[0] - r[0], AstronomicalUnit * sun[1] - r[1],
                     AstronomicalUnit * sun[2] - r[2]};
    const double dSun = Norm(toSun), dEarth = Norm(r);
    const double sinA = SunRadius / dSun, sinB = std::min(1.0, EarthRadius / dEarth);
    const double cosA = std::sqrt(1 - sinA * sinA), cosB = std::sqrt(1 - sinB * sinB);
    const double cosC = -Dot(r, toSun) / (dEarth * dSun);
    return {cosC - (cosB * cosA + sinB * sinA), cosC - (cosA * cosB - sinA * sinB)};
}

double LitFraction(const Disks& d) {
    const double a = d.a, b = d.b, c = d.c;
    if (c >= a + b) return 1;
    if (c <= b - a) return 0;
    if (c <= a - b) return 1 - (b * b) / (a * a);  // the Earth inside the Sun's disk
    // The lens the two disks share.
    const double x = (c * c + a * a - b * b) / (2 * c);
    const double y = std::sqrt(std::max(0.0, a * a - x * x));
    const double covered =
        a * a * std::acos(std::clamp(x / a, -1.0, 1.0)) + b * b * std::acos(std::clamp((c - x) / b, -1.0, 1.0)) - c * y;
    return std::clamp(1 - covered / (std::numbers::pi * a * a), 0.0, 1.0);
}

double J2Factor(double r) {
    const double q = EarthRadius / r;
    return 1.5 * EarthJ2 * (q * q);
}

namespace {

constexpr double Radian = std::numbers::pi / 180;

}  // namespace

double EdelbaumTransfer::Yaw(double spent) const {
    return std::atan2(v0 * std::sin(beta0), v0 * std::cos(beta0) - spent);
}

EdelbaumTransfer Edelbaum(double v0, double v1, double di) {
    const double c = std::cos(std::numbers::pi / 2 * di), s = std::sin(std::numbers::pi / 2 * di);
    return {v0, std::sqrt(v0 * v0 - 2 * v0 * v1 * c + v1 * v1), std::atan2(s, v0 / v1 - c)};
}

namespace {

// atan(x) for 0 <= x <= 1 within an ulp, inline: the library's call cost the 3-D Q-law a
// tenth of its evaluation. Reduced by atan(x) = atan(c) + atan((x - c) / (1 + x c)) at c =
// 1/2 and 1 (their numerators exact) to |t| < 7/16, there t + t z P(z), z = t^2, P of degree
// 10 fitted to (atan(t) / t - 1) / z (relative error 2e-17).
inline double AtanToOne(double ax) {
    double t = ax, hi = 0, lo = 0;
    if (ax >= 11.0 / 16) {
        t = (ax - 1) / (ax + 1);
        hi = 0.7853981633974483, lo = 3.061616997868383e-17;  // pi/4
    } else if (ax >= 7.0 / 16) {
        t = (2 * ax - 1) / (2 + ax);
        hi = 0.4636476090008061, lo = 2.2698777452961687e-17;  // atan(1/2)
    }
    const double z = t * t;
    // By pairs (Estrin), not Horner: i is on the evaluation's longest chain of dependent steps.
    const double z2 = z * z, z4 = z2 * z2;
    const double c0 =
        (-0.33333333333333326 + 0.1999999999998777 * z) + (-0.1428571428314864 + 0.11111110900560475 * z) * z2;
    const double c1 =
        (-0.09090900195560148 + 0.07692087348767168 * z) + (-0.06663239299107136 + 0.05847724720645106 * z) * z2;
    const double c2 = (-0.05033942776485848 + 0.03782521866106712 * z) - 0.017547235157290005 * z2;
    const double p = (c0 + c1 * z4) + c2 * (z4 * z4);
    return hi + (t + (t * (z * p) + lo));
}

// Of the orbit's angular momentum h (its length hLength) as it stands, not made a unit vector.
inline QLawPlane PlaneAtState(const Vec3& r, double radius, const Vec3& h, double hLength, const Vec3& node) {
    const double hx = h[0], hy = h[1], hz = h[2];
    const double across = std::sqrt(hx * hx + hy * hy);  // |h| sin i
    if (!(across > 0)) {
        const Vec3 side = Cross(h, node);
        return {hz > 0 ? 0 : std::numbers::pi, Dot(node, r) / radius, Dot(side, r) / (hLength * radius)};
    }
    // The node n = z x h / |z x h|; sin u = z / (r sin i), r lying in the plane.
    const double k = 1 / (across * radius);
    // i by atan of the smaller ratio (within 2 ulps of atan2).
    const double i = hz > across    ? AtanToOne(across / hz)
                     : -hz > across ? std::numbers::pi - AtanToOne(across / -hz)
                     : hz >= 0      ? std::numbers::pi / 2 - AtanToOne(hz / across)
                                    : std::numbers::pi / 2 + AtanToOne(-hz / across);
    return {i, (hx * r[1] - hy * r[0]) * k, r[2] * hLength * k};
}

}  // namespace

QLawPlane PlaneOf(const Vec3& r, const Vec3& v, const Vec3& node) {
    const Vec3 h = Cross(r, v);
    return PlaneAtState(r, Norm(r), h, Norm(h), node);
}

SteeringLaw::SteeringLaw(const FlightParams& fp)
    : kind_(fp.physics.steering),
      sinTetta_(Checked(std::sin(fp.Tetta))),
      cosTetta_(Checked(std::cos(fp.Tetta))),
      constant_(fp.ConstAccelMode != BoolFalse),
      acceleration_(fp.Acceleration),
      exhaustVel_(fp.ExhaustVel),
      mass0_(fp.Mass0) {
    const Physics& ph = fp.physics;
    const StartPlane plane(ph);
    for (int k = 0; k < 3; ++k) inertial_[k] = cosTetta_ * plane.p[k] + sinTetta_ * plane.q[k];
    normal_ = plane.n;
    node_ = plane.p;
    qlaw_ = {ph.targetA,     ph.targetE,     ph.HasTargetI() ? ph.targetI * Radian : -1,
             ph.qlawWeightA, ph.qlawWeightE, ph.qlawWeightI};
    if (kind_ == Steering::Edelbaum && ph.HasTarget()) {
        // From the start's circle: its speed on the osculating a (the start's own speed on an open orbit).
        const StateVector start = StartState(fp);
        const double a0 = Osculating(start).semiMajorAxis;
        const double v0 = a0 > 0 ? std::sqrt(EarthMu / a0) : Norm(VelocityOf(start));
        const double targetI = ph.HasTargetI() ? ph.targetI : ph.inclination;
        edelbaum_ = Edelbaum(v0, std::sqrt(EarthMu / ph.targetA), std::fabs(ph.inclination - targetI) * Radian);
        planeSign_ = ph.inclination > targetI ? 1 : ph.inclination < targetI ? -1 : 0;
    }
}

double SteeringLaw::Spent(const StateVector& s) const {
    return constant_ ? acceleration_ * s[ThrustTime] : exhaustVel_ * std::log(mass0_ / s[Mass]);
}

QLawChoice SteeringLaw::QLaw(const StateVector& s, bool effectivity, bool spatial) const {
    if (!spatial) return QLawSteer(s, qlaw_, effectivity);
    const Vec3 r = PositionOf(s), v = VelocityOf(s), h = Cross(r, v);
    return QLawIn3d(r, Norm(r), v, Dot(r, v), h, Norm(h), effectivity);
}

inline QLawChoice SteeringLaw::QLawIn3d(const Vec3& r, double radius, const Vec3& v, double rv, const Vec3& h,
                                        double hLength, bool effectivity) const {
    if (qlaw_.i < 0) return QLawSteer(radius, rv, hLength, v, qlaw_, effectivity, nullptr);
    const QLawPlane plane = PlaneAtState(r, radius, h, hLength, node_);
    return QLawSteer(radius, rv, hLength, v, qlaw_, effectivity, &plane);
}

Steer SteeringLaw::PlanarDirection(const StateVector& s, double radius) const {
    Steer steer;
    switch (kind_) {
    case Steering::Prograde:
    case Steering::Retrograde: {
        const double v = Checked(std::sqrt(s[VelX] * s[VelX] + s[VelY] * s[VelY]));
        const double sign = kind_ == Steering::Prograde ? 1 : -1;
        steer.u = {sign * s[VelX] / v, sign * s[VelY] / v, 0};
        break;
    }
    case Steering::Inertial: steer.u = {cosTetta_, sinTetta_, 0}; break;
    case Steering::QLaw: {
        const QLawChoice q = QLaw(s, false, false);
        const double x = s[PosX], y = s[PosY];
        const double rx = x / radius, ry = y / radius;
        const double turn = x * s[VelY] - y * s[VelX] < 0 ? -1 : 1;  // t^ along the motion
        steer.u = {q.ur * rx - q.ut * turn * ry, q.ur * ry + q.ut * turn * rx, 0};
        steer.throttle = q.throttle;
        break;
    }
    case Steering::RadialAngle: break;  // the dynamics' own arithmetic
    case Steering::Edelbaum: break;     // flown in 3-D only (Physics::Spatial)
    }
    return steer;
}

Steer SteeringLaw::Direction(double /*time*/, const StateVector& s, const Vec3& r, const Vec3& v, double radius) const {
    Steer steer;
    // A law is one case here (its unit u and, if it throttles, its share), one in
    // PlanarDirection if the planar model flies it too, and its word in sim::Steering.
    switch (kind_) {
    case Steering::RadialAngle: {
        const Vec3 rHat = Scaled(r, 1 / radius);
        const Vec3 t = Cross(normal_, rHat);
        const Vec3 tHat = Scaled(t, 1 / Checked(Norm(t)));
        for (int k = 0; k < 3; ++k) steer.u[k] = sinTetta_ * rHat[k] - cosTetta_ * tHat[k];
        break;
    }
    case Steering::Prograde:
    case Steering::Retrograde: {
        const double speed = Checked(Norm(v));
        steer.u = Scaled(v, (kind_ == Steering::Prograde ? 1 : -1) / speed);
        break;
    }
    case Steering::Inertial: steer.u = inertial_; break;
    case Steering::QLaw: {
        const Vec3 h = Cross(r, v);
        const double hLength = Checked(Norm(h)), rv = Dot(r, v);
        const QLawChoice q = QLawIn3d(r, radius, v, rv, h, hLength, false);
        // t^ = h^ x r^ = (r^2 v - (r.v) r) / (|h| r): u in r, v and h, none made a unit vector.
        const double perH = 1 / hLength, perR = 1 / radius;
        const double cr = (q.ur - q.ut * rv * perH) * perR, cv = q.ut * radius * perH, ch = q.uh * perH;
        for (int k = 0; k < 3; ++k) steer.u[k] = cr * r[k] + cv * v[k] + ch * h[k];
        steer.throttle = q.throttle;
        break;
    }
    case Steering::Edelbaum: {
        const Vec3 h = Cross(r, v);
        const Vec3 rHat = Scaled(r, 1 / radius);
        const Vec3 hHat = Scaled(h, 1 / Checked(Norm(h)));
        const Vec3 tHat = Cross(hHat, rHat);
        const double beta = edelbaum_.Yaw(Spent(s));
        // di/dt = r cos u / h f_h: against cos u to lower i, with it to raise it. Raising i
        // from the equator, the start's line of nodes is the node.
        const double tz = tHat[2], sinI = std::hypot(hHat[0], hHat[1]);
        // The sign goes over across a band in sin i cos u, against the flip at every step near
        // i = 0; where the plane is far from the equator the band narrows with 1/sin i, so
        // that it stays as narrow in u as there and the law flies his sign.
        const double width = EdelbaumSignWidth * std::min(1.0, EdelbaumWideBelow / sinI);
        const double side = planeSign_ > 0 || sinI >= EdelbaumSignWidth ? std::clamp(tz / width, -1.0, 1.0)
                                                                        : (PlaneAt(s).cosU >= 0 ? 1 : -1);
        const double out = -planeSign_ * Checked(std::sin(beta)) * side;
        const double along = Checked(std::cos(beta));
        const double unit = std::fabs(side) == 1 ? 1 : 1 / std::hypot(along, out);
        for (int k = 0; k < 3; ++k) steer.u[k] = (along * tHat[k] + out * hHat[k]) * unit;
        break;
    }
    }
    return steer;
}

StateVector InPlane(const StateVector& s) {
    const Vec3 r = PositionOf(s), v = VelocityOf(s);
    const double radius = Norm(r);
    StateVector planar = s;
    planar[PosX] = radius;
    planar[PosY] = 0;
    planar[PosZ] = 0;
    planar[VelX] = Dot(r, v) / radius;
    planar[VelY] = Norm(Cross(r, v)) / radius;
    planar[VelZ] = 0;
    return planar;
}

double SunAngle(const Physics& physics, double time) {
    const double start = physics.sunAngle * (std::numbers::pi / 180);
    return physics.sunTurning ? start + SunRate * time : start;
}

Vec3 SunDirection(const Physics& physics, double time) {
    const double l = SunAngle(physics, time), eps = physics.obliquity * (std::numbers::pi / 180);
    const double sl = std::sin(l);
    return {std::cos(l), sl * std::cos(eps), sl * std::sin(eps)};
}

double ShadowFunction(double x, double y, double sunAngle) {
    const double sx = std::cos(sunAngle), sy = std::sin(sunAngle);
    const double along = x * sx + y * sy;
    const double across = x * sy - y * sx;
    return EarthRadius - (along < 0 ? std::fabs(across) : std::hypot(x, y));
}

double ShadowFunction(const Vec3& r, const Vec3& sun) {
    return EarthRadius - (Dot(r, sun) < 0 ? Norm(Cross(r, sun)) : Norm(r));
}

// An orbit that stays above the Earth's radius R and enters the strip |across| < R behind the
// Earth leaves it by the other edge: the line of the entry edge cuts the conic twice at most,
// and the arc on the Earth's side of it meets the ray across the Sun's line from the centre at
// r >= R, so it reaches across <= -R before it can come round to the Sun's side. A passage
// is thus 2R long across the shadow's axis, and across it the craft moves no faster than its
// speed relative to the shadow: below the speed of a fall to the smallest radius it can
// reach with its energy, v^2 + 2 mu (1/r_min - 1/r), plus the turning shadow's own speed
// omega r_max at the farthest radius (2a; twice the radius now on an open orbit, which
// leaves soon). r_min is half the osculating periapsis (the margin for the thrust's change
// of the orbit within one step, and J2's 1e-3 of the pull), but no less than R, below which
// an orbit through the Earth is not guarded. Half the shortest passage leaves room for the
// thrust's change of the energy between the tests. In 3-D the orbit's plane cuts the
// cylinder in an ellipse no narrower than 2R, but a conic may graze it: a passage shorter
// than this is found there by ShadowRateBound, which says how long g keeps its sign.
double ShadowMaxCheck(const Vec3& rv, const Vec3& vv, bool sunTurning) {
    return EarthRadius / ShadowRateBound(rv, vv, sunTurning);
}

// The shadow function is R less a distance of the position from a point or from the Sun's line,
// each no faster than the position moves (and the line turns): |dg/dt| is below the same
// bound the passage's shortest length is taken over.
double ShadowRateBound(const Vec3& rv, const Vec3& vv, bool sunTurning) {
    const double r = Norm(rv), v2 = Dot(vv, vv);
    const double energy = v2 / 2 - EarthMu / r;
    const Vec3 hv = Cross(rv, vv);
    const double h2 = Dot(hv, hv);
    const double e = std::sqrt(std::max(0.0, 1 + 2 * energy * h2 / (EarthMu * EarthMu)));
    const double rMin = std::max(EarthRadius, std::min(r, h2 / EarthMu / (1 + e)) / 2);
    const double fastest = std::sqrt(v2 + 2 * EarthMu * std::max(0.0, 1 / rMin - 1 / r));
    const double rMax = energy < 0 ? -EarthMu / energy : 2 * r;
    return fastest + (sunTurning ? SunRate * rMax : 0);
}

double TargetOrbitFunction(const Physics& physics, const StateVector& state) {
    const OrbitElements o = Osculating(state);
    double off = std::max(std::fabs(o.semiMajorAxis - physics.targetA) / physics.targetATol,
                          std::fabs(o.eccentricity - physics.targetE) / physics.targetETol);
    if (physics.HasTargetI())
        off = std::max(off, std::fabs(Orientation(state).inclination - physics.targetI) / physics.targetITol);
    // Far off (an open orbit) is only far off: a finite value keeps the search's arithmetic.
    return std::isfinite(off) ? 1 - std::min(off, 1e12) : -1e12;
}

}  // namespace sim
