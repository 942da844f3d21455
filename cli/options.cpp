// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cases.h"
#include "flight_csv.h"
#include "number_text.h"

namespace cli {

namespace {

using study::MaxGridFlights;

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += Escaped(text);
    quoted += '\'';
    return quoted;
}

bool WholeNumber(std::string_view text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

std::string SetFormat(Options& o, const std::string& value) {
    static constexpr std::pair<std::string_view, Format> words[] = {
        {"summary", Format::Summary}, {"text", Format::Text}, {"csv", Format::Csv}, {"oem", Format::Oem}};
    for (const auto& [word, format] : words)
        if (value == word) {
            o.format = format;
            return {};
        }
    return "--format is summary, text, csv or oem, not " + Quoted(value);
}

std::string SetEpoch(Options& o, const std::string& value) {
    sim::UtcEpoch epoch;
    if (std::string error = sim::ReadUtcEpoch(value, epoch); !error.empty())
        return "--epoch " + error + ", not " + Quoted(value);
    o.epoch = epoch;
    return {};
}

std::string SetOutput(Options& o, const std::string& value) {
    // "-" is standard output, as for every Unix tool.
    o.output = value == "-" ? "" : value;
    return value.empty() ? "--output takes a file name" : "";
}

std::string SetPlot(Options& o, const std::string& value) {
    const std::size_t dot = value.rfind('.');
    std::string suffix = dot == std::string::npos ? "" : value.substr(dot + 1);
    for (char& c : suffix) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (suffix != "png" && suffix != "pdf" && suffix != "svg")
        return "--plot takes a file name ending in .png, .pdf or .svg, not " + Quoted(value);
    o.plot = value;
    o.plotFormat = suffix;
    if (!o.output.empty() && o.output == o.plot) return "--plot and --output name the same file";
    return {};
}

std::string SetJobs(Options& o, const std::string& value) {
    std::uint64_t n = 0;
    if (!WholeNumber(value, n) || n == 0 || n > 1024) return "--jobs takes a whole number from 1 to 1024, not " + Quoted(value);
    o.jobs = static_cast<unsigned>(n);
    return {};
}

std::string SetResume(Options& o, const std::string&) {
    o.resume = true;
    return {};
}

std::string SetShard(Options& o, const std::string& value) {
    const auto slash = value.find('/');
    std::uint64_t k = 0, n = 0;
    if (slash == std::string::npos || !WholeNumber(value.substr(0, slash), k) ||
        !WholeNumber(value.substr(slash + 1), n) || n == 0 || n > MaxGridFlights || k >= n)
        return "--shard takes K/N, a whole number K from 0 to N-1, not " + Quoted(value);
    o.sharded = true;
    o.shard = static_cast<unsigned>(k);
    o.shards = static_cast<unsigned>(n);
    return {};
}

std::string SetCases(Options& o, const std::string& value) {
    if (value.empty()) return "--cases takes a file name";
    o.casesPath = value;
    if (std::string error = ReadCases(value, o.cases); !error.empty()) return Escaped(error);
    if (o.cases.size() > MaxGridFlights)
        return "--cases: the list has more than " + std::to_string(MaxGridFlights) + " flights";
    return {};
}

std::string SetMerge(Options& o, const std::string&) {
    o.merge = true;
    return {};
}

std::string SetQuiet(Options& o, const std::string&) {
    o.quiet = true;
    return o.format == Format::Text ? "" : "--quiet goes with --format text";
}

std::string SetObjectives(Options& o, const std::string& value) {
    const std::size_t comma = value.find(',');
    const tune::Objective* first = tune::FindObjective(std::string_view(value).substr(0, comma));
    const tune::Objective* second =
        comma == std::string::npos ? nullptr : tune::FindObjective(std::string_view(value).substr(comma + 1));
    if (!first || !second || first == second)
        return "--objectives takes two of time, propellant and dv, as time,propellant, not " + Quoted(value);
    o.objectives = {first, second};
    return {};
}

std::string SetPopulation(Options& o, const std::string& value) {
    std::uint64_t n = 0;
    if (!WholeNumber(value, n) || n > 100'000 || !tune::PopulationFits(static_cast<unsigned>(n)))
        return "--population takes a multiple of 4 from 8 to 100000 (NSGA-II pairs its parents four at a time), "
               "not " +
               Quoted(value);
    o.population = static_cast<unsigned>(n);
    return {};
}

std::string SetGenerations(Options& o, const std::string& value) {
    std::uint64_t n = 0;
    if (!WholeNumber(value, n) || n == 0 || n > 1'000'000)
        return "--generations takes a whole number from 1 to 1000000, not " + Quoted(value);
    o.generations = static_cast<unsigned>(n);
    return {};
}

std::string SetSeed(Options& o, const std::string& value) {
    std::uint64_t n = 0;
    if (!WholeNumber(value, n) || n > UINT32_MAX)
        return "--seed takes a whole number from 0 to 4294967295, not " + Quoted(value);
    o.seed = static_cast<std::uint32_t>(n);
    return {};
}

std::string Ignore(Options&, const std::string&) { return {}; }  // decided before the others, or after

constexpr unsigned AnyCommand = Fly | SweepCommand | Merge | TuneCommand;

// {columns} in a text stands for the CSV's columns.
constexpr OptionRow Rows[] = {
    {"format", 0, "FORMAT", nullptr, Fly | SweepCommand, HelpGroup::Output,
     "summary (default): the summary line;\n"
     "text: every output point as the window shows it, TIME;RADIUS;SPEED, then the summary line without the "
     "reference;\n"
     "csv: RFC 4180, a header row, then one row per state: {columns}, each value the shortest text that reads back "
     "the same float64; the first row is the start at time 0, then every output point and, in time order among "
     "them, a row at each crossing the summary names (target_s, fuel_s, the surface);\n"
     "oem: a CCSDS OEM 2.0 (KVN) of the same states from --epoch, in km and km/s",
     SetFormat},
    {"epoch", 0, "UTC", nullptr, Fly, HelpGroup::Output,
     "--format oem: the flight's start in UTC, YYYY-MM-DDThh:mm:ss[.fff]", SetEpoch},
    {"quiet", 0, nullptr, nullptr, Fly, HelpGroup::Output, "with --format text: the summary line only", SetQuiet},
    {"output", 'o', "FILE", nullptr, AnyCommand, HelpGroup::Output,
     "write the output to FILE, which is replaced only when the flight and the writing succeeded;\n"
     "- is standard output",
     SetOutput},
    {"plot", 0, "FILE", nullptr, Fly | TuneCommand, HelpGroup::Output,
     "draw the flight into FILE (.png, .pdf or .svg): the trajectory, and radius, speed, mass and the osculating "
     "semi-major axis and eccentricity against time in days (--tune: the front); needs no display",
     SetPlot},
    {"help", 'h', nullptr, nullptr, AnyCommand, HelpGroup::Output, "print this help and exit", Ignore},
    {"help-all", 0, nullptr, nullptr, AnyCommand, HelpGroup::Output,
     "print this help with the details: the files, the summary line, the reference, the sweep's journal and "
     "parts (the text of the man page), and exit",
     Ignore},
    {"version", 0, nullptr, nullptr, AnyCommand, HelpGroup::Output, "print the version and exit", Ignore},
    // Read after the rest, as it checks against them.
    {"sweep", 0, "NAME=FROM:TO:COUNT", nullptr, SweepCommand, HelpGroup::Sweeps,
     "fly COUNT values of the flight option NAME (without --, or named as its column: radius_end), evenly from "
     "FROM to TO, the last TO itself (for COUNT 1, TO is FROM); repeated, the grid is the product, the first "
     "sweep the outermost",
     Ignore},
    {"cases", 0, "FILE", nullptr, SweepCommand, HelpGroup::Sweeps,
     "fly the flights listed in FILE, a CSV made elsewhere (numpy, a Latin hypercube): a header of flight "
     "options (the sweep names, radius-end or radius_end), then one row of values per flight; the other "
     "options as given. A bad file is refused with its line number (status 2)",
     SetCases},
    {"jobs", 'j', "N", nullptr, SweepCommand | TuneCommand, HelpGroup::Sweeps,
     "flights at a time (default: one per core)", SetJobs},
    {"resume", 0, nullptr, nullptr, SweepCommand | TuneCommand, HelpGroup::Sweeps,
     "fly only the flights the journal of --output does not hold, then write the output (without a journal: "
     "every flight)",
     SetResume},
    {"shard", 0, "K/N", nullptr, SweepCommand, HelpGroup::Sweeps,
     "fly share K of N of the grid (K from 0 to N-1: flights K, K+N, K+2N, ...) and write a part file", SetShard},
    {"merge", 0, nullptr, "PART...", Merge, HelpGroup::Sweeps,
     "write the sweep of the part files of every share, the same bytes as one unsharded run", SetMerge},
    // Read after the rest, as it checks against them.
    {"tune", 0, "NAME=FROM:TO", nullptr, TuneCommand, HelpGroup::Tuning,
     "search the number option NAME (without --, or named as its column) from FROM to TO for the flights "
     "that reach their end in the least of both --objectives; repeated, the options are searched together. "
     "Writes the Pareto front as CSV: the tuned values, then a sweep's columns, by the first objective",
     Ignore},
    {"objectives", 0, "A,B", nullptr, TuneCommand, HelpGroup::Tuning,
     "the two objectives, of time (flight_s), propellant (propellant_kg) and dv (dv_m_s) (time,propellant)",
     SetObjectives},
    {"population", 0, "N", nullptr, TuneCommand, HelpGroup::Tuning,
     "flights of a generation, a multiple of 4 from 8 (32)", SetPopulation},
    {"generations", 0, "G", nullptr, TuneCommand, HelpGroup::Tuning, "generations after the first population (50)",
     SetGenerations},
    {"seed", 0, "S", nullptr, TuneCommand, HelpGroup::Tuning,
     "the seed of the first population and of every generation, 0 to 4294967295 (0)", SetSeed},
};

// What a name on the command line stands for: one of the three tables' rows.
struct Named {
    const study::FlightOption* flight = nullptr;
    const study::EndOption* end = nullptr;
    const OptionRow* row = nullptr;

    explicit operator bool() const { return flight || end || row; }
    bool TakesValue() const {
        return flight ? flight->kind != study::OptionKind::Switch : end ? true : row->valueName != nullptr;
    }
    bool operator==(const Named&) const = default;
};

Named FindLetter(char letter) {
    for (const OptionRow& row : Rows)
        if (row.letter && row.letter == letter) return {.row = &row};
    return {};
}

// A long name; a letter also serves as one (--h for -h), as it always has.
Named FindName(std::string_view name) {
    if (const study::FlightOption* option = study::FindFlightOption(name)) return {.flight = option};
    for (const study::EndOption& option : study::EndOptions)
        if (name == option.name) return {.end = &option};
    for (const OptionRow& row : Rows)
        if (name == row.name) return {.row = &row};
    return name.size() == 1 ? FindLetter(name[0]) : Named{};
}

struct Given {
    Named option;
    std::string value;  // empty for a flag
};

// --qlaw-weights WA,WE,WI: the three weights' rows at once.
constexpr const char* QLawWeights = "--qlaw-weights";
constexpr const char* QLawWeightRows[] = {"qlaw-weight-a", "qlaw-weight-e", "qlaw-weight-i"};
std::string GiveQLawWeights(const std::string& text, std::vector<Given>& given) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() != 3) return std::string(QLawWeights) + " takes WA,WE,WI, three weights, not " + Quoted(text);
    for (std::size_t k = 0; k < 3; ++k)
        given.push_back({{.flight = study::FindFlightOption(QLawWeightRows[k])}, parts[k]});
    return {};
}

// Splits the arguments into options and operands: --name VALUE, --name=VALUE, short letters
// run together (-hj4, -ofile, -o=file, -o file); "--" ends the options. A value is taken
// whatever it starts with, so "--v -1" is --v with -1.
std::string ReadArguments(const std::vector<std::string>& arguments, std::vector<Given>& given,
                          std::vector<std::string>& operands) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const bool hasNext = i + 1 < arguments.size();
        if (arg == "--") {
            operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        }
        if (arg.starts_with("--")) {
            const std::size_t equals = arg.find('=');
            const std::string shown = arg.substr(0, equals);
            if (shown == QLawWeights) {
                if (equals == std::string::npos && !hasNext) return shown + " needs a value";
                const std::string value = equals != std::string::npos ? arg.substr(equals + 1) : arguments[++i];
                if (std::string error = GiveQLawWeights(value, given); !error.empty()) return error;
                continue;
            }
            const Named option = FindName(std::string_view(shown).substr(2));
            if (!option) return "unknown option " + Quoted(shown);
            if (!option.TakesValue() && equals != std::string::npos) return Escaped(shown) + " takes no value";
            if (!option.TakesValue())
                given.push_back({option, {}});
            else if (equals != std::string::npos)
                given.push_back({option, arg.substr(equals + 1)});
            else if (hasNext)
                given.push_back({option, arguments[++i]});
            else
                return Escaped(shown) + " needs a value";
        } else if (arg.size() > 1 && arg[0] == '-') {
            for (std::size_t pos = 1; pos < arg.size(); ++pos) {
                const Named option = FindLetter(arg[pos]);
                if (!option) return "unknown option " + Quoted(arg);
                const std::string shown = std::string("-") + arg[pos];
                const bool rest = pos + 1 < arg.size();
                if (!option.TakesValue()) {
                    if (rest && arg[pos + 1] == '=') return shown + " takes no value";
                    given.push_back({option, {}});
                } else if (rest) {
                    given.push_back({option, arg.substr(arg[pos + 1] == '=' ? pos + 2 : pos + 1)});
                    break;
                } else if (hasNext) {
                    given.push_back({option, arguments[++i]});
                } else {
                    return shown + " needs a value";
                }
            }
        } else {
            operands.push_back(arg);
        }
    }
    return {};
}

