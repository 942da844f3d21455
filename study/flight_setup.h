// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "example_flight.h"
#include "flight_params.h"
#include "physics.h"

namespace study {

// How a flight is integrated: the window's Merson (the default), or DOP853 for studies,
// with its own tolerances and, for the window's physics, its geometry from x/r and y/r
// (sim::StudyDynamics).
enum class Integrator { Merson, Dop853 };
struct Integration {
    Integrator integrator = Integrator::Merson;
    double rtol = 0;  // DOP853's relative tolerance; 0: from the accuracy slider (Dop853Rtol)
    double atol = 0;  // its absolute tolerance, in each component's unit (kg, m/s, m)

    bool operator==(const Integration&) const = default;
};
// DOP853's relative tolerance: rtol, else from the accuracy slider, 10^-(accuracy + 2) and at
// most 1e-6, whose crossing error is below the Merson's at the same position for both example
// flights, at about a twentieth of its time from 6 to 10 (the work-precision table, bench/).
// Below 4 the Merson's steps are held by the output points; DOP853's are not, and at 1e-5 its
// error is already the Merson's at 0 (2 000 s).
double Dop853Rtol(const Integration& integration, int accuracy);

// One flight as the command line, sweeps and the Python module set it up: the model,
// the inputs as numbers, the output slider and the opt-in physics. Defaults: the example
// flight.
struct FlightSetup {
    bool constant = true;
    sim::FlightInputs inputs = sim::example::Inputs;
    int discret = sim::example::DiscretSlider;
    sim::Physics physics;
    Integration integration;
};

// What an option's value is: a number (not negative, within the float64 range), a slider's
// position (0 to 10), one of a few words, a switch (on when given; no value), or a pair of
// numbers A/B read and written by the row's own text functions (no sweep's, no column's).
enum class OptionKind { Number, Slider, Choice, Switch, Pair };
// The thrust models that fly with an option; another model refuses it.
enum class UsedBy { Both, Constant, Variable, Power, Flowing /* variable and power */ };
// A setup's thrust model, in the order of --model's words.
enum class Model { Constant, Variable, Power };
inline Model ModelOf(const FlightSetup& s) {
    return s.constant ? Model::Constant : s.physics.supply.on ? Model::Power : Model::Variable;
}

// A flight option: its name, what its value is, its help and where its value goes. The
// command line, --help, sweeps, lists of cases, journals and the Python module all read
// these rows; a new option is a new row.
struct FlightOption {
    const char* name;  // on the command line without "--"; '_' for '-' as a column or a keyword
    OptionKind kind;
    UsedBy usedBy;
    // After the name in --help: the unit (M/S) or the range (0-10); a choice's words,
    // '|' between them, which are also the words it takes. None for a switch.
    const char* value;
    const char* help;  // --help's text; the default follows it
    // The value in a setup, as a double: the number, the slider's position, the index of the
    // chosen word, 1 for a switch that is on. `set` takes only values the kind accepts.
    double (*get)(const FlightSetup&);
    void (*set)(FlightSetup&, double);
    const char* defaultText = nullptr;  // --help's default instead of get's value ("off")
    // A number's own range instead of "not negative": whether it takes the value, and the
    // words for it ("a number from 0 to 1").
    bool (*accepts)(double) = nullptr;
    const char* range = nullptr;
    // Why a flight of its model flies without the option, whose partner is not set ("--sun-angle
    // goes with --shadow"), or empty; none: every flight of its model uses it.
    std::string (*unused)(const FlightSetup&) = nullptr;
    // A pair's value as text ("2400/5880"), and its reading from one: the reason when refused.
    std::string (*text)(const FlightSetup&) = nullptr;
    std::string (*read)(FlightSetup&, std::string_view) = nullptr;

