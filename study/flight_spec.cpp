// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_spec.h"

#include <charconv>
#include <cmath>

#include "number_text.h"

namespace study {

namespace {

std::string Name(const FlightOption& option) { return std::string("--") + option.name; }

int& Slider(FlightSpec& spec, const FlightOption& option) {
    return option.slider ? spec.inputs.*option.slider : spec.discret;
}

}  // namespace

const FlightOption* FindFlightOption(std::string_view name) {
    for (const FlightOption& option : FlightOptions)
        if (name == option.name) return &option;
    return nullptr;
}

std::string SetFlightOption(FlightSpec& spec, const FlightOption& option, std::string_view text,
                            std::string_view shown) {
    switch (option.kind) {
    case OptionKind::Model:
        if (text == "constant") spec.constant = true;
        else if (text == "variable") spec.constant = false;
        else return "--model is constant or variable";
        return {};
    case OptionKind::Slider: {
        unsigned position = 0;
        const char* end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, position);
        if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || position > 10)
            return Name(option) + " takes a whole number from 0 to 10";
        Slider(spec, option) = static_cast<int>(position);
        return {};
    }
    case OptionKind::Number: {
        // The window's numeric test; a used input is not negative.
        const auto number = sim::TextToNumber(text, '.');
        if (!number) return Name(option) + " takes a non-negative number, not " + std::string(shown);
        return SetFlightOption(spec, option, *number, shown);
    }
    }
    return {};
}

std::string SetFlightOption(FlightSpec& spec, const FlightOption& option, double value, std::string_view shown) {
    switch (option.kind) {
    case OptionKind::Model: return "--model is constant or variable";
    case OptionKind::Slider:
        if (!(value >= 0 && value <= 10 && value == std::floor(value)))
            return Name(option) + " takes a whole number from 0 to 10";
        Slider(spec, option) = static_cast<int>(value);
        return {};
    case OptionKind::Number:
        if (!(value >= 0) || !std::isfinite(value))
            return Name(option) + " takes a non-negative number, not " + std::string(shown);
        spec.inputs.*option.number = value;
        return {};
    }
    return {};
}

bool MakeParams(const FlightSpec& spec, sim::FlightParams& fp) {
    fp = {};
    fp.ConstAccelMode = spec.constant ? sim::BoolTrue : sim::BoolFalse;
    return sim::Read(fp, spec.inputs);
}

}  // namespace study
