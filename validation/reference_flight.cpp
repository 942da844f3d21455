// SPDX-License-Identifier: GPL-3.0-or-later
// reference-flight: one flight of the independent integration (reference_model.h), by hand:
// how it ends, its crossing time and its end state to 21 digits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reference_model.h"

namespace {

using reference::Real;

constexpr Real TimeLimit = 31558464.0L;  // 365.26 days, s
constexpr Real Degree = 180 / 3.14159265358979323846264338327950288L;  // degrees a radian

struct Options {
    reference::Flight flight;
    reference::Settings settings;
    std::optional<Real> until;
    bool circularStart = false;
    bool threeD = false;  // prints z, vz and the plane's elements
};

std::string Number(Real value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.21Lg", value);
    return buffer;
}

[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "reference-flight: %s\n", message.c_str());
    std::exit(2);
}

Real ParseNumber(const std::string& name, const std::string& text) {
    char* end = nullptr;
    const Real value = std::strtold(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        Usage("--" + name + " takes a number, not '" + text + "'");
    return value;
}

Options ParseArguments(int argc, char** argv) {
    Options o;
    reference::Flight& f = o.flight;
    bool threeD = false, powerModel = false, powerGiven = false;
    reference::PowerModel power;
    std::vector<std::pair<std::string, double>> targetI;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::puts(
                "usage: reference-flight [--model constant|variable] [--radius-bgn M] [--v M/S]\n"
                "  [--acceleration M/S2] [--dmdt KG/S] [--ve M/S] [--m0 KG] [--tetta DEG] [--radius-end M]\n"
                "  [--until SECONDS] [--tolerance REL] [--polar exact|program]\n"
                "  [--steering radial-angle|prograde|retrograde|inertial] [--j2] [--circular-start]\n"
                "  [--shadow] [--sun-angle DEG] [--sun-turning] [--target-a M] [--target-e E]\n"
                "  [--target-a-tol M] [--target-e-tol E]\n"
                "  three dimensions: [--inclination DEG] [--raan DEG] [--obliquity DEG] [--steering edelbaum]\n"
                "  [--target-i DEG] [--target-i-tol DEG]\n"
                "  electric propulsion: [--model power] [--power W] [--power-decay PERCENT] [--bus-power W]\n"
                "  [--efficiency ETA] [--isp S] [--power-min W] [--power-max W] [--shadow-model cylinder|conical]\n"
                "  [--duty ON/PERIOD]\n"
                "Prints one line: end, target_s (first time the radius passes radius-end), fuel_s\n"
                "(a tenth of m0 left), orbit_s (the target orbit reached), the state at the end, a_m,\n"
                "e, h_m2_s, thrust_s and shadow_s; in three dimensions z, vz, i, raan and argp too, with\n"
                "the conical shadow penumbra_s, with the power model energy_j and mean_power_w, with\n"
                "Edelbaum's law edelbaum_s (his time) and plane_s (the plane reached).");
            std::exit(0);
        }
        if (arg.rfind("--", 0) != 0) Usage("unexpected argument '" + arg + "'");
        std::string name = arg.substr(2), value;
        // Switches take no value.
        if (name == "j2" || name == "shadow" || name == "sun-turning" || name == "circular-start") {
            if (name == "j2") f.j2 = true;
            if (name == "shadow") f.shadow = true;
            if (name == "sun-turning") f.sunTurning = true;
            if (name == "circular-start") o.circularStart = true;
            continue;
        }
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else {
            if (i + 1 >= argc) Usage("--" + name + " needs a value");
            value = argv[++i];
        }
        // The flight's numbers by option name, as veldarin-flight names them.
        static constexpr std::pair<const char*, double reference::Flight::*> Numbers[] = {
            {"radius-bgn", &reference::Flight::radiusBgn},
            {"v", &reference::Flight::v},
            {"acceleration", &reference::Flight::acceleration},
            {"dmdt", &reference::Flight::dmdt},
            {"ve", &reference::Flight::ve},
            {"m0", &reference::Flight::m0},
            {"tetta", &reference::Flight::tettaDegrees},
            {"radius-end", &reference::Flight::radiusEnd},
        };
        const auto* number = std::find_if(std::begin(Numbers), std::end(Numbers),
                                          [&](const auto& entry) { return name == entry.first; });
        if (number != std::end(Numbers)) {
            f.*(number->second) = static_cast<double>(ParseNumber(name, value));
        } else if (name == "sun-angle" || name == "inclination" || name == "raan" || name == "obliquity") {
            (name == "sun-angle"     ? f.sunDegrees
             : name == "inclination" ? f.inclinationDegrees
             : name == "raan"        ? f.raanDegrees
                                     : f.obliquityDegrees) = static_cast<double>(ParseNumber(name, value));
            threeD = threeD || name != "sun-angle";
        } else if (name == "target-i" || name == "target-i-tol") {
            targetI.emplace_back(name, static_cast<double>(ParseNumber(name, value)));
        } else if (name == "power" || name == "power-decay" || name == "bus-power" || name == "efficiency" ||
                   name == "isp" || name == "power-min" || name == "power-max") {
            static constexpr std::pair<const char*, double reference::PowerModel::*> Powers[] = {
                {"power", &reference::PowerModel::power},
                {"power-decay", &reference::PowerModel::decayPercent},
                {"bus-power", &reference::PowerModel::bus},
                {"efficiency", &reference::PowerModel::efficiency},
                {"isp", &reference::PowerModel::isp},
                {"power-min", &reference::PowerModel::powerMin},
                {"power-max", &reference::PowerModel::powerMax},
            };
            const auto* entry =
                std::find_if(std::begin(Powers), std::end(Powers), [&](const auto& e) { return name == e.first; });
            power.*(entry->second) = static_cast<double>(ParseNumber(name, value));
            powerGiven = true;
        } else if (name == "shadow-model") {
            if (value != "cylinder" && value != "conical") Usage("--shadow-model is cylinder or conical");
            f.shadowModel = value == "conical" ? reference::ShadowModel::Conical : reference::ShadowModel::Cylinder;
        } else if (name == "duty") {
            const auto slash = value.find('/');
            if (slash == std::string::npos) Usage("--duty takes ON/PERIOD in seconds, not '" + value + "'");
            const Real on = ParseNumber(name, value.substr(0, slash)),
                       period = ParseNumber(name, value.substr(slash + 1));
            if (!(period > 0) || on < 0 || on > period) Usage("--duty needs 0 <= ON <= PERIOD and PERIOD > 0");
            f.duty = reference::Duty{static_cast<double>(on), static_cast<double>(period)};
        } else if (name == "target-a" || name == "target-e" || name == "target-a-tol" || name == "target-e-tol") {
            if (!f.targetOrbit) {
                f.targetOrbit.emplace();
                f.targetOrbit->a = 0;
                f.targetOrbit->aTolerance = 10000;
                f.targetOrbit->eTolerance = 0.01;
            }
            const double given = static_cast<double>(ParseNumber(name, value));
            (name == "target-a"       ? f.targetOrbit->a
             : name == "target-e"     ? f.targetOrbit->e
             : name == "target-a-tol" ? f.targetOrbit->aTolerance
                                      : f.targetOrbit->eTolerance) = given;
        } else if (name == "steering") {
            static constexpr std::pair<const char*, reference::Steering> Laws[] = {
                {"radial-angle", reference::Steering::RadialAngle}, {"prograde", reference::Steering::Prograde},
                {"retrograde", reference::Steering::Retrograde},    {"inertial", reference::Steering::Inertial},
                {"edelbaum", reference::Steering::Edelbaum},
            };
            const auto* law =
                std::find_if(std::begin(Laws), std::end(Laws), [&](const auto& entry) { return value == entry.first; });
            if (law == std::end(Laws)) Usage("--steering is radial-angle, prograde, retrograde, inertial or edelbaum");
            f.steering = law->second;
        } else if (name == "model") {
            if (value != "constant" && value != "variable" && value != "power")
                Usage("--model is constant, variable or power");
            f.constant = value == "constant";
            powerModel = value == "power";
        } else if (name == "polar") {
            if (value != "exact" && value != "program") Usage("--polar is exact or program");
            o.settings.programPolar = value == "program";
        } else if (name == "until") {
            o.until = ParseNumber(name, value);
        } else if (name == "tolerance") {
            o.settings.tolerance = ParseNumber(name, value);
        } else {
            Usage("unknown option --" + name);
        }
    }
    if (powerGiven && !powerModel) Usage("--power and its options go with --model power");
    if (powerModel) {
        if (!(power.efficiency > 0) || !(power.isp > 0) || power.power < 0 || power.bus < 0 ||
            !(power.decayPercent >= 0 && power.decayPercent < 100) || power.powerMin < 0 ||
            !(power.powerMax >= power.powerMin))
            Usage("the power model needs positive --efficiency and --isp, a decay under 100 % and min <= max");
        f.power = power;
    }
    for (const auto& [name, value] : targetI) {
        if (!f.targetOrbit) Usage("--target-i goes with --target-a");
        (name == "target-i" ? f.targetOrbit->iDegrees.emplace() : f.targetOrbit->iToleranceDegrees) = value;
    }
    if (f.steering == reference::Steering::Edelbaum && !f.targetOrbit) Usage("--steering edelbaum needs --target-a");
    o.threeD = threeD || f.steering == reference::Steering::Edelbaum || (f.targetOrbit && f.targetOrbit->iDegrees);
    if (f.radiusBgn <= 0) Usage("--radius-bgn must be positive");
    if (f.targetOrbit && !(f.targetOrbit->a > 0)) Usage("--target-e and the tolerances go with --target-a");
    if (o.circularStart) f.v = static_cast<double>(reference::CircularSpeed(f.radiusBgn, f.j2));
    if (o.until && *o.until < 0) Usage("--until must not be negative");
    if (o.settings.tolerance <= 0) Usage("--tolerance must be positive");
    if (!f.constant && f.m0 <= 0) Usage("--m0 must be positive");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseArguments(argc, argv);
    try {
        reference::Integrator flight(o.flight, o.settings);
        const auto fuelTime = flight.FuelTime();
        Real tEnd = TimeLimit;
        std::string end = "time";
        if (o.until) {
            tEnd = *o.until;
            end = "until";
        } else if (fuelTime && *fuelTime < tEnd) {
            tEnd = *fuelTime;
            end = "fuel";
        }
        const reference::Orbit start = reference::Elements(flight.Now());
        if (o.until) {
            flight.AdvanceTo(tEnd);
        } else if ((o.flight.shadow && !o.flight.constant) || o.flight.power || o.flight.duty || flight.EdelbaumEnd()) {
            // The fuel's end is an event here: the first of the ends, Edelbaum's own among them.
            Real best = tEnd;
            std::string bestEnd = end;
            if (const auto law = flight.EdelbaumEnd(); law && *law < best) {
                best = *law;
                bestEnd = "edelbaum";
            }
            for (const auto& [stop, word] : {std::pair{reference::Stop::Fuel, "fuel"},
                                             {reference::Stop::Radius, "radius"},
                                             {reference::Stop::Orbit, "orbit"}}) {
                reference::Integrator probe(o.flight, o.settings);
                if (probe.AdvanceUntil(stop, best) && probe.Time() < best) {
                    best = probe.Time();
                    bestEnd = word;
                }
            }
            flight.AdvanceTo(best);
            end = bestEnd;
        } else {
            reference::Integrator probe(o.flight, o.settings);
            const bool orbit = o.flight.targetOrbit && probe.AdvanceUntil(reference::Stop::Orbit, tEnd);
            if (flight.AdvanceToTarget(orbit ? probe.Time() : tEnd))
                end = "radius";
            else if (orbit)
                end = "orbit";
        }

        const reference::State s = flight.Now();
        const reference::Orbit orbit = reference::Elements(s);
        const auto target = flight.TargetTime();
        std::string line = "end=" + end;
        line += " target_s=" + (target ? Number(*target) : std::string("n/a"));
        const auto fuel = flight.FuelTime() ? flight.FuelTime() : fuelTime;
        line += " fuel_s=" + (fuel ? Number(*fuel) : std::string("n/a"));
        line += " orbit_s=" + (flight.OrbitTime() ? Number(*flight.OrbitTime()) : std::string("n/a"));
        line += " t_s=" + Number(flight.Time());
        line += " x_m=" + Number(s.x) + " y_m=" + Number(s.y);
        line += " vx_m_s=" + Number(s.vx) + " vy_m_s=" + Number(s.vy);
        line += " mass_kg=" + Number(flight.Mass());
        line += " radius_m=" + Number(reference::Radius(s)) + " speed_m_s=" + Number(std::hypot(s.vx, s.vy));
        line += " a_m=" + Number(orbit.a) + " e=" + Number(orbit.e) + " h_m2_s=" + Number(orbit.h);
        line += " a0_m=" + Number(start.a) + " e0=" + Number(start.e) + " h0_m2_s=" + Number(start.h);
        line += " min_radius_m=" + Number(flight.MinRadius());
        Real dark = 0;
        for (const reference::ShadowArc& arc : flight.ShadowArcs())
            dark += arc.exit.value_or(flight.Time()) - arc.entry;
        line += " thrust_s=" + Number(flight.ThrustingTime()) + " shadow_s=" + Number(dark);
        if (o.threeD)
            line += " z_m=" + Number(s.z) + " vz_m_s=" + Number(s.vz) + " i_deg=" + Number(orbit.i * Degree) +
                    " raan_deg=" + Number(orbit.raan * Degree) + " argp_deg=" + Number(orbit.argp * Degree);
        if (o.flight.shadow && o.flight.shadowModel == reference::ShadowModel::Conical) {
            Real partial = 0;
            for (const reference::ShadowArc& arc : flight.PenumbraArcs())
                partial += arc.exit.value_or(flight.Time()) - arc.entry;
            line += " penumbra_s=" + Number(partial);
        }
        if (o.flight.power)
            line += " energy_j=" + Number(flight.ThrusterEnergy()) +
                    " mean_power_w=" + Number(flight.Time() > 0 ? flight.ThrusterEnergy() / flight.Time() : 0);
        if (const auto law = flight.EdelbaumEnd()) {
            const auto plane = flight.EdelbaumPlaneReached();
            line += " edelbaum_s=" + Number(*law) + " plane_s=" + (plane ? Number(*plane) : std::string("n/a"));
        }
        line += " steps=" + std::to_string(flight.Steps()) + " evaluations=" + std::to_string(flight.Evaluations());
        std::puts(line.c_str());
    } catch (const reference::Failure& failure) {
        std::fprintf(stderr, "reference-flight: %s\n", failure.what());
        return 1;
    }
    return 0;
}
