// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>

#include "flight_params.h"
#include "number_text.h"

namespace sim {

bool Read(FlightParams& fp, const InputTexts& texts, int accuracyPosition, char separator) {
    bool converted = true;
    auto number = [&](InputBox box) {
        const auto value = TextToNumber(texts[box], separator);
        if (!value) converted = false;
        return value.value_or(0);
    };

    fp.PosY0 = 0;
    if (fp.ConstAccelMode == BoolTrue) {
        fp.RadiusBgn = number(RadiusBgnConst);
        fp.VelY0 = number(VelConst);
        fp.VelX0 = 0;
        fp.RadiusEnd = number(RadiusEndConst);
        fp.Tetta = (number(TettaConst) / 180) * Pi;
        fp.Acceleration = number(AccelerationConst);
        fp.Thrust = fp.Acceleration * ConstModelMass;
        fp.MassFlow = 0;
        fp.Mass0 = ConstModelMass;
    } else {
        fp.RadiusBgn = number(RadiusBgnVar);
        fp.VelY0 = number(VelVar);
        fp.VelX0 = 0;
        fp.RadiusEnd = number(RadiusEndVar);
        fp.Tetta = (number(TettaVar) / 180) * Pi;
        fp.MassFlow = number(MassFlowVar);
        fp.ExhaustVel = number(ExhaustVelVar);
        fp.Mass0 = number(Mass0Var);
        fp.Thrust = fp.ExhaustVel * fp.MassFlow;
    }
    fp.Accuracy = static_cast<double>(accuracyPosition);
    return converted && std::isfinite(fp.Thrust) && std::isfinite(fp.Tetta);
}

}  // namespace sim