// The last value given of an option: the last counts, as it would when typed over.
std::optional<std::string> Last(const std::vector<Given>& given, const Named& option) {
    for (auto it = given.rbegin(); it != given.rend(); ++it)
        if (it->option == option) return it->value;
    return std::nullopt;
}

bool IsGiven(const std::vector<Given>& given, const Named& option) { return Last(given, option).has_value(); }

std::string ParseSweep(const std::string& text, const Options& o, const std::vector<Given>& given,
                       study::Sweep& sweep) {
    const std::string what = "--sweep " + Quoted(text);
    const std::size_t equals = text.find('=');
    std::vector<std::string> range;
    for (std::size_t start = equals + 1;;) {  // the whole text without an '='
        const std::size_t colon = text.find(':', start);
        range.push_back(text.substr(start, colon == std::string::npos ? colon : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (equals == std::string::npos || equals == 0 || range.size() != 3) return what + " is not NAME=FROM:TO:COUNT";
    const std::string name = text.substr(0, equals);
    sweep.option = study::FindFlightOptionOrColumn(name);
    if (!sweep.option) return what + ": " + Quoted(name) + " is not a flight option";
    const std::string option = std::string("--") + sweep.option->name;
    if (sweep.option->kind == study::OptionKind::Choice || sweep.option->kind == study::OptionKind::Pair)
        return what + ": " + option + " is not swept: give " + option + ", one sweep for each";
    if (std::string unused = study::NotUsedText(*sweep.option, o.flight); !unused.empty()) return what + ": " + unused;
    if (IsGiven(given, {.flight = sweep.option}))
        return what + ": " + sweep.option->name + " is also given as " + option;

    const auto from = sim::TextToNumber(range[0], '.');
    const auto to = sim::TextToNumber(range[1], '.');
    std::uint64_t count = 0;
    if (!from || !to) return what + ": FROM and TO are numbers";
    if (!WholeNumber(range[2], count) || count == 0 || count > MaxGridFlights)
        return what + ": COUNT is a whole number from 1 to " + std::to_string(MaxGridFlights);
    if (count == 1 && *from != *to) return what + ": COUNT 1 flies FROM alone, so TO is FROM";
    // The values are FROM plus shares of the span, which must itself be a float64.
    if (!std::isfinite(*to - *from)) return what + ": TO - FROM is beyond the float64 range";
    sweep.values = study::SweepValues(*from, *to, count);
    study::FlightSetup probe;
    for (double value : sweep.values)
        if (std::string error = study::SetFlightOption(probe, *sweep.option, value, Quoted(sim::ShortestText(value)));
            !error.empty())
            return what + ": " + error;
    return {};
}

std::string ParseTune(const std::string& text, const Options& o, const std::vector<Given>& given, tune::Range& range) {
    const std::string what = "--tune " + Quoted(text);
    const std::size_t equals = text.find('='), colon = text.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || equals == 0 || colon == std::string::npos ||
        text.find(':', colon + 1) != std::string::npos)
        return what + " is not NAME=FROM:TO";
    const std::string name = text.substr(0, equals);
    range.option = study::FindFlightOptionOrColumn(name);
    if (!range.option) return what + ": " + Quoted(name) + " is not a flight option";
    const std::string option = std::string("--") + range.option->name;
    if (std::string unused = study::NotUsedText(*range.option, o.flight); !unused.empty())
        return what + ": " + unused;
    if (IsGiven(given, {.flight = range.option}))
        return what + ": " + range.option->name + " is also given as " + option;
    const auto from = sim::TextToNumber(text.substr(equals + 1, colon - equals - 1), '.');
    const auto to = sim::TextToNumber(text.substr(colon + 1), '.');
    if (!from || !to) return what + ": FROM and TO are numbers";
    if (std::string error = tune::RangeError(*range.option, *from, *to); !error.empty()) return what + ": " + error;
    range.from = *from;
    range.to = *to;
    return {};
}

// The length of the UTF-8 sequence at the start of bytes, 0 when it is not one; its code in `code`.
std::size_t Utf8Length(std::string_view bytes, char32_t& code) {
    const auto c = static_cast<unsigned char>(bytes[0]);
    code = c;
    if (c < 0x80) return 1;
    std::size_t n = 0;
    char32_t least = 0;
    if ((c & 0xE0) == 0xC0) n = 2, code = c & 0x1F, least = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, code = c & 0x0F, least = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, code = c & 0x07, least = 0x10000;
    else return 0;
    if (bytes.size() < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < least || code > 0x10FFFF || surrogate ? 0 : n;
}

// Code points a terminal would not show as themselves: controls, format characters (as
// U+202E, which turns the text around), line and paragraph separators, private use,
// noncharacters and U+FFFD, which stands for bytes that are not UTF-8.
bool Printable(char32_t c) {
    static constexpr struct {
        char32_t from, to;
    } hidden[] = {
        {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0xFFFD, 0xFFFD},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE007F}, {0xF0000, 0x10FFFF},
    };
    if ((c & 0xFFFE) == 0xFFFE) return false;  // U+FFFE, U+FFFF and their likes in every plane
    for (const auto& range : hidden)
        if (c >= range.from && c <= range.to) return false;
    return true;
}

}  // namespace

std::span<const OptionRow> OptionRows() { return Rows; }

std::string Escaped(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t n = Utf8Length(bytes.substr(i), c);
        if (n > 0 && Printable(c)) {
            out.append(bytes.substr(i, n));
        } else {
            // A byte that is not UTF-8 is shown as itself.
            if (n == 0) c = static_cast<unsigned char>(bytes[i]);
            char buffer[16];
            if (c < 0x100) std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
            else std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
            out += buffer;
        }
        i += n > 0 ? n : 1;
    }
    return out;
}

