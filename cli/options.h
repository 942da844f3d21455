// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flight_setup.h"
#include "oem_text.h"
#include "sweep.h"
#include "tuning.h"

namespace cli {

enum class Format { Summary, Text, Csv, Oem };

// The options of all three commands, which the options themselves choose (--sweep or
// --cases, --merge, else one flight); each option's row says which commands take it.
struct Options {
    study::FlightSetup flight;
    Format format = Format::Summary;
    std::optional<sim::UtcEpoch> epoch;  // --epoch: the OEM's start
    bool quiet = false;
    std::string output;      // empty: stdout
    std::string plot;        // empty: no picture
    std::string plotFormat;  // "png", "pdf" or "svg"
    std::uint64_t maxEvaluations = 0;  // 0: no limit
    double surfaceRadius = 0;          // m; 0: no surface
    std::vector<study::Sweep> sweeps;
    study::Cases cases;       // --cases: flown instead of a grid of sweeps
    std::string casesPath;
    unsigned jobs = 0;  // 0: one per core
    bool resume = false;
    bool sharded = false;            // --shard K/N: a part file of share K of N
    unsigned shard = 0, shards = 1;
    bool merge = false;              // --merge: the parts are mergeParts
    std::vector<std::string> mergeParts;
    std::vector<tune::Range> tuned;  // --tune: the options searched, the command a tuning
    std::array<const tune::Objective*, 2> objectives{&tune::Objectives[0], &tune::Objectives[1]};
    unsigned population = 32, generations = 50;
    std::uint32_t seed = 0;

    bool Sweeping() const { return !sweeps.empty() || !cases.options.empty(); }
};

struct Parsed {
    enum Action { Run, Help, HelpAll, Version, Usage } action = Run;
    Options options;
    std::string error;  // for Usage: one line, control bytes escaped
};

// The program's arguments as the bytes they are; arguments[0] is the program's name.
Parsed ParseArguments(const std::vector<std::string>& arguments);

// Control bytes, other unprintable characters and bytes that are not UTF-8 as \xHH
// (\u{...} beyond one byte), so a message stays one readable line.
std::string Escaped(std::string_view bytes);

// The options' lines of --help, by group; `all` adds the details the man page also has.
std::string HelpText(bool all);
std::string VersionText();

// The commands, which the options themselves choose: one flight, a sweep (--sweep or
// --cases), a merge of parts (--merge), a tuning (--tune).
enum Command : unsigned { Fly = 1, SweepCommand = 2, Merge = 4, TuneCommand = 8 };
enum class HelpGroup { Output, Sweeps, Tuning };

// The command line's own options, besides the flight options and the end options (study/),
// in the order --help lists them and they are applied: each with what it does to the options.
struct OptionRow {
    const char* name;
    char letter;            // a short form, or 0
    const char* valueName;  // nullptr for a flag
    const char* operands;   // what follows a flag in --help (PART...), or nullptr
    unsigned commands;      // the Commands that take it
    HelpGroup group;
    const char* help;
    std::string (*apply)(Options& o, const std::string& value);  // the reason when the value is refused
};
std::span<const OptionRow> OptionRows();

}  // namespace cli
