// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include <pagmo/algorithms/nsga2.hpp>
#include <pagmo/batch_evaluators/member_bfe.hpp>
#include <pagmo/bfe.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include "flight_csv.h"
#include "sweep.h"

namespace tune {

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
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(to - from))
        return "FROM, TO and TO - FROM are within the float64 range";
    if (!(from < to)) return "FROM is below TO, so that there is a range to search";
    study::FlightSetup probe;
    for (double value : {from, to})
        if (std::string error = study::SetFlightOption(probe, option, value, Quoted(sim::ShortestText(value)));
            !error.empty())
            return error;
    return {};
}

std::string ObjectivesError(const study::FlightSetup& setup, const std::array<const Objective*, 2>& objectives) {
    for (const Objective* objective : objectives)
        if (setup.constant && objective->name == std::string_view("propellant"))
            return "the constant model spends no propellant: time,dv";
    return {};
}

bool PopulationFits(unsigned population) { return population >= 8 && population % 4 == 0; }

bool Reached(sim::RunEnd end) { return end == sim::RunEnd::TargetRadius || end == sim::RunEnd::TargetOrbit; }

namespace {

// A generation's seed from the tuning's: the same for a run and for one resumed at it.
unsigned SeedOf(std::uint32_t seed, unsigned generation) {
    std::uint64_t z = (std::uint64_t{seed} << 32 | generation) + 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return static_cast<unsigned>((z ^ (z >> 31)) >> 32);
}

std::size_t ColumnIndex(const char* name) {
    for (std::size_t k = 0; k < study::ResultColumns.size(); ++k)
        if (std::string_view(study::ResultColumns[k].name) == name) return k;
    return study::ResultColumns.size();
}

std::vector<std::string_view> Fields(std::string_view row) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = row.find(',', start);
        fields.push_back(row.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

std::optional<double> Number(std::string_view text) {
    double value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Decision vectors compared by their bits: the optimiser hands back the members it keeps as
// they were.
using Key = std::vector<std::uint64_t>;
Key KeyOf(const double* x, std::size_t n) {
    Key key(n);
    for (std::size_t k = 0; k < n; ++k) key[k] = std::bit_cast<std::uint64_t>(x[k]);
    return key;
}

struct Stopped {};

// What the flights of a generation leave: the rows by their decision vector, and the counts.
struct Evaluation {
    const Tuning* tuning = nullptr;
    std::map<Key, std::string> rows;
    std::uint64_t flights = 0;
    std::map<std::string, std::uint64_t> unreached;
};

// The flights as pagmo's problem: each batch flown on all cores.
class Flights {
public:
    Flights() = default;
    explicit Flights(Evaluation* evaluation) : e_(evaluation) {}

    pagmo::vector_double fitness(const pagmo::vector_double& x) const { return batch_fitness(x); }
    pagmo::vector_double::size_type get_nobj() const { return 2; }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
        std::pair<pagmo::vector_double, pagmo::vector_double> bounds;
        for (const Range& r : e_->tuning->ranges) {
            bounds.first.push_back(r.from);
            bounds.second.push_back(r.to);
        }
        return bounds;
    }
    bool has_batch_fitness() const { return true; }
    pagmo::vector_double batch_fitness(const pagmo::vector_double& dvs) const {
        const Tuning& t = *e_->tuning;
        const std::size_t n = t.ranges.size(), count = dvs.size() / n;
        study::Grid grid{t.base, {}};
        for (const Range& r : t.ranges) grid.cases.options.push_back(r.option);
        grid.cases.values = dvs;
        std::vector<std::size_t> indices(count);
        std::iota(indices.begin(), indices.end(), std::size_t{0});
        std::vector<std::optional<study::FlightResult>> results(count);
        study::FlyFlights(grid, indices, t.jobs, t.control, [&](std::size_t i, const study::FlightResult& result) {
            if (!result.interrupted) results[i] = result;
            return !result.interrupted;
        });
        pagmo::vector_double f(2 * count);
        std::array<std::size_t, 2> columns{ColumnIndex(t.objectives[0]->column), ColumnIndex(t.objectives[1]->column)};
        for (std::size_t i = 0; i < count; ++i) {
            if (!results[i]) throw Stopped{};
            const study::FlightResult& r = *results[i];
            const bool reached = Reached(r.end);
            for (std::size_t k = 0; k < 2; ++k) f[2 * i + k] = reached ? study::ResultColumns[columns[k]].value(r) : Worst;
            std::string row;
            study::AppendSweepRow(row, grid.Values(i), r);
            row.resize(row.size() - 2);  // the CRLF
            e_->rows[KeyOf(&dvs[i * n], n)] = std::move(row);
            ++e_->flights;
            if (!reached) ++e_->unreached[study::EndName(r.end)];
        }
        return f;
    }

private:
    Evaluation* e_ = nullptr;
};

// The state of the population the optimiser left, with the counts of the evaluation.
void Keep(const pagmo::population& pop, Evaluation& e, unsigned generation, State& state) {
    State next;
    next.generation = generation;
    const std::size_t n = e.tuning->ranges.size();
    for (const pagmo::vector_double& x : pop.get_x()) next.rows.push_back(e.rows.at(KeyOf(x.data(), n)));
    next.flights = e.flights;
    next.unreached = std::move(e.unreached);
    state = std::move(next);
}

}  // namespace

std::string ReadMember(const Tuning& tuning, std::string_view row, Member& member) {
    const std::vector<std::string_view> fields = Fields(row);
    const std::size_t n = tuning.ranges.size();
    if (fields.size() != n + study::ResultColumns.size()) return "a row of another tuning";
    member.x.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const std::optional<double> x = Number(fields[k]);
        if (!x || !(*x >= tuning.ranges[k].from && *x <= tuning.ranges[k].to)) return "a tuned value out of its range";
        member.x.push_back(*x);
    }
    member.reached = fields[n] == study::EndName(sim::RunEnd::TargetRadius) ||
                     fields[n] == study::EndName(sim::RunEnd::TargetOrbit);
    for (std::size_t k = 0; k < 2; ++k) {
        if (!member.reached) {
            member.f[k] = Worst;
            continue;
        }
        const std::optional<double> f = Number(fields[n + ColumnIndex(tuning.objectives[k]->column)]);
        if (!f) return "a row without its objectives";
        member.f[k] = *f;
    }
    return {};
}

