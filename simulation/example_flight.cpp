#include "example_flight.h"

#include "number_text.h"

namespace sim {

InputTexts ExampleInputTexts(char separator) {
    InputTexts t;
    auto set = [&](int index, double value) { t[static_cast<std::size_t>(index)] = NumberToText(value, separator); };
    set(16, example::RadiusBgn);
    set(15, example::V);
    set(14, example::Acceleration);
    set(13, example::RadiusEnd);
    set(17, example::Tetta);
    set(11, example::RadiusBgn);
    set(10, example::V);
    set(9, example::MassFlow);
    set(8, example::ExhaustVel);
    set(7, example::Mass0);
    set(6, example::Tetta);
    set(12, example::RadiusEnd);
    return t;
}

}  // namespace sim
