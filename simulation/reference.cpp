// SPDX-License-Identifier: GPL-3.0-or-later
#include "reference.h"

#include <cmath>

namespace sim {

std::optional<double> EdelbaumSeconds(const FlightParams& fp) {
    // Read turns 180 degrees into exactly Pi.
    if (fp.Tetta != Pi) return std::nullopt;
    if (!(fp.RadiusBgn > 0) || !(fp.RadiusEnd > fp.RadiusBgn)) return std::nullopt;
    const double circular = std::sqrt(EarthMu / fp.RadiusBgn);
    if (!(std::fabs(fp.VelY0 - circular) <= 0.01 * circular)) return std::nullopt;

    const double dv = circular - std::sqrt(EarthMu / fp.RadiusEnd);
    double seconds = 0, largestAcceleration = 0;
    if (fp.ConstAccelMode == BoolTrue) {
        if (!(fp.Acceleration > 0)) return std::nullopt;
        seconds = dv / fp.Acceleration;
        largestAcceleration = fp.Acceleration;
    } else {
        if (!(fp.MassFlow > 0) || !(fp.ExhaustVel > 0) || !(fp.Mass0 > 0)) return std::nullopt;
        const double mass1 = fp.Mass0 * std::exp(-dv / fp.ExhaustVel);
        seconds = (fp.Mass0 - mass1) / fp.MassFlow;
        largestAcceleration = fp.Thrust / mass1;
    }
    if (!std::isfinite(seconds)) return std::nullopt;

    const double gravityAtTarget = EarthMu / (fp.RadiusEnd * fp.RadiusEnd);
    if (!(largestAcceleration <= MaxThrustToGravity * gravityAtTarget)) return std::nullopt;
    const double startPeriod = TwoPi * fp.RadiusBgn / circular;
    if (!(seconds >= MinRevolutions * startPeriod)) return std::nullopt;
    return seconds;
}

}  // namespace sim
