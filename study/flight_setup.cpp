// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_setup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "flight_csv.h"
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

// A number's own range where it has one: --sun-angle takes negative angles too.
std::string NumberText(const FlightOption& option, std::string_view shown) {
    return Name(option) + " takes " + (option.range ? option.range : "a non-negative number") + ", not " +
           std::string(shown);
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

std::string DutyText(const FlightSetup& setup) {
    const sim::Physics& ph = setup.physics;
    return ph.HasDuty() ? sim::ShortestText(ph.dutyOn) + "/" + sim::ShortestText(ph.dutyPeriod) : "none";
}

std::string ReadDuty(FlightSetup& setup, std::string_view text) {
    const std::size_t slash = text.find('/');
    const auto on = sim::TextToNumber(text.substr(0, slash), '.');
    const auto period = slash == std::string_view::npos ? std::nullopt : sim::TextToNumber(text.substr(slash + 1), '.');
    if (!on || !period || !std::isfinite(*on) || !std::isfinite(*period) || !(*on > 0 && *on <= *period))
        return "--duty takes ON/PERIOD, seconds of thrust in each period from above 0 up to the period, not '" +
               std::string(text) + "'";
    setup.physics.dutyOn = *on;
    setup.physics.dutyPeriod = *period;
    return {};
}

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
    case OptionKind::Pair: return option.read(setup, text);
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
    case OptionKind::Pair: return Name(option) + " takes " + option.value + ", not " + std::string(shown);
    case OptionKind::Switch:
        if (value != 0 && value != 1) return Name(option) + " is 0 (off) or 1 (on), not " + std::string(shown);
        option.set(setup, value);
        return {};
    case OptionKind::Slider:
        if (!(value >= 0 && value <= 10 && value == std::floor(value))) return SliderText(option);
        option.set(setup, value);
        return {};
    case OptionKind::Number:
        if (option.accepts ? !std::isfinite(value) || !option.accepts(value) : !(value >= 0) || !std::isfinite(value))
            return NumberText(option, shown);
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
    case OptionKind::Pair: return option.text(FlightSetup{});
    case OptionKind::Switch: return value != 0 ? "on by default" : "off by default";
    case OptionKind::Slider: return std::to_string(static_cast<int>(value));
    case OptionKind::Number: return sim::NumberToText(value, '.');
    }
    return {};
}

std::string ModelWord(const FlightSetup& setup) {
    return ChoiceWord(*FindFlightOption("model"), static_cast<std::size_t>(ModelOf(setup)));
}

std::string NotUsedText(const FlightOption& option, const FlightSetup& setup) {
    if (option.UsedIn(ModelOf(setup))) return {};
    return std::string(option.name) + " is not an option of the " + ModelWord(setup) + " model";
}

std::string UnusedText(const FlightOption& option, const FlightSetup& setup) {
    if (std::string model = NotUsedText(option, setup); !model.empty()) return "--" + model;
    return option.unused ? option.unused(setup) : "";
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
    if (setup.physics.steering == sim::Steering::QLaw && !set("target-a"))
        return "--steering qlaw steers toward --target-a and --target-e: give --target-a";
    if (setup.physics.steering == sim::Steering::Edelbaum && !set("target-a"))
        return "--steering edelbaum steers toward the circle of --target-a: give --target-a";
    const sim::Physics& ph = setup.physics;
    const bool weighed = set("qlaw-weight-a") || set("qlaw-weight-e") || set("qlaw-weight-i");
    if (ph.steering == sim::Steering::QLaw && weighed && ph.qlawWeightA == 0 && ph.qlawWeightE == 0 &&
        (ph.qlawWeightI == 0 || !set("target-i")))
        return "--qlaw-weights: the Q-law needs a weight above 0 for a, e or (with --target-i) i";
    return {};
}

double Dop853Rtol(const Integration& integration, int accuracy) {
    return integration.rtol > 0 ? integration.rtol : std::pow(10.0, -(std::max(accuracy, 4) + 2));
}

std::string IntegrationError(const FlightSetup& setup, const std::vector<const FlightOption*>& varying) {
    // The integrator is no sweep's: the setup's decides for every flight.
    for (const char* name : {"rtol", "atol"}) {
        const FlightOption* option = FindFlightOption(name);
        if (IsSet(setup, *option) || std::find(varying.begin(), varying.end(), option) != varying.end())
            if (std::string unused = UnusedText(*option, setup); !unused.empty()) return unused;
    }
    return {};
}

std::string TargetError(const FlightSetup& setup, double surfaceRadius) {
    const sim::Physics& ph = setup.physics;
    if (!ph.HasTarget()) return {};
    auto text = [](double value) { return sim::NumberToText(value, '.'); };
    const double periapsis = ph.targetA * (1 - ph.targetE);
    const double surface = surfaceRadius > 0 ? surfaceRadius : sim::EarthRadius;
    if (periapsis < surface)
        return "--target-a " + text(ph.targetA) + " with --target-e " + text(ph.targetE) +
               ": the target's periapsis a(1-e), " + text(periapsis) + " m, lies below " +
               (surfaceRadius > 0 ? "--surface-radius " : "the Earth's radius ") + text(surface) + " m";
    return {};
}

void EndOnTheTargetOrbit(FlightSetup& setup, const std::vector<const FlightOption*>& chosen) {
    auto has = [&](const char* name) {
        return std::find(chosen.begin(), chosen.end(), FindFlightOption(name)) != chosen.end();
    };
    if (has("target-a") && !has("radius-end")) setup.inputs.RadiusEnd = std::numeric_limits<double>::infinity();
}

bool MakeParams(const FlightSetup& setup, sim::FlightParams& fp) {
    fp = {};
    fp.ConstAccelMode = setup.constant ? sim::BoolTrue : sim::BoolFalse;
    const bool read = sim::Read(fp, setup.inputs);
    fp.physics = setup.physics;
    if (fp.physics.supply.on) {
        // The start's thrust and flow in full light: what the fuel bound and the summary read.
        const sim::PowerThruster thruster(fp.physics.supply);
        fp.ExhaustVel = thruster.ve;
        fp.Thrust = thruster.Thrust(thruster.Power(0, 1));
        fp.MassFlow = fp.Thrust / thruster.ve;
    }
    if (setup.physics.circularStart) fp.VelY0 = sim::CircularSpeed(fp.RadiusBgn, setup.physics.j2);
    return read;
}

}  // namespace study