Parsed ParseArguments(const std::vector<std::string>& arguments) {
    Parsed parsed;
    auto usage = [&](const std::string& error) {
        parsed.action = Parsed::Usage;
        parsed.error = error;
        return parsed;
    };
    std::vector<Given> given;
    std::vector<std::string> operands;
    if (std::string error = ReadArguments(arguments, given, operands); !error.empty()) return usage(error);
    auto isSet = [&](const char* name) { return IsGiven(given, FindName(name)); };
    const bool merging = isSet("merge");
    if (!merging && !operands.empty()) return usage("unexpected argument " + Quoted(operands.front()));
    for (const auto& [name, action] :
         {std::pair{"help", Parsed::Help}, {"help-all", Parsed::HelpAll}, {"version", Parsed::Version}})
        if (isSet(name)) {
            parsed.action = action;
            return parsed;
        }

    Options& o = parsed.options;
    for (const study::FlightOption& option : study::FlightOptions)
        if (const auto value = Last(given, {.flight = &option}))
            if (std::string error = study::SetFlightOption(o.flight, option, *value, Quoted(*value)); !error.empty())
                return usage(error);
    for (const OptionRow& row : Rows)
        if (const auto value = Last(given, {.row = &row}))
            if (std::string error = row.apply(o, *value); !error.empty()) return usage(error);
    study::FlyControl control;
    for (const study::EndOption& option : study::EndOptions)
        if (const auto value = Last(given, {.end = &option}))
            if (std::string error = option.set(control, *value, Quoted(*value)); !error.empty()) return usage(error);
    o.maxEvaluations = control.maxEvaluations;
    o.surfaceRadius = control.surfaceRadius;

    // Which command the options chose, and what it does not take.
    const Command command = merging                            ? Merge
                            : isSet("tune")                    ? TuneCommand
                            : isSet("sweep") || isSet("cases") ? SweepCommand
                                                               : Fly;
    for (const Given& g : given) {
        const unsigned takenBy = g.option.row ? g.option.row->commands : Fly | SweepCommand | TuneCommand;
        if (takenBy & command) continue;
        const std::string name = std::string("--") + (g.option.flight ? g.option.flight->name
                                                      : g.option.end  ? g.option.end->name
                                                                      : g.option.row->name);
        if (command == Merge)
            return usage(g.option.flight ? "--merge takes no flight options, not " + name : "--merge takes no " + name);
        if (command == TuneCommand) return usage(name + " does not go with --tune");
        if (command == Fly) return usage(name + (takenBy == TuneCommand ? " goes with --tune" : " goes with --sweep"));
    }
    if (merging) {
        o.mergeParts = operands;
        if (o.mergeParts.empty()) return usage("--merge takes the part files to merge");
        return parsed;
    }
    // A model flies only the options it uses: another's would change nothing.
    for (const study::FlightOption& option : study::FlightOptions)
        if (IsGiven(given, {.flight = &option}))
            if (std::string unused = study::NotUsedText(option, o.flight); !unused.empty()) return usage("--" + unused);

    std::uint64_t flights = 1;
    for (const Given& g : given) {
        if (g.option.row != FindName("sweep").row) continue;
        study::Sweep s;
        if (std::string error = ParseSweep(g.value, o, given, s); !error.empty()) return usage(error);
        for (const study::Sweep& earlier : o.sweeps)
            if (earlier.option == s.option) return usage(std::string("--sweep ") + s.option->name + " is given twice");
        flights *= s.values.size();
        if (flights > MaxGridFlights)
            return usage("--sweep: the grid has more than " + std::to_string(MaxGridFlights) + " flights");
        o.sweeps.push_back(std::move(s));
    }
    if (!o.sweeps.empty() && !o.cases.options.empty()) return usage("--cases and --sweep do not go together");
    // A tuning's ranges are checked at their corners, as a sweep of their ends.
    std::vector<study::Sweep> corners;
    for (const Given& g : given) {
        if (g.option.row != FindName("tune").row) continue;
        tune::Range r;
        if (std::string error = ParseTune(g.value, o, given, r); !error.empty()) return usage(error);
        for (const tune::Range& earlier : o.tuned)
            if (earlier.option == r.option) return usage(std::string("--tune ") + r.option->name + " is given twice");
        o.tuned.push_back(r);
        corners.push_back({r.option, {r.from, r.to}});
    }
    if (command == TuneCommand) {
        if (std::string error = tune::ObjectivesError(o.flight, o.objectives); !error.empty())
            return usage("--objectives: " + error);
        if (o.resume && o.output.empty()) return usage("--resume needs the --output whose tuning it continues");
    }
    std::vector<const study::FlightOption*> varying = o.cases.options;
    for (const study::Sweep& s : o.sweeps) varying.push_back(s.option);
    for (const tune::Range& r : o.tuned) varying.push_back(r.option);
    if (std::string error = study::PhysicsError(o.flight, varying); !error.empty()) return usage(error);
    if (o.Sweeping()) {
        const char* what = o.sweeps.empty() ? "--cases" : "--sweep";
        if (o.format == Format::Text) return usage(std::string(what) + " writes CSV rows: --format text does not apply");
        if (o.format == Format::Oem) return usage(std::string(what) + " writes CSV rows: --format oem does not apply");
        if (!o.plot.empty()) return usage(std::string("--plot draws one flight, not a ") + what);
        for (const study::FlightOption* column : o.cases.options) {
            if (std::string unused = study::NotUsedText(*column, o.flight); !unused.empty())
                return usage("--cases: " + unused);
            if (IsGiven(given, {.flight = column}))
                return usage(std::string("--cases: ") + column->name + " is a column of the list and also given as --" +
                             column->name);
        }
        if (o.resume && o.output.empty()) return usage("--resume needs the --output whose journal it continues");
    }
    // An option that changes nothing is refused as another model's is: given, swept or a column.
    std::vector<const study::FlightOption*> fixed;
    for (const study::FlightOption& option : study::FlightOptions)
        if (IsGiven(given, {.flight = &option})) fixed.push_back(&option);
    std::vector<const study::FlightOption*> chosen = fixed;
    chosen.insert(chosen.end(), varying.begin(), varying.end());
    study::EndOnTheTargetOrbit(o.flight, chosen);
    const study::Grid grid{o.flight, o.tuned.empty() ? o.sweeps : corners, o.cases};
    auto place = [&](std::size_t at) {
        return grid.size() > 1
                   ? " at " + grid.Place(at, [](const study::FlightOption& f) { return std::string(f.name); })
                   : "";
    };
    std::size_t at = 0;
    if (std::string error = grid.UnusedError(fixed, at); !error.empty())
        return usage(error + (at < grid.size() ? place(at) : ""));
    if (std::find(chosen.begin(), chosen.end(), study::FindFlightOption("target-a")) != chosen.end())
        for (std::size_t i = 0; i < grid.size(); ++i) {
            study::FlightSetup setup;
            grid.Flight(i, setup);
            if (std::string error = study::TargetError(setup, o.surfaceRadius); !error.empty())
                return usage(error + place(i));
        }
    // The other formats count the time from the start: an epoch would change nothing.
    if (o.format == Format::Oem && !o.epoch)
        return usage("--format oem needs --epoch, the flight's start in UTC (YYYY-MM-DDThh:mm:ss[.fff])");
    if (o.format != Format::Oem && o.epoch)
        return usage("--epoch goes with --format oem: the other formats give the time in seconds from the start");
    return parsed;
}

}  // namespace cli
