// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QStringList>

#include "input_boxes.h"

namespace cli {

// One flight as the window would read it: the texts of both pages, the model, the sliders.
struct FlightSetup {
    sim::InputTexts texts = sim::ExampleInputTexts('.');
    bool constant = true;
    int accuracy = sim::example::AccuracySlider;
    int discret = sim::example::DiscretSlider;
};

// NAME=FROM:TO:COUNT, COUNT values evenly spaced from FROM to TO.
struct Sweep {
    std::string name;
    std::vector<double> values;
};

enum class Format { Summary, Text, Csv };

struct Options {
    FlightSetup flight;
    Format format = Format::Summary;
    bool quiet = false;
    std::string output;      // empty: stdout
    std::string plot;        // empty: no picture
    std::string plotFormat;  // "png" or "pdf"
    std::uint64_t maxEvaluations = 0;  // 0: no limit
    std::vector<Sweep> sweeps;
    unsigned jobs = 0;  // 0: one per core
};

struct Parsed {
    enum Action { Run, Help, Version, Usage } action = Run;
    Options options;
    std::string error;  // for Usage: one line, control bytes escaped
};

// arguments[0] is the program's name.
Parsed ParseArguments(const QStringList& arguments);

// Sets a flight option by its name without "--" from a value text, as on the command
// line. Returns the reason when the value is not accepted, empty when it is.
std::string SetFlightOption(FlightSetup& flight, const std::string& name, const std::string& value);
bool IsFlightOption(const std::string& name);

// A swept value as the text its flight reads: the shortest that reads back the same.
std::string SweepValueText(double value);

// Control bytes and other unprintable characters as \xHH (\u{...} beyond one byte), so a
// message stays one readable line.
std::string Escaped(const QString& text);

std::string HelpText();
std::string VersionText();

}  // namespace cli
