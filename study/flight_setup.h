// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "example_flight.h"
#include "flight_params.h"

namespace study {

// One flight as the command line, sweeps and the Python module set it up: the model,
// the inputs as numbers and the output slider. Defaults: the example flight.
struct FlightSetup {
    bool constant = true;
    sim::FlightInputs inputs = sim::example::Inputs;
    int discret = sim::example::DiscretSlider;
};

// The flight options by their command-line name without "--", in the order --help lists them.
enum class OptionKind { Model, Number, Slider };
enum class UsedBy { Both, Constant, Variable };
struct FlightOption {
    const char* name;
    OptionKind kind;
    UsedBy usedBy;
    double sim::FlightInputs::*number;  // Number only
    int sim::FlightInputs::*slider;     // accuracy; nullptr with Slider means the output slider

    bool UsedIn(bool constant) const { return usedBy == UsedBy::Both || (usedBy == UsedBy::Constant) == constant; }
};

inline constexpr FlightOption FlightOptions[] = {
    {"model", OptionKind::Model, UsedBy::Both, nullptr, nullptr},
    {"radius-bgn", OptionKind::Number, UsedBy::Both, &sim::FlightInputs::RadiusBgn, nullptr},
    {"v", OptionKind::Number, UsedBy::Both, &sim::FlightInputs::V, nullptr},
    {"acceleration", OptionKind::Number, UsedBy::Constant, &sim::FlightInputs::Acceleration, nullptr},
    {"dmdt", OptionKind::Number, UsedBy::Variable, &sim::FlightInputs::MassFlow, nullptr},
    {"ve", OptionKind::Number, UsedBy::Variable, &sim::FlightInputs::ExhaustVel, nullptr},
    {"m0", OptionKind::Number, UsedBy::Variable, &sim::FlightInputs::Mass0, nullptr},
    {"tetta", OptionKind::Number, UsedBy::Both, &sim::FlightInputs::Tetta, nullptr},
    {"radius-end", OptionKind::Number, UsedBy::Both, &sim::FlightInputs::RadiusEnd, nullptr},
    {"accuracy", OptionKind::Slider, UsedBy::Both, nullptr, &sim::FlightInputs::Accuracy},
    {"discret", OptionKind::Slider, UsedBy::Both, nullptr, nullptr},
};

const FlightOption* FindFlightOption(std::string_view name);

// Sets an option from its text, read as the window reads its boxes ('.' as separator).
// `shown` is how the value appears in a message. Returns the reason when the value is
// not accepted (the setup unchanged), empty when it is.
std::string SetFlightOption(FlightSetup& setup, const FlightOption& option, std::string_view text,
                            std::string_view shown);
// Sets a number or slider option from a number, which flies as the float64 it is.
std::string SetFlightOption(FlightSetup& setup, const FlightOption& option, double value, std::string_view shown);

// The flight's numbers; false when its thrust or angle leaves the float64 range.
bool MakeParams(const FlightSetup& setup, sim::FlightParams& fp);

}  // namespace study
