// SPDX-License-Identifier: GPL-3.0-or-later
// The search itself, apart from the rest of the tuning: pagmo and what it loads (TBB, Boost's
// serialization) take about 12 ms to start, which a program that only flies should not pay.
#include <bit>
#include <map>
#include <numeric>
#include <optional>
#include <utility>

#include <pagmo/algorithms/nsga2.hpp>
#include <pagmo/batch_evaluators/member_bfe.hpp>
#include <pagmo/bfe.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include "sweep.h"
#include "tuning.h"

namespace tune {

namespace {

// A generation's seed from the tuning's: the same for a run and for one resumed at it.
unsigned SeedOf(std::uint32_t seed, unsigned generation) {
    std::uint64_t z = (std::uint64_t{seed} << 32 | generation) + 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return static_cast<unsigned>((z ^ (z >> 31)) >> 32);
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
        const std::array<std::size_t, 2> columns{ObjectiveColumn(*t.objectives[0]), ObjectiveColumn(*t.objectives[1])};
        for (std::size_t i = 0; i < count; ++i) {
            if (!results[i]) throw Stopped{};
            const study::FlightResult& r = *results[i];
            const bool reached = Reached(r.end);
            for (std::size_t k = 0; k < 2; ++k)
                f[2 * i + k] = reached ? study::ResultColumns[columns[k]].value(r) : Worst;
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

}  // namespace tune
