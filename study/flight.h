// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flight_csv.h"
#include "flight_params.h"
#include "flight_run.h"
#include "flight_setup.h"

namespace study {

struct FlightResult {
    sim::RunEnd end = sim::RunEnd::Fault;
    bool interrupted = false;  // stopped from outside, not by the evaluation limit
    sim::RunCounts counts;
    // s, the summary's seconds: the output point whose end test ended the flight, or a
    // crossing no point came after. The end's own moment is endRow's.
    double flightTime = 0;
    std::optional<double> reference;  // s, Edelbaum's flight time where it applies
    sim::RunEvents events;            // the crossings passed and the smallest radius
    // The flight's end as the CSV's row of it: the crossing it ended on, else the last
    // output point, else the start.
    sim::FlightCsvValues endRow{};
    // With the transfer physics: the time thrusting and the time in the Earth's shadow
    // (s, up to the end's moment); none for the window's physics.
    std::optional<double> thrustSeconds;
    std::optional<double> shadowSeconds;
    // With the conical shadow: the time in the penumbra (s). With the power model: the
    // thruster's mean power while thrusting (W), from the propellant it used.
    std::optional<double> penumbraSeconds;
    std::optional<double> meanPower;
    bool spatial = false;  // a flight of the 3-D model: the summary names its plane
    bool power = false;    // of the power model: the summary has its mean power
};

// The place of a flight CSV column in a row, by its name: a name not there does not compile.
consteval std::size_t CsvColumn(std::string_view name) {
    for (std::size_t k = 0; k < std::size(sim::FlightCsvColumns); ++k)
        if (name == sim::FlightCsvColumns[k].name) return k;
    throw "not a column of the flight CSV";
}

// Every output point: the flight time (s), the accepted state, the run's thrust state there
// (none for the window's physics), the radius (m), the speed (m/s).
using PointSink = std::function<void(double time, const sim::StateVector& state, const sim::PointSample& sample,
                                     double radius, double speed)>;
// Every crossing the run's events keep that lies between output points, in time order
// with them: the time (s), the state and the run's thrust state.
using CrossingSink = std::function<void(double time, const sim::StateVector& state, const sim::PointSample& sample)>;

struct FlyControl {
    std::uint64_t maxEvaluations = 0;         // stop after this many; 0: no limit
    const std::atomic<int>* stop = nullptr;   // stop at the next evaluation once non-zero
    double surfaceRadius = 0;                 // m; end the flight below it; 0: never
    Integration integration;                  // the setup's; a grid's flights take their own
};

// --max-evaluations: a whole number above 0 into limit; the reason when the text is not
// one, with the text as `shown`.
std::string SetMaxEvaluations(std::uint64_t& limit, std::string_view text, std::string_view shown);
// --surface-radius: a number above 0 (m) into radius, read as the window reads numbers.
std::string SetSurfaceRadius(double& radius, std::string_view text, std::string_view shown);

// The options that end a flight early, by their command-line name without "--", with the
// name of their value and their text in --help: each sets its part of the control from a
// text, or returns why not.
struct EndOption {
    const char* name;
    const char* value;
    const char* help;
    std::string (*set)(FlyControl& control, std::string_view text, std::string_view shown);
};
inline constexpr EndOption EndOptions[] = {
    {"max-evaluations", "N", "stop the flight after N evaluations of the equations of motion (status 5)",
     [](FlyControl& c, std::string_view text, std::string_view shown) {
         return SetMaxEvaluations(c.maxEvaluations, text, shown);
     }},
    {"surface-radius", "M",
     "end the flight where its radius falls below M m, for example 6378137 for the Earth's surface "
     "(end=surface, status 7); off by default, and a flight may spiral through the Earth",
     [](FlyControl& c, std::string_view text, std::string_view shown) {
         return SetSurfaceRadius(c.surfaceRadius, text, shown);
     }},
};

// Flies the flight of params (made by MakeParams) with the output slider `discret`.
FlightResult Fly(const sim::FlightParams& params, int discret, const FlyControl& control, const PointSink& sink,
                 const CrossingSink& crossings = {});
// Flies the flight of setup, whose values were accepted and whose thrust MakeParams found
// in range: on the window's equations when none of its physics options asks for more,
// on TransferDynamics otherwise.
FlightResult Fly(const FlightSetup& setup, const FlyControl& control, const PointSink& sink,
                 const CrossingSink& crossings = {});

const char* EndName(sim::RunEnd end);

// end=... points=... steps=... rejected=... backward=... evaluations=... seconds=...
std::string CountsLine(const FlightResult& result);
// A number of the summary line after its counts: its name and value, none for n/a.
struct SummaryField {
    const char* name;
    std::optional<double> value;
};
// In the line's order: reference_seconds reference_error, the crossings target_s fuel_s,
// the smallest radius min_radius_m, the end's orbit a_m e, dv_m_s propellant_kg; with the
// transfer physics then thrust_s shadow_s, penumbra_s with the conical shadow, mean_power_w
// with the power model; in 3-D then the end's i_deg raan_deg.
std::vector<SummaryField> SummaryFields(const FlightResult& result);
// CountsLine, then SummaryFields as name=value (n/a where there is none).
std::string SummaryLine(const FlightResult& result);
// What a flight that ended in a fault tells its user.
std::string RunErrorText(const FlightResult& result);

}  // namespace study
