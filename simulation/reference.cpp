// SPDX-License-Identifier: GPL-3.0-or-later
#include "reference.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orbit.h"
#include "transfer_terms.h"

namespace sim {

namespace {

// Read turns 180 degrees into exactly Pi and 180 (2k + 1) degrees into the nearest
// float64 of (2k + 1) Pi, whose quotient by Pi may be off by a rounding or two.
bool AlongTheMotion(double tetta) {
    const double halfTurns = tetta / Pi;
    const double odd = std::nearbyint(halfTurns);
    return std::fmod(odd, 2) != 0 &&
           std::fabs(halfTurns - odd) <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(odd);
}

}  // namespace

std::optional<double> EdelbaumSeconds(const FlightParams& fp) {
    const bool law = fp.physics.steering == Steering::Edelbaum;
    const double targetRadius = law ? fp.physics.targetA : fp.RadiusEnd;
    if (!(fp.RadiusBgn > 0) || !(targetRadius > 0)) return std::nullopt;
    const double circular = std::sqrt(EarthMu / fp.RadiusBgn);
    double dv = 0;
    if (law) {
        const Physics& ph = fp.physics;
        const double di = ph.HasTargetI() ? std::fabs(ph.inclination - ph.targetI) * (Pi / 180) : 0;
        dv = Edelbaum(circular, std::sqrt(EarthMu / targetRadius), di).dv;
        if (!(dv > 0)) return std::nullopt;
    } else {
        if (!AlongTheMotion(fp.Tetta) || !(fp.RadiusEnd > fp.RadiusBgn)) return std::nullopt;
        // Counterclockwise, as the thrust at Tetta 180 pushes.
        if (!(fp.RadiusBgn * fp.VelY0 - fp.PosY0 * fp.VelX0 > 0)) return std::nullopt;
        dv = circular - std::sqrt(EarthMu / fp.RadiusEnd);
    }
    if (!(Osculating(StartState(fp)).eccentricity * circular <= MaxStartOffCircle * dv)) return std::nullopt;

    double seconds = 0, largestAcceleration = 0;
    if (fp.ConstAccelMode == BoolTrue) {
        if (!(fp.Acceleration > 0)) return std::nullopt;
        seconds = dv / fp.Acceleration;
        largestAcceleration = fp.Acceleration;
    } else {
        if (!(fp.MassFlow > 0) || !(fp.ExhaustVel > 0) || !(fp.Mass0 > 0)) return std::nullopt;
        const double mass1 = fp.Mass0 * std::exp(-dv / fp.ExhaustVel);
        // As the flight's own end test reads its fuel bound.
        if (fp.Mass0 * 0.1 > mass1) return std::nullopt;
        seconds = (fp.Mass0 - mass1) / fp.MassFlow;
        largestAcceleration = fp.Thrust / mass1;
    }
    if (!std::isfinite(seconds) || !(seconds <= FlightTimeLimit)) return std::nullopt;

    const double outer = std::max(targetRadius, fp.RadiusBgn);
    const double gravityAtTarget = EarthMu / (outer * outer);
    if (!(largestAcceleration <= MaxThrustToGravity * gravityAtTarget)) return std::nullopt;
    const double startPeriod = TwoPi * fp.RadiusBgn / circular;
    if (!(seconds >= MinRevolutions * startPeriod)) return std::nullopt;
    return seconds;
}

}  // namespace sim
