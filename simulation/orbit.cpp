// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbit.h"

#include <cmath>
#include <numbers>

#include "transfer_terms.h"

namespace sim {

namespace {

double Degrees0To360(double radians) {
    const double d = radians * (180 / std::numbers::pi);
    if (d >= 0) return d;
    // A hair below zero turns to 360 itself when rounded: that is 0.
    return d + 360 < 360 ? d + 360 : 0;
}

// The eccentricity vector: ((v^2 - mu/r) r - (r.v) v) / mu.
Vec3 EccentricityVector(const Vec3& r, const Vec3& v) {
    const double radius = Norm(r), v2 = Dot(v, v), rv = Dot(r, v);
    Vec3 e{};
    for (int k = 0; k < 3; ++k) e[k] = ((v2 - EarthMu / radius) * r[k] - rv * v[k]) / EarthMu;
    return e;
}

}  // namespace

OrbitElements Osculating(const StateVector& s) {
    if (s[PosZ] != 0 || s[VelZ] != 0) {
        const Vec3 r = PositionOf(s), v = VelocityOf(s);
        const double energy = Dot(v, v) / 2 - EarthMu / Norm(r);
        OrbitElements o;
        o.eccentricity = Norm(EccentricityVector(r, v));
        o.semiMajorAxis = energy == 0 ? INFINITY : -EarthMu / (2 * energy);
        return o;
    }
    const double x = s[PosX], y = s[PosY], vx = s[VelX], vy = s[VelY];
    const double r = std::hypot(x, y);
    const double v2 = vx * vx + vy * vy;
    // Specific energy and angular momentum; the eccentricity vector's length through
    // e² = 1 + 2εh²/μ² loses digits near a circle, so take the vector itself.
    const double energy = v2 / 2 - EarthMu / r;
    const double rv = x * vx + y * vy;
    const double ex = ((v2 - EarthMu / r) * x - rv * vx) / EarthMu;
    const double ey = ((v2 - EarthMu / r) * y - rv * vy) / EarthMu;
    OrbitElements o;
    o.eccentricity = std::hypot(ex, ey);
    o.semiMajorAxis = energy == 0 ? INFINITY : -EarthMu / (2 * energy);
    return o;
}

OrbitAngles Orientation(const StateVector& s) {
    const Vec3 r = PositionOf(s), v = VelocityOf(s), h = Cross(r, v), e = EccentricityVector(r, v);
    OrbitAngles o;
    o.inclination = std::atan2(std::hypot(h[0], h[1]), h[2]) * (180 / std::numbers::pi);
    const Vec3 node{-h[1], h[0], 0};  // z x h
    const double nodeLength = Norm(node);
    if (nodeLength == 0) {
        o.argp = Degrees0To360(std::atan2(h[2] < 0 ? -e[1] : e[1], e[0]));
        return o;
    }
    o.raan = Degrees0To360(std::atan2(node[1], node[0]));
    // From the node toward the motion: the angle about h from the node to e.
    const Vec3 nHat = Scaled(node, 1 / nodeLength), hHat = Scaled(h, 1 / Norm(h));
    o.argp = Degrees0To360(std::atan2(Dot(Cross(nHat, e), hHat), Dot(nHat, e)));
    return o;
}

double DeltaV(const FlightParams& fp, double time, double mass) {
    if (fp.ConstAccelMode != BoolFalse) return fp.Acceleration * time;
    return fp.ExhaustVel * std::log(fp.Mass0 / mass);
}

double PropellantUsed(const FlightParams& fp, double mass) {
    return fp.ConstAccelMode != BoolFalse ? 0 : fp.Mass0 - mass;
}

}  // namespace sim