    bool UsedIn(Model model) const {
        switch (usedBy) {
        case UsedBy::Both: return true;
        case UsedBy::Constant: return model == Model::Constant;
        case UsedBy::Variable: return model == Model::Variable;
        case UsedBy::Power: return model == Model::Power;
        case UsedBy::Flowing: return model != Model::Constant;
        }
        return false;
    }
};

// The tolerances' rule: the Merson has its own.
inline std::string WithDop853(const FlightSetup& s) {
    return s.integration.integrator == Integrator::Dop853 ? "" : "--rtol and --atol go with --integrator dop853";
}

// --duty's "ON/PERIOD", and its reading: ON above 0 and up to PERIOD.
std::string DutyText(const FlightSetup& setup);
std::string ReadDuty(FlightSetup& setup, std::string_view text);

// In the order --help lists them.
inline constexpr FlightOption FlightOptions[] = {
    {"model", OptionKind::Choice, UsedBy::Both, "constant|variable|power",
     "thrust model: constant acceleration, a mass that falls at a constant flow, or a thruster driven by the "
     "power of solar arrays (--power)",
     [](const FlightSetup& s) { return double(static_cast<int>(ModelOf(s))); },
     [](FlightSetup& s, double word) {
         s.constant = word == 0;
         s.physics.supply.on = word == 2;
     }},
    {"radius-bgn", OptionKind::Number, UsedBy::Both, "M", "start radius, m",
     [](const FlightSetup& s) { return s.inputs.RadiusBgn; }, [](FlightSetup& s, double v) { s.inputs.RadiusBgn = v; }},
    {"v", OptionKind::Number, UsedBy::Both, "M/S", "start speed along +y, m/s",
     [](const FlightSetup& s) { return s.inputs.V; }, [](FlightSetup& s, double v) { s.inputs.V = v; }, nullptr,
     nullptr, nullptr,
     [](const FlightSetup& s) -> std::string {
         return s.physics.circularStart ? "--v is not used with --circular-start, which starts on the circular speed"
                                        : "";
     }},
    {"acceleration", OptionKind::Number, UsedBy::Constant, "M/S2", "constant model: acceleration, m/s^2",
     [](const FlightSetup& s) { return s.inputs.Acceleration; },
     [](FlightSetup& s, double v) { s.inputs.Acceleration = v; }},
    {"dmdt", OptionKind::Number, UsedBy::Variable, "KG/S", "variable model: mass flow, kg/s",
     [](const FlightSetup& s) { return s.inputs.MassFlow; }, [](FlightSetup& s, double v) { s.inputs.MassFlow = v; }},
    {"ve", OptionKind::Number, UsedBy::Variable, "M/S", "variable model: exhaust velocity, m/s",
     [](const FlightSetup& s) { return s.inputs.ExhaustVel; },
     [](FlightSetup& s, double v) { s.inputs.ExhaustVel = v; }},
    {"m0", OptionKind::Number, UsedBy::Flowing, "KG", "variable and power models: start mass, kg",
     [](const FlightSetup& s) { return s.inputs.Mass0; }, [](FlightSetup& s, double v) { s.inputs.Mass0 = v; }},
    {"tetta", OptionKind::Number, UsedBy::Both, "DEG", "thrust angle, degrees; 180 is along the motion",
     [](const FlightSetup& s) { return s.inputs.Tetta; }, [](FlightSetup& s, double v) { s.inputs.Tetta = v; }, nullptr,
     nullptr, nullptr,
     [](const FlightSetup& s) -> std::string {
         switch (s.physics.steering) {
         case sim::Steering::Prograde:
             return "--tetta is not used with --steering prograde, which thrusts along the velocity";
         case sim::Steering::Retrograde:
             return "--tetta is not used with --steering retrograde, which thrusts against the velocity";
         case sim::Steering::QLaw: return "--tetta is not used with --steering qlaw, which chooses the direction";
         default: return "";
         }
     }},
    {"radius-end", OptionKind::Number, UsedBy::Both, "M", "target radius, m",
     [](const FlightSetup& s) { return s.inputs.RadiusEnd; }, [](FlightSetup& s, double v) { s.inputs.RadiusEnd = v; },
     "42221790; --target-a: none"},
    {"accuracy", OptionKind::Slider, UsedBy::Both, "0-10", "accuracy slider: step tolerance 10^-N",
     [](const FlightSetup& s) { return double(s.inputs.Accuracy); },
     [](FlightSetup& s, double v) { s.inputs.Accuracy = static_cast<int>(v); }, nullptr, nullptr, nullptr,
     [](const FlightSetup& s) -> std::string {
         return s.integration.integrator == Integrator::Dop853 && s.integration.rtol > 0
                    ? "--accuracy is not used with --integrator dop853 and --rtol, which sets its tolerance"
                    : "";
     }},
    {"discret", OptionKind::Slider, UsedBy::Both, "0-10", "output slider: a point every 2^N s",
     [](const FlightSetup& s) { return double(s.discret); },
     [](FlightSetup& s, double v) { s.discret = static_cast<int>(v); }},
    // The transfer physics (physics.h, transfer_dynamics.h); the window flies without it.
    {"steering", OptionKind::Choice, UsedBy::Both, "radial-angle|prograde|retrograde|inertial|qlaw|edelbaum",
     "the thrust's direction: at --tetta to the radial direction (the window's law), along or "
     "against the velocity, at --tetta from +x, Petropoulos' Q-law toward --target-a, or Edelbaum's "
     "law toward the circle of --target-a at --target-i, ending the flight (end=law, status 9) after "
     "its velocity change (3-D)",
     [](const FlightSetup& s) { return double(static_cast<int>(s.physics.steering)); },
     [](FlightSetup& s, double v) { s.physics.steering = static_cast<sim::Steering>(static_cast<int>(v)); }},
    {"qlaw-effectivity", OptionKind::Number, UsedBy::Both, "0-1",
     "qlaw: coast where the thrust does less than this share of its best on the orbit",
     [](const FlightSetup& s) { return s.physics.qlawEffectivity; },
     [](FlightSetup& s, double v) { s.physics.qlawEffectivity = v; }, nullptr,
     [](double v) { return v >= 0 && v <= 1; }, "a number from 0 to 1",
     [](const FlightSetup& s) -> std::string {
         return s.physics.steering == sim::Steering::QLaw ? "" : "--qlaw-effectivity goes with --steering qlaw";
     }},
    // --qlaw-weights WA,WE,WI on the command line sets all three.
    {"qlaw-weight-a", OptionKind::Number, UsedBy::Both, "W",
     "qlaw: the weight of a in Q (--qlaw-weights WA,WE,WI gives the three at once)",
     [](const FlightSetup& s) { return s.physics.qlawWeightA; },
     [](FlightSetup& s, double v) { s.physics.qlawWeightA = v; }, nullptr, nullptr, nullptr,
     [](const FlightSetup& s) -> std::string {
         return s.physics.steering == sim::Steering::QLaw ? "" : "--qlaw-weight-a goes with --steering qlaw";
     }},
    {"qlaw-weight-e", OptionKind::Number, UsedBy::Both, "W", "qlaw: the weight of e in Q",
     [](const FlightSetup& s) { return s.physics.qlawWeightE; },
     [](FlightSetup& s, double v) { s.physics.qlawWeightE = v; }, nullptr, nullptr, nullptr,
     [](const FlightSetup& s) -> std::string {
         return s.physics.steering == sim::Steering::QLaw ? "" : "--qlaw-weight-e goes with --steering qlaw";
     }},
    {"qlaw-weight-i", OptionKind::Number, UsedBy::Both, "W", "qlaw: the weight of i in Q, toward --target-i",
     [](const FlightSetup& s) { return s.physics.qlawWeightI; },
     [](FlightSetup& s, double v) { s.physics.qlawWeightI = v; }, nullptr, nullptr, nullptr,
     [](const FlightSetup& s) -> std::string {
         if (s.physics.steering != sim::Steering::QLaw) return "--qlaw-weight-i goes with --steering qlaw";
         return s.physics.HasTargetI() ? "" : "--qlaw-weight-i goes with --target-i";
     }},
    {"j2", OptionKind::Switch, UsedBy::Both, nullptr, "the Earth's equatorial J2: gravity mu/r^2 (1 + 1.5 J2 (R/r)^2)",
     [](const FlightSetup& s) { return s.physics.j2 ? 1.0 : 0.0; },
     [](FlightSetup& s, double v) { s.physics.j2 = v != 0; }},
    {"circular-start", OptionKind::Switch, UsedBy::Both, nullptr, "start on the field's circular speed instead of --v",
     [](const FlightSetup& s) { return s.physics.circularStart ? 1.0 : 0.0; },
     [](FlightSetup& s, double v) { s.physics.circularStart = v != 0; }},
    // In 3-D (SpatialDynamics): any of these at other than 0 flies the 3-D model.
    {"inclination", OptionKind::Number, UsedBy::Both, "DEG",
     "start in a plane tilted by DEG about the line of nodes (3-D), the start point its ascending node",
     [](const FlightSetup& s) { return s.physics.inclination; },
     [](FlightSetup& s, double v) { s.physics.inclination = v; }, nullptr, [](double v) { return v >= 0 && v <= 180; },
     "a number from 0 to 180"},
    {"raan", OptionKind::Number, UsedBy::Both, "DEG",
     "the line of nodes (the start's radius) at DEG from +x about z (3-D)",
     [](const FlightSetup& s) { return s.physics.raan; }, [](FlightSetup& s, double v) { s.physics.raan = v; }, nullptr,
     [](double v) { return v >= 0 && v < 360; }, "a number from 0 up to 360"},
    {"shadow", OptionKind::Switch, UsedBy::Both, nullptr,
     "no thrust and no mass flow in the Earth's cylindrical shadow",
     [](const FlightSetup& s) { return s.physics.shadow ? 1.0 : 0.0; },
     [](FlightSetup& s, double v) { s.physics.shadow = v != 0; }},
    {"sun-angle", OptionKind::Number, UsedBy::Both, "DEG",
     "--shadow: the Sun's direction at the start, degrees from +x",
     [](const FlightSetup& s) { return s.physics.sunAngle; }, [](FlightSetup& s, double v) { s.physics.sunAngle = v; },
     nullptr, [](double v) { return std::isfinite(v); }, "a number",
     [](const FlightSetup& s) -> std::string { return s.physics.shadow ? "" : "--sun-angle goes with --shadow"; }},
    {"sun-turning", OptionKind::Switch, UsedBy::Both, nullptr, "--shadow: the Sun turns once a year; else fixed",
     [](const FlightSetup& s) { return s.physics.sunTurning ? 1.0 : 0.0; },
     [](FlightSetup& s, double v) { s.physics.sunTurning = v != 0; }, nullptr, nullptr, nullptr,
     [](const FlightSetup& s) -> std::string { return s.physics.shadow ? "" : "--sun-turning goes with --shadow"; }},
    {"obliquity", OptionKind::Number, UsedBy::Both, "DEG",
     "--shadow: the Sun's plane (the ecliptic) tilted by DEG about +x, the Sun at (cos l, sin l cos DEG, "
     "sin l sin DEG) for its angle l (3-D)",
     [](const FlightSetup& s) { return s.physics.obliquity; },
     [](FlightSetup& s, double v) { s.physics.obliquity = v; }, nullptr, [](double v) { return v >= 0 && v <= 90; },
     "a number from 0 to 90",
     [](const FlightSetup& s) -> std::string { return s.physics.shadow ? "" : "--obliquity goes with --shadow"; }},
    {"shadow-model", OptionKind::Choice, UsedBy::Both, "cylinder|conical",
     "--shadow: a cylinder of the Earth's radius, or the cones of the Sun's disk, whose light fades through the "
     "penumbra",
     [](const FlightSetup& s) { return double(static_cast<int>(s.physics.shadowModel)); },
     [](FlightSetup& s, double v) { s.physics.shadowModel = static_cast<sim::ShadowModel>(static_cast<int>(v)); },
     nullptr, nullptr, nullptr,
     [](const FlightSetup& s) -> std::string { return s.physics.shadow ? "" : "--shadow-model goes with --shadow"; }},
    {"target-a", OptionKind::Number, UsedBy::Both, "M",
     "end (end=orbit, status 8) once the osculating a and e are within tolerance of these",
     [](const FlightSetup& s) { return s.physics.targetA; }, [](FlightSetup& s, double v) { s.physics.targetA = v; },
     "none", [](double v) { return v > 0; }, "a number above 0"},
    {"target-e", OptionKind::Number, UsedBy::Both, "E", "--target-a: the target's eccentricity",
     [](const FlightSetup& s) { return s.physics.targetE; }, [](FlightSetup& s, double v) { s.physics.targetE = v; },
     nullptr, [](double v) { return v >= 0 && v < 1; }, "a number from 0 up to 1 (a closed orbit)",
     [](const FlightSetup& s) -> std::string {
         if (!s.physics.HasTarget()) return "--target-e goes with --target-a";
         return s.physics.steering == sim::Steering::Edelbaum ? "--target-e does not go with --steering edelbaum" : "";
     }},
    {"target-i", OptionKind::Number, UsedBy::Both, "DEG",
     "--target-a: the target's inclination, degrees (3-D); the flight ends only within its tolerance too",
     [](const FlightSetup& s) { return s.physics.targetI; }, [](FlightSetup& s, double v) { s.physics.targetI = v; },
     "none", [](double v) { return v >= 0 && v <= 180; }, "a number from 0 to 180",
     [](const FlightSetup& s) -> std::string {
         return s.physics.HasTarget() ? "" : "--target-i goes with --target-a";
     }},
    {"target-a-tol", OptionKind::Number, UsedBy::Both, "M", "--target-a: a's tolerance, m",
     [](const FlightSetup& s) { return s.physics.targetATol; },
     [](FlightSetup& s, double v) { s.physics.targetATol = v; }, nullptr, [](double v) { return v > 0; },
     "a number above 0",
     [](const FlightSetup& s) -> std::string {
         if (!s.physics.HasTarget()) return "--target-a-tol goes with --target-a";
         return s.physics.steering == sim::Steering::Edelbaum ? "--target-a-tol does not go with --steering edelbaum"
                                                              : "";
     }},
    {"target-e-tol", OptionKind::Number, UsedBy::Both, "E", "--target-a: e's tolerance",
     [](const FlightSetup& s) { return s.physics.targetETol; },
     [](FlightSetup& s, double v) { s.physics.targetETol = v; }, nullptr, [](double v) { return v > 0; },
     "a number above 0",
     [](const FlightSetup& s) -> std::string {
         if (!s.physics.HasTarget()) return "--target-e-tol goes with --target-a";
         return s.physics.steering == sim::Steering::Edelbaum ? "--target-e-tol does not go with --steering edelbaum"
                                                              : "";
     }},
    {"target-i-tol", OptionKind::Number, UsedBy::Both, "DEG", "--target-i: i's tolerance, degrees",
     [](const FlightSetup& s) { return s.physics.targetITol; },
     [](FlightSetup& s, double v) { s.physics.targetITol = v; }, nullptr, [](double v) { return v > 0; },
     "a number above 0",
     [](const FlightSetup& s) -> std::string {
         if (!s.physics.HasTargetI()) return "--target-i-tol goes with --target-i";
         return s.physics.steering == sim::Steering::Edelbaum ? "--target-i-tol does not go with --steering edelbaum"
                                                              : "";
     }},
    // The power model (--model power): thrust and flow from the arrays' power.
    {"power", OptionKind::Number, UsedBy::Power, "W", "power model: the arrays' power at the start in full light, W",
     [](const FlightSetup& s) { return s.physics.supply.power; },
     [](FlightSetup& s, double v) { s.physics.supply.power = v; }, nullptr, [](double v) { return v > 0; },
     "a number above 0"},
    {"power-decay", OptionKind::Number, UsedBy::Power, "PERCENT",
     "power model: the arrays' loss a year of 365.25 days, compounded",
     [](const FlightSetup& s) { return s.physics.supply.decay; },
     [](FlightSetup& s, double v) { s.physics.supply.decay = v; }, nullptr, [](double v) { return v >= 0 && v < 100; },
     "a number from 0 up to 100"},
    {"bus-power", OptionKind::Number, UsedBy::Power, "W",
     "power model: the bus's share, taken before the thruster's, W",
     [](const FlightSetup& s) { return s.physics.supply.bus; },
     [](FlightSetup& s, double v) { s.physics.supply.bus = v; }},
    {"efficiency", OptionKind::Number, UsedBy::Power, "ETA",
     "power model: the thruster's efficiency, thrust 2 ETA P / (g0 Isp)",
     [](const FlightSetup& s) { return s.physics.supply.efficiency; },
     [](FlightSetup& s, double v) { s.physics.supply.efficiency = v; }, nullptr,
     [](double v) { return v > 0 && v <= 1; }, "a number above 0 up to 1"},
    {"isp", OptionKind::Number, UsedBy::Power, "S", "power model: specific impulse, s (g0 = 9.80665 m/s^2)",
     [](const FlightSetup& s) { return s.physics.supply.isp; },
     [](FlightSetup& s, double v) { s.physics.supply.isp = v; }, nullptr, [](double v) { return v > 0; },
     "a number above 0"},
    {"power-min", OptionKind::Number, UsedBy::Power, "W", "power model: below W the thruster is off",
     [](const FlightSetup& s) { return s.physics.supply.min; },
     [](FlightSetup& s, double v) { s.physics.supply.min = v; }, "0: never off"},
    {"power-max", OptionKind::Number, UsedBy::Power, "W", "power model: above W the thruster takes W",
     [](const FlightSetup& s) { return s.physics.supply.max; },
     [](FlightSetup& s, double v) { s.physics.supply.max = v; }, "0: no limit"},
    // A duty cycle: thrust only where it, the shadow and the Q-law's coast all allow it.
    {"duty", OptionKind::Pair, UsedBy::Both, "ON/PERIOD",
     "thrust for the first ON seconds of every PERIOD from the start",
     [](const FlightSetup& s) { return s.physics.dutyPeriod; }, nullptr, "none", nullptr, nullptr, nullptr, DutyText,
     ReadDuty},
    // The study integrator (study_run.h); the window flies the Merson.
    {"integrator", OptionKind::Choice, UsedBy::Both, "merson|dop853", "the window's, or an 8th-order pair for studies",
     [](const FlightSetup& s) { return s.integration.integrator == Integrator::Dop853 ? 1.0 : 0.0; },
     [](FlightSetup& s, double word) {
         s.integration.integrator = word == 1 ? Integrator::Dop853 : Integrator::Merson;
     }},
    // Below 1e-15 asks more than float64 steps can give; above 1e-3 the steps leave the orbit.
    {"rtol", OptionKind::Number, UsedBy::Both, "R", "dop853's relative tolerance",
     [](const FlightSetup& s) { return s.integration.rtol; }, [](FlightSetup& s, double v) { s.integration.rtol = v; },
     "0: by --accuracy", [](double v) { return v == 0 || (v >= 1e-15 && v <= 1e-3); },
     "0 or a number from 1e-15 to 1e-3", WithDop853},
    // A step's error in each component is held to atol + rtol |y|: up to 1e-3 no looser than the
    // largest rtol on a component of size 1 (1 kg, 1 m/s, 1 m).
    {"atol", OptionKind::Number, UsedBy::Both, "A", "dop853's absolute tolerance per component",
     [](const FlightSetup& s) { return s.integration.atol; }, [](FlightSetup& s, double v) { s.integration.atol = v; },
     nullptr, [](double v) { return v >= 0 && v <= 1e-3; }, "a number from 0 to 1e-3", WithDop853},
};

// By its command-line name.
const FlightOption* FindFlightOption(std::string_view name);
// By its command-line name or its column's (radius_end): the names a sweep and a list
// of cases take.
const FlightOption* FindFlightOptionOrColumn(std::string_view name);

// Sets an option from its text, read as the window reads its boxes ('.' as separator).
// `shown` is how the value appears in a message. Returns the reason when the value is
// not accepted (the setup unchanged), empty when it is.
std::string SetFlightOption(FlightSetup& setup, const FlightOption& option, std::string_view text,
                            std::string_view shown);
// Sets a number or slider option from a number, which flies as the float64 it is.
std::string SetFlightOption(FlightSetup& setup, const FlightOption& option, double value, std::string_view shown);

// A choice's word by its index: "prograde".
std::string ChoiceWord(const FlightOption& option, std::size_t index);
// The option's value in the setup (see FlightOption::get).
inline double OptionValue(const FlightSetup& setup, const FlightOption& option) { return option.get(setup); }
// --help's words for the default: "6578140", "constant".
std::string DefaultText(const FlightOption& option);
// "dmdt is not an option of the constant model", or empty where the setup's model uses it.
std::string NotUsedText(const FlightOption& option, const FlightSetup& setup);
// The setup's model's word: "power".
std::string ModelWord(const FlightSetup& setup);
// Why the flight of setup flies without the option: another model's ("--dmdt is not an option
// of the constant model"), or its partner not set (the row's `unused`); empty where it is used.
std::string UnusedText(const FlightOption& option, const FlightSetup& setup);

// Whether an option of the transfer physics differs from its default (the window's
// options always count as set). Journals and parts name only the set ones, so that older
// heads stay valid.
bool IsSet(const FlightSetup& setup, const FlightOption& option);
// What the physics options ask that does not fit together (a Q-law without a target), or
// empty. The `varying` options (of a sweep or cases) count as set. An option without its
// partner is the row's `unused` (UnusedText).
std::string PhysicsError(const FlightSetup& setup, const std::vector<const FlightOption*>& varying = {});

// Why the integration options do not fit together (a tolerance without DOP853), or empty;
// `varying` are the options a sweep or a list of cases sets.
std::string IntegrationError(const FlightSetup& setup, const std::vector<const FlightOption*>& varying = {});

// Why the setup's target orbit cannot be flown to, or empty: its periapsis a(1-e) below the
// surface (surfaceRadius, else the Earth's radius).
std::string TargetError(const FlightSetup& setup, double surfaceRadius);
// With a target orbit the radius end applies only when it is chosen too (given, swept or a
// column of the cases): else the setup's is none (infinite), and the flight ends on the orbit,
// the fuel, the year or the surface.
void EndOnTheTargetOrbit(FlightSetup& setup, const std::vector<const FlightOption*>& chosen);

// The flight's numbers; false when its thrust or angle leaves the float64 range. With
// --circular-start the start speed is the field's circular one.
bool MakeParams(const FlightSetup& setup, sim::FlightParams& fp);

}  // namespace study
