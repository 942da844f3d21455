// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_setup.h"

#include <charconv>
#include <cmath>

#include "number_text.h"

namespace study {

namespace {

std::string Name(const FlightOption& option) { return std::string("--") + option.name; }

int& Slider(FlightSetup& setup, const FlightOption& option) {
    return option.slider ? setup.inputs.*option.slider : setup.discret;
}

}  // namespace

const FlightOption* FindFlightOption(std::string_view name) {
    for (const FlightOption& option : FlightOptions)
        if (name == option.name) return &option;
    return nullptr;
}

std::string SetFlightOption(FlightSetup& setup, const FlightOption& option, std::string_view text,
                            std::string_view shown) {
    switch (option.kind) {
    case OptionKind::Model:
        if (text == "constant") setup.constant = true;
        else if (text == "variable") setup.constant = false;
        else return "--model is constant or variable";
        return {};
    case OptionKind::Slider: {
        unsigned position = 0;
        const char* end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, position);
        if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || position > 10)
            return Name(option) + " takes a whole number from 0 to 10";
        Slider(setup, option) = static_cast<int>(position);
        return {};
    }
    case OptionKind::Number: {
        // The window's numeric test; a used input is not negative.
        const auto number = sim::TextToNumber(text, '.');
        if (!number) return Name(option) + " takes a non-negative number, not " + std::string(shown);
        return SetFlightOption(setup, option, *number, shown);
    }
    }
    return {};
}

std::string SetFlightOption(FlightSetup& setup, const FlightOption& option, double value, std::string_view shown) {
    switch (option.kind) {
    case OptionKind::Model: return "--model is constant or variable";
    case OptionKind::Slider:
        if (!(value >= 0 && value <= 10 && value == std::floor(value)))
            return Name(option) + " takes a whole number from 0 to 10";
        Slider(setup, option) = static_cast<int>(value);
        return {};
    case OptionKind::Number:
        if (!(value >= 0) || !std::isfinite(value))
            return Name(option) + " takes a non-negative number, not " + std::string(shown);
        setup.inputs.*option.number = value;
        return {};
    }
    return {};
}

bool MakeParams(const FlightSetup& setup, sim::FlightParams& fp) {
    fp = {};
    fp.ConstAccelMode = setup.constant ? sim::BoolTrue : sim::BoolFalse;
    return sim::Read(fp, setup.inputs);
}

}  // namespace study
