#include <cmath>

#include "flight_params.h"
#include "number_text.h"

namespace sim {

bool Read(FlightParams& fp, const InputTexts& texts, int accuracyPosition, char separator) {
    bool converted = true;
    auto number = [&](int index) {
        const auto value = TextToNumber(texts[static_cast<std::size_t>(index)], separator);
        if (!value) converted = false;
        return value.value_or(0);
    };

    fp.PosY0 = 0;
    if (fp.ConstAccelMode == BoolTrue) {
        fp.RadiusBgn = number(16);
        fp.VelY0 = number(15);
        fp.VelX0 = 0;
        fp.RadiusEnd = number(13);
        fp.Tetta = (number(17) / 180) * Pi;
        fp.Acceleration = number(14);
        fp.Thrust = fp.Acceleration * ConstModelMass;
        fp.MassFlow = 0;
        fp.Mass0 = ConstModelMass;
    } else {
        fp.RadiusBgn = number(11);
        fp.VelY0 = number(10);
        fp.VelX0 = 0;
        fp.RadiusEnd = number(12);
        fp.Tetta = (number(6) / 180) * Pi;
        fp.MassFlow = number(9);
        fp.ExhaustVel = number(8);
        fp.Mass0 = number(7);
        fp.Thrust = fp.ExhaustVel * fp.MassFlow;
    }
    fp.Accuracy = static_cast<double>(accuracyPosition);
    return converted && std::isfinite(fp.Thrust) && std::isfinite(fp.Tetta);
}

}  // namespace sim
