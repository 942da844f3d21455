// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <numeric>
#include <thread>

#include <sched.h>

#include "flight_csv.h"

namespace study {

std::vector<double> SweepValues(double from, double to, std::size_t count) {
    std::vector<double> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The last value is TO itself, not FROM plus a rounded span.
        const double step = static_cast<double>(i) / static_cast<double>(count > 1 ? count - 1 : 1);
        values.push_back(i + 1 == count && count > 1 ? to : from + (to - from) * step);
    }
    return values;
}

std::size_t Grid::size() const {
    if (!cases.options.empty()) return cases.size();
    std::size_t total = 1;
    for (const Sweep& s : sweeps) total *= s.values.size();
    return total;
}

std::vector<const FlightOption*> Grid::Columns() const {
    if (!cases.options.empty()) return cases.options;
    std::vector<const FlightOption*> columns;
    for (const Sweep& s : sweeps) columns.push_back(s.option);
    return columns;
}

std::vector<double> Grid::Values(std::size_t index) const {
    if (const std::size_t width = cases.options.size()) {
        const auto row = cases.values.begin() + static_cast<std::ptrdiff_t>(index * width);
        return {row, row + static_cast<std::ptrdiff_t>(width)};
    }
    std::vector<double> values(sweeps.size());
    for (std::size_t k = sweeps.size(); k-- > 0;) {
        values[k] = sweeps[k].values[index % sweeps[k].values.size()];
        index /= sweeps[k].values.size();
    }
    return values;
}

std::string Grid::Place(std::size_t index, std::string (*name)(const FlightOption&)) const {
    std::string place;
    const std::vector<const FlightOption*> columns = Columns();
    for (std::size_t k = 0; const double value : Values(index))
        place += (place.empty() ? "" : ", ") + name(*columns[k++]) + "=" + sim::ShortestText(value);
    return place;
}

std::string Grid::Flight(std::size_t index, FlightSetup& setup) const {
    setup = base;
    const std::vector<double> values = Values(index);
    const std::vector<const FlightOption*> columns = Columns();
    for (std::size_t k = 0; k < values.size(); ++k) {
        // The value's text is for a message only: formatting it for every flight took half of
        // the grid's share of a short flight.
        if (SetFlightOption(setup, *columns[k], values[k], {}).empty()) continue;
        return SetFlightOption(setup, *columns[k], values[k], sim::ShortestText(values[k]));
    }
    return {};
}

std::string Grid::UnusedError(const std::vector<const FlightOption*>& given, std::size_t& at) const {
    at = size();
    const std::vector<const FlightOption*> columns = Columns();
    // A model is no column: its options are used in every flight or in none.
    for (const FlightOption* option : given)
        if (std::string model = NotUsedText(*option, base); !model.empty()) return "--" + model;
    for (const FlightOption* option : columns)
        if (std::string model = NotUsedText(*option, base); !model.empty()) return "--" + model;
    struct Chosen {
        const FlightOption* option;
        bool varies, used = false;
        std::string reason;
        std::size_t unusedAt = SIZE_MAX;
    };
    std::vector<Chosen> open;
    for (const FlightOption* option : given)
        if (option->unused) open.push_back({option, false, false, {}, SIZE_MAX});
    for (const FlightOption* option : columns)
        if (option->unused) open.push_back({option, true, false, {}, SIZE_MAX});
    for (std::size_t i = 0; i < size() && !open.empty(); ++i) {
        // Every value was accepted: set as they are, without a message's text for each.
        FlightSetup setup = base;
        const std::vector<double> values = Values(i);
        for (std::size_t k = 0; k < columns.size(); ++k) columns[k]->set(setup, values[k]);
        for (Chosen& c : open) {
            if (c.used && (!c.varies || c.unusedAt != SIZE_MAX)) continue;
            if (std::string reason = c.option->unused(setup); reason.empty()) {
                c.used = true;
            } else if (c.reason.empty()) {
                c.reason = reason;
                c.unusedAt = i;
            }
        }
    }
    // A fixed option that a column can make used (--sun-angle with the shadow swept) counts as
    // used whatever share of the grid a part flies (a Dask chunk of no shadow): the columns are
    // tried at their default and, a switch, on.
    auto madeUsedByAColumn = [&](const FlightOption& option) {
        for (const FlightOption* column : columns)
            for (const double value : {column->get(FlightSetup{}), 1.0}) {
                if (value == 1 && column->kind != OptionKind::Switch) continue;
                FlightSetup setup = base;
                column->set(setup, value);
                if (option.unused(setup).empty()) return true;
            }
        return false;
    };
    for (const Chosen& c : open) {
        if (!c.used && (c.varies || !madeUsedByAColumn(*c.option))) return c.reason;
        if (c.varies && c.unusedAt != SIZE_MAX) {
            at = c.unusedAt;
            return c.reason;
        }
    }
    return {};
}

