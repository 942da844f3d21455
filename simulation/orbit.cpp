// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbit.h"

#include <cmath>

namespace sim {

OrbitElements Osculating(const StateVector& s) {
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

double DeltaV(const FlightParams& fp, double time, double mass) {
    if (fp.ConstAccelMode != BoolFalse) return fp.Acceleration * time;
    return fp.ExhaustVel * std::log(fp.Mass0 / mass);
}

double PropellantUsed(const FlightParams& fp, double mass) {
    return fp.ConstAccelMode != BoolFalse ? 0 : fp.Mass0 - mass;
}

}  // namespace sim
