// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "flight.h"
#include "flight_spec.h"

namespace study {

// NAME=FROM:TO:COUNT: COUNT values of one flight option, evenly from FROM to TO.
struct Sweep {
    const FlightOption* option = nullptr;
    std::vector<double> values;
};

// COUNT values from FROM to TO, the last TO itself.
std::vector<double> SweepValues(double from, double to, std::size_t count);

// The product of the sweeps over a base flight, the first sweep outermost.
struct Grid {
    FlightSpec base;
    std::vector<Sweep> sweeps;

    std::size_t size() const;
    std::vector<double> Values(std::size_t index) const;
    // The flight at index; the reason when one of its values is not accepted.
    std::string Flight(std::size_t index, FlightSpec& spec) const;
};

// Flies every flight of the grid, `jobs` at a time (0: one per core), and returns the
// results in grid order; a flight the stop flag kept from starting is left default.
// `done` counts the finished flights as they finish.
std::vector<FlightResult> FlyGrid(const Grid& grid, unsigned jobs, const FlyControl& control,
                                  std::atomic<std::size_t>& done);
// The same for `total` flights that flight(index, spec) sets up, every one accepted and
// its thrust checked: a grid's, or a list of cases.
std::vector<FlightResult> FlyEach(std::size_t total, const std::function<void(std::size_t, FlightSpec&)>& flight,
                                  unsigned jobs, const FlyControl& control, std::atomic<std::size_t>& done);

unsigned CoreCount();

// The columns of a sweep's row after the swept values, in order. A column's value is
// NaN where the flight has none (the row leaves it empty).
enum class ColumnKind { End, Number, Count };
struct ResultColumn {
    const char* name;
    ColumnKind kind;
    double (*value)(const FlightResult&);  // Number and Count
};
extern const std::vector<ResultColumn> ResultColumns;

// A swept option's column: its name with '_' for '-', as the result columns are named.
std::string ColumnName(const FlightOption& option);

// The sweep's CSV: the swept options, then the result of each flight.
void AppendSweepHeader(std::string& out, const Grid& grid);
void AppendSweepRow(std::string& out, const std::vector<double>& values, const FlightResult& result);

}  // namespace study
