// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>

#include "flight_params.h"

namespace sim {

bool Read(FlightParams& fp, const FlightInputs& in) {
    fp.PosY0 = 0;
    fp.RadiusBgn = in.RadiusBgn;
    fp.VelY0 = in.V;
    fp.VelX0 = 0;
    fp.RadiusEnd = in.RadiusEnd;
    fp.Tetta = (in.Tetta / 180) * Pi;
    if (fp.ConstAccelMode == BoolTrue) {
        fp.Acceleration = in.Acceleration;
        fp.Thrust = fp.Acceleration * ConstModelMass;
        fp.MassFlow = 0;
        fp.Mass0 = ConstModelMass;
    } else {
        fp.MassFlow = in.MassFlow;
        fp.ExhaustVel = in.ExhaustVel;
        fp.Mass0 = in.Mass0;
        fp.Thrust = fp.ExhaustVel * fp.MassFlow;
    }
    fp.Accuracy = static_cast<double>(in.Accuracy);
    return std::isfinite(fp.Thrust) && std::isfinite(fp.Tetta);
}

}  // namespace sim
