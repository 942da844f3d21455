// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include "flight_csv.h"
#include "sweep.h"

namespace tune {

// Keeps a tuning's population as text and reads it back. Each member is one CSV row, the tuned
// values first and the result columns after them. ReadMember turns such a row into the numbers the
// optimiser and Front compare, and ReadState uses it to check every row of a saved state.
// StateText and ReadState share one layout (head, three '#' lines, one row a member), so a change
// to one needs the same change in the other. The checking and reading functions return a reason as
// text, and an empty string means success.
const Objective* FindObjective(std::string_view name) {
    for (const Objective& objective : Objectives)
        if (name == objective.name) return &objective;
    return nullptr;
}

namespace {

std::string Quoted(std::string text) {
    text.insert(text.begin(), '\'');
    text.push_back('\'');
    return text;
}

}  // namespace

std::string RangeError(const study::FlightOption& option, double from, double to) {
    const std::string name = std::string("--") + option.name;
    if (option.kind != study::OptionKind::Number) return name + " is not a number over a range: sweep it, or give it";
    // The difference is tested too, because two finite ends can lie too far apart: -1e308 to 1e308
    // spans 2e308, which overflows to infinity.
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(to - from))
        return "FROM, TO and TO - FROM are within the float64 range";
    if (!(from < to)) return "FROM is below TO, so that there is a range to search";
    // The option's own checks judge both ends on a throwaway setup, so the tuning's base stays as
    // it was. Values between the ends are not tried here.
    study::FlightSetup probe;
    for (double value : {from, to})
        if (std::string error = study::SetFlightOption(probe, option, value, Quoted(sim::ShortestText(value)));
            !error.empty())
            return error;
    return {};
}

// Both pointers are dereferenced, so neither may be null.
std::string ObjectivesError(const study::FlightSetup& setup, const std::array<const Objective*, 2>& objectives) {
    for (const Objective* objective : objectives)
        if (setup.constant && objective->name == std::string_view("propellant"))
            return "the constant model spends no propellant: tune time and dv instead (time,dv)";
    return {};
}

// 8, 12 and 32 pass; 0, 4 and 10 do not.
bool PopulationFits(unsigned population) { return population >= 8 && population % 4 == 0; }

// ReadMember tests the same two ends by their words in a row, so the two places must change
// together.
bool Reached(sim::RunEnd end) { return end == sim::RunEnd::TargetRadius || end == sim::RunEnd::TargetOrbit; }

