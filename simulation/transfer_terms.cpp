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

SteeringLaw::SteeringLaw(const FlightParams& fp)
    : kind_(fp.physics.steering),
      sinTetta_(Checked(std::sin(fp.Tetta))),
      cosTetta_(Checked(std::cos(fp.Tetta))),
      targetA_(fp.physics.targetA),
      targetE_(fp.physics.targetE) {
    const StartPlane plane(fp.physics);
    for (int k = 0; k < 3; ++k) inertial_[k] = cosTetta_ * plane.p[k] + sinTetta_ * plane.q[k];
    normal_ = plane.n;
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
        const QLawChoice q = QLawSteer(s, targetA_, targetE_, false);
        const double x = s[PosX], y = s[PosY];
        const double rx = x / radius, ry = y / radius;
        const double turn = x * s[VelY] - y * s[VelX] < 0 ? -1 : 1;  // t^ along the motion
        steer.u = {q.ur * rx - q.ut * turn * ry, q.ur * ry + q.ut * turn * rx, 0};
        steer.throttle = q.throttle;
        break;
    }
    case Steering::RadialAngle: break;  // the dynamics' own arithmetic
    }
    return steer;
}

Steer SteeringLaw::Direction(double /*time*/, const StateVector& s, const Vec3& r, const Vec3& v, double radius) const {
    Steer steer;
    const Vec3 rHat = Scaled(r, 1 / radius);
    // A law is one case here (its unit u and, if it throttles, its share), one in
    // PlanarDirection if the planar model flies it too, and its word in sim::Steering.
    switch (kind_) {
    case Steering::RadialAngle: {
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
        const QLawChoice q = QLawSteer(InPlane(s), targetA_, targetE_, false);
        const Vec3 h = Cross(r, v);
        const Vec3 tHat = Cross(Scaled(h, 1 / Checked(Norm(h))), rHat);
        for (int k = 0; k < 3; ++k) steer.u[k] = q.ur * rHat[k] + q.ut * tHat[k];
        steer.throttle = q.throttle;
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
// than this may be missed there, a short one.
double ShadowMaxCheck(const Vec3& rv, const Vec3& vv, bool sunTurning) {
    const double r = Norm(rv), v2 = Dot(vv, vv);
    const double energy = v2 / 2 - EarthMu / r;
    const Vec3 hv = Cross(rv, vv);
    const double h2 = Dot(hv, hv);
    const double e = std::sqrt(std::max(0.0, 1 + 2 * energy * h2 / (EarthMu * EarthMu)));
    const double rMin = std::max(EarthRadius, std::min(r, h2 / EarthMu / (1 + e)) / 2);
    const double fastest = std::sqrt(v2 + 2 * EarthMu * std::max(0.0, 1 / rMin - 1 / r));
    const double rMax = energy < 0 ? -EarthMu / energy : 2 * r;
    return EarthRadius / (fastest + (sunTurning ? SunRate * rMax : 0));
}

double TargetOrbitFunction(const Physics& physics, const StateVector& state) {
    const OrbitElements o = Osculating(state);
    const double off = std::max(std::fabs(o.semiMajorAxis - physics.targetA) / physics.targetATol,
                                std::fabs(o.eccentricity - physics.targetE) / physics.targetETol);
    // Far off (an open orbit) is only far off: a finite value keeps the search's arithmetic.
    return std::isfinite(off) ? 1 - std::min(off, 1e12) : -1e12;
}

}  // namespace sim
