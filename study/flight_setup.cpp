// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_setup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "number_text.h"
#include "transfer_dynamics.h"

namespace study {

namespace {

std::string Name(const FlightOption& option) { return std::string("--") + option.name; }

// A choice's words, in the order of their indices.
std::vector<std::string_view> Words(const FlightOption& option) {
    std::vector<std::string_view> words;
    for (std::string_view rest = option.value;;) {
        const std::size_t bar = rest.find('|');
        words.push_back(rest.substr(0, bar));
        if (bar == std::string_view::npos) return words;
        rest.remove_prefix(bar + 1);
    }
}

// "--model is constant or variable"
std::string ChoiceText(const FlightOption& option) {
    const std::vector<std::string_view> words = Words(option);
    std::string text = Name(option) + " is ";
    for (std::size_t k = 0; k < words.size(); ++k)
        text += std::string(k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + std::string(words[k]);
    return text;
}

std::string SliderText(const FlightOption& option) { return Name(option) + " takes a whole number from 0 to 10"; }

std::string NumberText(const FlightOption& option, std::string_view shown) {
    return Name(option) + " takes a non-negative number, not " + std::string(shown);
}

// A text that is a number but beyond the float64 range, as from_chars tells it.
bool OutOfRange(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc::result_out_of_range && parsed.ptr == text.data() + text.size();
}

bool SameName(std::string_view column, const FlightOption& option) {
    const std::string_view name = option.name;
    if (column.size() != name.size()) return false;
    for (std::size_t k = 0; k < name.size(); ++k)
        if (column[k] != (name[k] == '-' ? '_' : name[k])) return false;
    return true;
}

}  // namespace

const FlightOption* FindFlightOption(std::string_view name) {
    for (const FlightOption& option : FlightOptions)
        if (name == option.name) return &option;
    return nullptr;
}

const FlightOption* FindFlightOptionOrColumn(std::string_view name) {
    for (const FlightOption& option : FlightOptions)
        if (name == option.name || SameName(name, option)) return &option;
    return nullptr;
}

std::string SetFlightOption(FlightSetup& setup, const FlightOption& option, std::string_view text,
                            std::string_view shown) {
    switch (option.kind) {
    case OptionKind::Choice: {
        const std::vector<std::string_view> words = Words(option);
        for (std::size_t k = 0; k < words.size(); ++k)
            if (text == words[k]) {
                option.set(setup, static_cast<double>(k));
                return {};
            }
        return ChoiceText(option);
    }
    case OptionKind::Switch:
        // Given on the command line, a switch is on; a sweep or a case writes 0 or 1.
        if (text.empty() || text == "1")
            option.set(setup, 1);
        else if (text == "0")
            option.set(setup, 0);
        else
            return Name(option) + " takes no value, not " + std::string(shown);
        return {};
    case OptionKind::Slider: {
        unsigned position = 0;
        const char* end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, position);
        if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || position > 10) return SliderText(option);
        option.set(setup, position);
        return {};
    }
    case OptionKind::Number: {
        // The window's numeric test; a used input is not negative.
        const auto number = sim::TextToNumber(text, '.');
        if (!number && OutOfRange(text))
            return Name(option) + ": " + std::string(shown) + " is out of the float64 range";
        if (!number) return NumberText(option, shown);
        return SetFlightOption(setup, option, *number, shown);
    }
    }
    return {};
}

std::string SetFlightOption(FlightSetup& setup, const FlightOption& option, double value, std::string_view shown) {
    switch (option.kind) {
    case OptionKind::Choice: return ChoiceText(option);
    case OptionKind::Switch:
        if (value != 0 && value != 1) return Name(option) + " is 0 (off) or 1 (on), not " + std::string(shown);
        option.set(setup, value);
        return {};
    case OptionKind::Slider:
        if (!(value >= 0 && value <= 10 && value == std::floor(value))) return SliderText(option);
        option.set(setup, value);
        return {};
    case OptionKind::Number:
        if (option.accepts) {
            if (!std::isfinite(value) || !option.accepts(value))
                return Name(option) + " takes " + option.range + ", not " + std::string(shown);
        } else if (!(value >= 0) || !std::isfinite(value)) {
            return NumberText(option, shown);
        }
        option.set(setup, value);
        return {};
    }
    return {};
}

std::string ChoiceWord(const FlightOption& option, std::size_t index) { return std::string(Words(option)[index]); }

