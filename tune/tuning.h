// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "flight.h"
#include "flight_setup.h"

namespace tune {

// What a tuning minimises, by its word in --objectives: a sweep row's column.
struct Objective {
    const char* name;
    const char* column;  // of study::ResultColumns
};
inline constexpr Objective Objectives[] = {
    {"time", "flight_s"},
    {"propellant", "propellant_kg"},
    {"dv", "dv_m_s"},
};
const Objective* FindObjective(std::string_view name);
// Its column's place in study::ResultColumns.
std::size_t ObjectiveColumn(const Objective& objective);

// A tuned option and the interval it is searched over.
struct Range {
    const study::FlightOption* option = nullptr;
    double from = 0, to = 0;
};

// Why an option cannot be tuned over FROM..TO, or empty: it is no number (a slider, a word, a
// switch), the range is empty, reversed or beyond the float64 range, or an end is not accepted.
std::string RangeError(const study::FlightOption& option, double from, double to);
// Why the objectives do not fit the flight, or empty: propellant of the constant model.
std::string ObjectivesError(const study::FlightSetup& setup, const std::array<const Objective*, 2>& objectives);

struct Tuning {
    study::FlightSetup base;
    study::FlyControl control;  // the flights' limits; its stop flag stops the tuning
    std::vector<Range> ranges;
    std::array<const Objective*, 2> objectives{&Objectives[0], &Objectives[1]};
    unsigned population = 32;
    std::uint32_t seed = 0;
    unsigned jobs = 0;  // flights at a time; 0: one per core
};

// NSGA-II pairs its parents four at a time.
bool PopulationFits(unsigned population);

// Whether a flight ended where it was flown to: the target radius or the target orbit.
bool Reached(sim::RunEnd end);
// A flight that did not reach its end scores this in both objectives, dominated by every one
// that did; finite, so that the crowding distances stay numbers.
inline constexpr double Worst = 1.7976931348623157e308;

// A population after `generation` generations (0: the first, random one): each member's sweep
// row, which holds its decision vector (the tuned values, its first columns) and its objectives
// to the last bit, and what the flights flown so far did not reach, by their end's word.
struct State {
    unsigned generation = 0;
    std::vector<std::string> rows;  // without the CSV's line end
    std::uint64_t flights = 0;
    std::map<std::string, std::uint64_t> unreached;
};

// A member as the optimiser sees it, read back from its row.
struct Member {
    std::vector<double> x;
    std::array<double, 2> f{};
    bool reached = false;
};
// The reason when the row is not one of this tuning's.
std::string ReadMember(const Tuning& tuning, std::string_view row, Member& member);

// The search (library tune_search, with pagmo). Flies the first population. False, the state
// unchanged, when the stop flag cut it short.
bool Begin(const Tuning& tuning, State& state);
// One generation of NSGA-II, its seed drawn from the tuning's and the generation's, so that a
// state read back goes on as the run that wrote it would have. False, the state unchanged, when
// the stop flag cut the generation short.
bool Evolve(const Tuning& tuning, State& state);
// The two as veldarin-flight's tuning module gives them, by these names.
using SearchFunction = bool (*)(const Tuning& tuning, State& state);
inline constexpr char BeginSymbol[] = "veldarin_tune_begin", EvolveSymbol[] = "veldarin_tune_evolve";

// The rows of the members that reached their end and that no other member dominates (each
// once), by the first objective, then the second, then the row.
std::vector<std::string> Front(const Tuning& tuning, const State& state);

// The CSV's header: the tuned options, then the result columns.
std::string Header(const Tuning& tuning);

// The state as text after `head` (lines of '#', what makes two tunings the same), and back:
// the reason when the text is not a state of this tuning with this head.
std::string StateText(const State& state, std::string_view head);
std::string ReadState(const Tuning& tuning, std::string_view text, std::string_view head, State& state);

// The summary: "generations=50 flights=1632 front=12 unreached: time=40 fuel=2".
std::string SummaryLine(const State& state, std::size_t front);

}  // namespace tune