namespace {

// Splits at every comma, with no quoting. Empty cells count: "1,,3" gives three fields, and an
// empty row gives one empty field. The views point into the row's text, which must outlive them.
std::vector<std::string_view> Fields(std::string_view row) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = row.find(',', start);
        fields.push_back(row.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// The whole text has to be the number: "1.5x", "1.5 " and an empty cell give nothing, as does a
// value beyond a double's range.
std::optional<double> Number(std::string_view text) {
    double value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

study::RowColumns RowColumnsOf(const Tuning& tuning) {
    study::Grid corners{tuning.base, {}};
    // A range of 1..5 goes in as a sweep over the two values 1 and 5.
    for (const Range& r : tuning.ranges) corners.sweeps.push_back({r.option, {r.from, r.to}});
    return study::RowColumnsOf(corners);
}

std::size_t ObjectiveColumn(const Objective& objective) {
    for (std::size_t k = 0; k < study::ResultColumns.size(); ++k)
        if (std::string_view(study::ResultColumns[k].name) == objective.column) return k;
    // One past the last place stands for a column that is not in the table, so check it before
    // using it as an index.
    return study::ResultColumns.size();
}

// On a failure the member may be half filled; use it only when the returned reason is empty.
std::string ReadMember(const Tuning& tuning, std::string_view row, Member& member) {
    const std::vector<std::string_view> fields = Fields(row);
    const std::size_t n = tuning.ranges.size();
    // Two ranges and ten columns need exactly twelve cells. The indexing below relies on this
    // count.
    if (fields.size() != n + tuning.columns.size()) return "a row of another tuning";
    member.x.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const std::optional<double> x = Number(fields[k]);
        // Both ends of the range are allowed. Written as a negation, the test also refuses a NaN,
        // which fails every comparison.
        if (!x || !(*x >= tuning.ranges[k].from && *x <= tuning.ranges[k].to)) return "a tuned value out of its range";
        member.x.push_back(*x);
    }
    // The first result cell, right after the tuned values, holds the word of the flight's end.
    member.reached =
        fields[n] == study::EndName(sim::RunEnd::TargetRadius) || fields[n] == study::EndName(sim::RunEnd::TargetOrbit);
    for (std::size_t k = 0; k < 2; ++k) {
        // The objective cells of an unreached flight are not looked at, so they may be blank.
        if (!member.reached) {
            member.f[k] = Worst;
            continue;
        }
        // By its name: the search module holds a copy of the table of columns. An objective's
        // column is in every row.
        const auto column = std::find_if(tuning.columns.begin(), tuning.columns.end(), [&](const auto* c) {
            return std::string_view(c->name) == tuning.objectives[k]->column;
        });
        // Result columns start after the n tuned values: with two ranges, the column at place 3 is
        // cell 5.
        const std::optional<double> f = Number(fields[n + static_cast<std::size_t>(column - tuning.columns.begin())]);
        if (!f) return "a row without its objectives";
        member.f[k] = *f;
    }
    return {};
}

std::vector<std::string> Front(const Tuning& tuning, const State& state) {
    // The pointers refer to the state's own rows, so a row is copied only once it is on the front.
    std::vector<std::pair<Member, const std::string*>> reached;
    for (const std::string& row : state.rows) {
        Member m;
        if (ReadMember(tuning, row, m).empty() && m.reached) reached.emplace_back(std::move(m), &row);
    }
    // No worse in both objectives and better in at least one. (100, 5) dominates (100, 6), but
    // equal members do not dominate each other, so a member may safely be compared with itself
    // below.
    auto dominates = [](const Member& a, const Member& b) {
        return a.f[0] <= b.f[0] && a.f[1] <= b.f[1] && (a.f[0] < b.f[0] || a.f[1] < b.f[1]);
    };
    std::vector<std::pair<std::array<double, 2>, std::string>> front;
    for (const auto& [m, row] : reached)
        if (std::none_of(reached.begin(), reached.end(), [&](const auto& other) { return dominates(other.first, m); }))
            front.emplace_back(m.f, *row);
    // Pairs compare by the objectives and then by the row's text. The sort also puts equal rows
    // side by side, which unique needs. Different rows with the same objectives all stay.
    std::sort(front.begin(), front.end());
    front.erase(std::unique(front.begin(), front.end()), front.end());
    std::vector<std::string> rows;
    for (auto& [f, row] : front) rows.push_back(std::move(row));
    return rows;
}

std::string Header(const Tuning& tuning) {
    study::Grid grid{tuning.base, {}};
    // The order of the ranges is the order in which ReadMember takes the leading cells.
    for (const Range& r : tuning.ranges) grid.cases.options.push_back(r.option);
    std::string header;
    study::AppendSweepHeader(header, grid, tuning.columns);
    return header;
}

std::string StateText(const State& state, std::string_view head) {
    std::string text(head);
    text += "# generation=" + std::to_string(state.generation) + "\n";
    text += "# flights=" + std::to_string(state.flights) + "\n";
    text += "# unreached=";
    // Each count ends with a space, the last one too, as in "fuel:2 time:40 ". ReadState looks for
    // that space.
    for (const auto& [end, count] : state.unreached) text += end + ":" + std::to_string(count) + " ";
    text += "\n";
    for (const std::string& row : state.rows) text += row + "\n";
    return text;
}

std::string ReadState(const Tuning& tuning, std::string_view text, std::string_view head, State& state) {
    if (!text.starts_with(head))
        return "it is the state of another tuning (other options, ranges, objectives, "
               "population or seed, or another version)";
    std::vector<std::string_view> lines;
    for (std::size_t start = head.size(); start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // Each line must end with a line break, so a text cut inside a line is caught here. One
        // cut between lines fails the line count below.
        if (end == std::string_view::npos) return "it is cut short";
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Everything is read into a local state and moved out at the end, so a failure leaves the
    // caller's state untouched.
    State read;
    // Reads a line made of the name and then a whole number right up to the line's end; the type
    // of value sets the range accepted.
    auto count = [](std::string_view line, std::string_view name, auto& value) {
        if (!line.starts_with(name)) return false;
        line.remove_prefix(name.size());
        const auto parsed = std::from_chars(line.data(), line.data() + line.size(), value);
        return !line.empty() && parsed.ec == std::errc() && parsed.ptr == line.data() + line.size();
    };
    // A population of 32 needs 35 lines. The size is tested first, so that lines[0] to lines[2]
    // exist when they are read.
    if (lines.size() != 3 + tuning.population || !count(lines[0], "# generation=", read.generation) ||
        !count(lines[1], "# flights=", read.flights) || !lines[2].starts_with("# unreached="))
        return "it is damaged";
    std::string_view ends = lines[2].substr(std::string_view("# unreached=").size());
    for (std::size_t start = 0; start < ends.size();) {
        // A missing colon is npos, which is greater than any space found, so the test below
        // refuses it like a colon that belongs to a later entry.
        const std::size_t space = ends.find(' ', start), colon = ends.find(':', start);
        std::uint64_t n = 0;
        if (space == std::string_view::npos || colon > space ||
            !count(ends.substr(colon + 1, space - colon - 1), "", n))
            return "it is damaged";
        read.unreached[std::string(ends.substr(start, colon - start))] = n;
        start = space + 1;
    }
    for (std::size_t k = 3; k < lines.size(); ++k) {
        // A build before the tuning's flights had the plane's or the transfer's columns wrote
        // rows without them.
        const std::size_t width = tuning.ranges.size() + tuning.columns.size(), cells = Fields(lines[k]).size();
        // Tested ahead of ReadMember, which would refuse the row too, but without telling the user
        // what to do.
        if (cells != width)
            return "it is of a veldarin-flight with other result columns (rows of " + std::to_string(cells) +
                   " cells, not " + std::to_string(width) + "): delete it to tune again";
        Member m;
        if (std::string error = ReadMember(tuning, lines[k], m); !error.empty()) return "it is damaged: " + error;
        read.rows.emplace_back(lines[k]);
    }
    state = std::move(read);
    return {};
}

std::string SummaryLine(const State& state, std::size_t front) {
    std::string line = "generations=" + std::to_string(state.generation) + " flights=" + std::to_string(state.flights) +
                       " front=" + std::to_string(front) + " unreached=";
    // The total goes before its parts, in the map's alphabetical order: 40 of time and 2 of fuel
    // give "unreached=42 fuel=2 time=40".
    std::uint64_t total = 0;
    for (const auto& [end, count] : state.unreached) total += count;
    line += std::to_string(total);
    for (const auto& [end, count] : state.unreached) line += " " + end + "=" + std::to_string(count);
    return line;
}

}  // namespace tune