std::string DefaultText(const FlightOption& option) {
    if (option.defaultText) return option.defaultText;
    const double value = option.get(FlightSetup{});
    switch (option.kind) {
    case OptionKind::Choice: return "default " + std::string(Words(option)[static_cast<std::size_t>(value)]);
    case OptionKind::Switch: return value != 0 ? "on by default" : "off by default";
    case OptionKind::Slider: return std::to_string(static_cast<int>(value));
    case OptionKind::Number: return sim::NumberToText(value, '.');
    }
    return {};
}

std::string NotUsedText(const FlightOption& option, bool constant) {
    if (option.UsedIn(constant)) return {};
    return std::string(option.name) + " is not an option of the " + (constant ? "constant" : "variable") + " model";
}

bool IsSet(const FlightSetup& setup, const FlightOption& option) {
    const auto first = &option - FlightOptions, physics = FindFlightOption("steering") - FlightOptions;
    return first < physics || option.get(setup) != option.get(FlightSetup{});
}

std::string PhysicsError(const FlightSetup& setup, const std::vector<const FlightOption*>& varying) {
    auto set = [&](const char* name) {
        const FlightOption* option = FindFlightOption(name);
        for (const FlightOption* v : varying)
            if (v == option) return true;
        return IsSet(setup, *option);
    };
    if (!set("target-a"))
        for (const char* name : {"target-e", "target-i", "target-a-tol", "target-e-tol", "target-i-tol"})
            if (set(name)) return std::string("--") + name + " goes with --target-a";
    if (set("target-i-tol") && !set("target-i")) return "--target-i-tol goes with --target-i";
    if (setup.physics.steering == sim::Steering::QLaw && !set("target-a"))
        return "--steering qlaw steers toward --target-a and --target-e: give --target-a";
    for (const char* name : {"qlaw-effectivity", "qlaw-weight-a", "qlaw-weight-e", "qlaw-weight-i"})
        if (set(name) && setup.physics.steering != sim::Steering::QLaw)
            return std::string("--") + name + " goes with --steering qlaw";
    const sim::Physics& ph = setup.physics;
    const bool weighed = set("qlaw-weight-a") || set("qlaw-weight-e") || set("qlaw-weight-i");
    if (ph.steering == sim::Steering::QLaw && weighed && ph.qlawWeightA == 0 && ph.qlawWeightE == 0 &&
        (ph.qlawWeightI == 0 || !set("target-i")))
        return "--qlaw-weights: the Q-law needs a weight above 0 for a, e or (with --target-i) i";
    if (setup.physics.steering == sim::Steering::Edelbaum) {
        if (!set("target-a")) return "--steering edelbaum steers toward the circle of --target-a: give --target-a";
        // Its target is a circle, and it ends on its own velocity change, not within tolerances.
        for (const char* name : {"target-e", "target-a-tol", "target-e-tol", "target-i-tol"})
            if (set(name)) return std::string("--") + name + " does not go with --steering edelbaum";
    }
    if (!set("shadow"))
        for (const char* name : {"sun-angle", "sun-turning", "obliquity"})
            if (set(name)) return std::string("--") + name + " goes with --shadow";
    return {};
}

double Dop853Rtol(const Integration& integration, int accuracy) {
    return integration.rtol > 0 ? integration.rtol : std::pow(10.0, -(std::max(accuracy, 4) + 2));
}

std::string IntegrationError(const FlightSetup& setup, const std::vector<const FlightOption*>& varying) {
    if (setup.integration.integrator == Integrator::Dop853) return {};
    bool tolerance = setup.integration.rtol != 0 || setup.integration.atol != 0;
    for (const FlightOption* option : varying)
        tolerance = tolerance || option == FindFlightOption("rtol") || option == FindFlightOption("atol");
    return tolerance ? "--rtol and --atol go with --integrator dop853" : "";
}

bool MakeParams(const FlightSetup& setup, sim::FlightParams& fp) {
    fp = {};
    fp.ConstAccelMode = setup.constant ? sim::BoolTrue : sim::BoolFalse;
    const bool read = sim::Read(fp, setup.inputs);
    fp.physics = setup.physics;
    if (setup.physics.circularStart) fp.VelY0 = sim::CircularSpeed(fp.RadiusBgn, setup.physics.j2);
    return read;
}

}  // namespace study