bool Begin(const Tuning& tuning, State& state) {
    Evaluation e{&tuning, {}, 0, {}};
    try {
        const pagmo::population pop(pagmo::problem(Flights(&e)), pagmo::bfe(pagmo::member_bfe{}), tuning.population,
                                    SeedOf(tuning.seed, 0));
        Keep(pop, e, 0, state);
    } catch (const Stopped&) {
        return false;
    }
    return true;
}

bool Evolve(const Tuning& tuning, State& state) {
    Evaluation e{&tuning, {}, state.flights, state.unreached};
    const unsigned generation = state.generation + 1;
    const unsigned seed = SeedOf(tuning.seed, generation);
    pagmo::population pop(pagmo::problem(Flights(&e)), 0u, seed);
    for (const std::string& row : state.rows) {
        Member m;
        ReadMember(tuning, row, m);
        pop.push_back(m.x, {m.f[0], m.f[1]});
        e.rows[KeyOf(m.x.data(), m.x.size())] = row;
    }
    // Deb's mutation rate, one tuned value in a child on average; pagmo's crossover and indices.
    pagmo::nsga2 nsga2(1u, 0.95, 10., 1. / static_cast<double>(tuning.ranges.size()), 50., seed);
    nsga2.set_bfe(pagmo::bfe(pagmo::member_bfe{}));
    try {
        pop = nsga2.evolve(pop);
    } catch (const Stopped&) {
        return false;
    }
    Keep(pop, e, generation, state);
    return true;
}

std::vector<std::string> Front(const Tuning& tuning, const State& state) {
    std::vector<std::pair<Member, const std::string*>> reached;
    for (const std::string& row : state.rows) {
        Member m;
        if (ReadMember(tuning, row, m).empty() && m.reached) reached.emplace_back(std::move(m), &row);
    }
    auto dominates = [](const Member& a, const Member& b) {
        return a.f[0] <= b.f[0] && a.f[1] <= b.f[1] && (a.f[0] < b.f[0] || a.f[1] < b.f[1]);
    };
    std::vector<std::pair<std::array<double, 2>, std::string>> front;
    for (const auto& [m, row] : reached)
        if (std::none_of(reached.begin(), reached.end(), [&](const auto& other) { return dominates(other.first, m); }))
            front.emplace_back(m.f, *row);
    std::sort(front.begin(), front.end());
    front.erase(std::unique(front.begin(), front.end()), front.end());
    std::vector<std::string> rows;
    for (auto& [f, row] : front) rows.push_back(std::move(row));
    return rows;
}

std::string Header(const Tuning& tuning) {
    study::Grid grid{tuning.base, {}};
    for (const Range& r : tuning.ranges) grid.cases.options.push_back(r.option);
    std::string header;
    study::AppendSweepHeader(header, grid);
    return header;
}

std::string StateText(const State& state, std::string_view head) {
    std::string text(head);
    text += "# generation=" + std::to_string(state.generation) + "\n";
    text += "# flights=" + std::to_string(state.flights) + "\n";
    text += "# unreached=";
    for (const auto& [end, count] : state.unreached) text += end + ":" + std::to_string(count) + " ";
    text += "\n";
    for (const std::string& row : state.rows) text += row + "\n";
    return text;
}

std::string ReadState(const Tuning& tuning, std::string_view text, std::string_view head, State& state) {
    if (!text.starts_with(head)) return "it is the state of another tuning (other options, ranges, objectives, "
                                        "population or seed, or another version)";
    std::vector<std::string_view> lines;
    for (std::size_t start = head.size(); start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return "it is cut short";
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    State read;
    auto count = [](std::string_view line, std::string_view name, auto& value) {
        if (!line.starts_with(name)) return false;
        line.remove_prefix(name.size());
        const auto parsed = std::from_chars(line.data(), line.data() + line.size(), value);
        return !line.empty() && parsed.ec == std::errc() && parsed.ptr == line.data() + line.size();
    };
    if (lines.size() != 3 + tuning.population || !count(lines[0], "# generation=", read.generation) ||
        !count(lines[1], "# flights=", read.flights) || !lines[2].starts_with("# unreached="))
        return "it is damaged";
    std::string_view ends = lines[2].substr(std::string_view("# unreached=").size());
    for (std::size_t start = 0; start < ends.size();) {
        const std::size_t space = ends.find(' ', start), colon = ends.find(':', start);
        std::uint64_t n = 0;
        if (space == std::string_view::npos || colon > space ||
            !count(ends.substr(colon + 1, space - colon - 1), "", n))
            return "it is damaged";
        read.unreached[std::string(ends.substr(start, colon - start))] = n;
        start = space + 1;
    }
    for (std::size_t k = 3; k < lines.size(); ++k) {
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
    std::uint64_t total = 0;
    for (const auto& [end, count] : state.unreached) total += count;
    line += std::to_string(total);
    for (const auto& [end, count] : state.unreached) line += " " + end + "=" + std::to_string(count);
    return line;
}

}  // namespace tune
