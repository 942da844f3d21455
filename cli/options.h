// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QStringList>

#include "flight_setup.h"
#include "sweep.h"

namespace cli {

enum class Format { Summary, Text, Csv };

struct Options {
    study::FlightSetup flight;
    Format format = Format::Summary;
    bool quiet = false;
    std::string output;      // empty: stdout
    std::string plot;        // empty: no picture
    std::string plotFormat;  // "png" or "pdf"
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

    bool Sweeping() const { return !sweeps.empty() || !cases.options.empty(); }
};

struct Parsed {
    enum Action { Run, Help, Version, Usage } action = Run;
    Options options;
    std::string error;  // for Usage: one line, control bytes escaped
};

// arguments[0] is the program's name.
Parsed ParseArguments(const QStringList& arguments);

// The program's arguments are bytes: valid UTF-8 is read as text and any other byte kept
// as a code no text has, so that a file name comes back byte for byte.
QString ArgumentText(std::string_view bytes);
std::string ArgumentBytes(const QString& text);

// Control bytes and other unprintable characters as \xHH (\u{...} beyond one byte), so a
// message stays one readable line.
std::string Escaped(const QString& text);

std::string HelpText();
std::string VersionText();

}  // namespace cli