unsigned CoreCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void FlyFlights(const Grid& grid, const std::vector<std::size_t>& indices, unsigned jobs, const FlyControl& control,
                const FinishedFlight& finished) {
    std::atomic<std::size_t> next{0};
    std::mutex handing;
    std::atomic<bool> declined{false};
    auto stopped = [&] {
        return declined.load(std::memory_order_relaxed) ||
               (control.stop && control.stop->load(std::memory_order_relaxed) != 0);
    };
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs ? jobs : CoreCount(), indices.size()));
    // What a flight threw (out of memory) stops the others and is thrown here, after them.
    std::exception_ptr failure;
    {
        std::vector<std::jthread> workers;
        for (unsigned j = 0; j < threads; ++j)
            workers.emplace_back([&] {
                try {
                    for (std::size_t k; (k = next.fetch_add(1)) < indices.size() && !stopped();) {
                        FlightSetup setup;
                        // Every value was accepted and every thrust checked before the grid flies.
                        grid.Flight(indices[k], setup);
                        const FlightResult result = Fly(setup, control, {});
                        const std::lock_guard lock(handing);
                        if (!declined.load(std::memory_order_relaxed) && !finished(indices[k], result))
                            declined.store(true, std::memory_order_relaxed);
                    }
                } catch (...) {
                    const std::lock_guard lock(handing);
                    if (!failure) failure = std::current_exception();
                    declined.store(true, std::memory_order_relaxed);
                }
            });
    }
    if (failure) std::rethrow_exception(failure);
}

std::vector<FlightResult> FlyGrid(const Grid& grid, unsigned jobs, const FlyControl& control,
                                  std::atomic<std::size_t>& done) {
    std::vector<FlightResult> results(grid.size());
    std::vector<std::size_t> indices(results.size());
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    FlyFlights(grid, indices, jobs, control, [&](std::size_t index, const FlightResult& result) {
        results[index] = result;
        done.fetch_add(1);
        return true;
    });
    return results;
}

namespace {

double TimeOr(const std::optional<sim::Crossing>& c) {
    return c ? c->time : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

// The end's columns are the CSV's, of the same row: one moment of the flight.
template <std::size_t Column>
double EndColumn(const FlightResult& r) {
    return r.endRow[Column];
}

const std::vector<ResultColumn> ResultColumns = {
    {"end", ColumnKind::End, nullptr},
    {"flight_s", ColumnKind::Number, EndColumn<CsvColumn("time_s")>},
    {"radius_m", ColumnKind::Number, EndColumn<CsvColumn("radius_m")>},
    {"mass_kg", ColumnKind::Number, EndColumn<CsvColumn("mass_kg")>},
    {"propellant_kg", ColumnKind::Number, EndColumn<CsvColumn("propellant_kg")>},
    {"evaluations", ColumnKind::Count, [](const FlightResult& r) { return static_cast<double>(r.counts.evaluations); }},
    {"reference_s", ColumnKind::Number,
     [](const FlightResult& r) { return r.reference.value_or(std::numeric_limits<double>::quiet_NaN()); }},
    {"target_s", ColumnKind::Number, [](const FlightResult& r) { return TimeOr(r.events.target); }},
    {"fuel_s", ColumnKind::Number, [](const FlightResult& r) { return TimeOr(r.events.fuel); }},
    {"min_radius_m", ColumnKind::Number, [](const FlightResult& r) { return r.events.minRadius; }},
    {"a_m", ColumnKind::Number, EndColumn<CsvColumn("a_m")>},
    {"e", ColumnKind::Number, EndColumn<CsvColumn("e")>},
    {"dv_m_s", ColumnKind::Number, EndColumn<CsvColumn("dv_m_s")>},
};

std::string ColumnName(const FlightOption& option) {
    std::string name = option.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void AppendSweepHeader(std::string& out, const Grid& grid) {
    for (const FlightOption* option : grid.Columns()) out += ColumnName(*option) + ',';
    for (const ResultColumn& column : ResultColumns) {
        out += column.name;
        out += &column == &ResultColumns.back() ? "\r\n" : ",";
    }
}

void AppendSweepRow(std::string& out, const std::vector<double>& values, const FlightResult& r) {
    for (double value : values) {
        sim::AppendShortest(out, value);
        out += ',';
    }
    for (const ResultColumn& column : ResultColumns) {
        if (column.kind == ColumnKind::End) {
            out += EndName(r.end);
        } else {
            const double value = column.value(r);
            if (column.kind == ColumnKind::Count) out += std::to_string(static_cast<std::uint64_t>(value));
            else if (!std::isnan(value)) sim::AppendShortest(out, value);
        }
        out += &column == &ResultColumns.back() ? "\r\n" : ",";
    }
}

}  // namespace study
