// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flight.h"
#include "flight_setup.h"

namespace study {

// The most flights of one grid or list of cases, wherever it comes from (--sweep, --cases,
// --shard's N, Python): beyond it a mistyped count would take the machine's memory
// before the first row.
inline constexpr std::uint64_t MaxGridFlights = 1'000'000;

// NAME=FROM:TO:COUNT: COUNT values of one flight option, evenly from FROM to TO.
struct Sweep {
    const FlightOption* option = nullptr;
    std::vector<double> values;
};

// COUNT values from FROM to TO, the last TO itself.
std::vector<double> SweepValues(double from, double to, std::size_t count);

// Flights listed elsewhere (a design made with numpy, a Latin hypercube): the options
// of the columns and one row of their values per flight.
struct Cases {
    std::vector<const FlightOption*> options;
    std::vector<double> values;  // row after row

    std::size_t size() const { return options.empty() ? 0 : values.size() / options.size(); }
};

// The product of the sweeps over a base flight, the first sweep outermost; or, when
// cases has options, the cases' rows in their order.
struct Grid {
    FlightSetup base;
    std::vector<Sweep> sweeps;
    Cases cases = {};

    std::size_t size() const;
    // The options that vary from flight to flight, in the order of their columns.
    std::vector<const FlightOption*> Columns() const;
    std::vector<double> Values(std::size_t index) const;
    // The flight at index for a message: "tetta=170, accuracy=6", each option named by `name`.
    std::string Place(std::size_t index, std::string (*name)(const FlightOption&)) const;
    // The flight at index; the reason when one of its values is not accepted.
    std::string Flight(std::size_t index, FlightSetup& setup) const;
    // Why an option chosen changes nothing (UnusedText), or empty: one `given` (fixed for
    // every flight) that no flight uses and no column could, a varying one that a flight does
    // not use, whose rows would repeat. `at` is that flight where others use it, else size().
    std::string UnusedError(const std::vector<const FlightOption*>& given, std::size_t& at) const;
};

// Flies every flight of the grid, `jobs` at a time (0: one per core), and returns the
// results in grid order; a flight the stop flag kept from starting is left default.
// `done` counts the finished flights as they finish.
std::vector<FlightResult> FlyGrid(const Grid& grid, unsigned jobs, const FlyControl& control,
                                  std::atomic<std::size_t>& done);

// A flight of FlyFlights has finished: its index in the grid and its result. Returns
// false to start no further flight.
using FinishedFlight = std::function<bool(std::size_t index, const FlightResult& result)>;

// Flies the grid's flights at `indices`, `jobs` at a time (0: one per core), in the
// order given, and hands each result to `finished` as it comes, one call at a time.
// A flight the stop flag kept from starting is not handed on; one it cut short is, as
// interrupted.
void FlyFlights(const Grid& grid, const std::vector<std::size_t>& indices, unsigned jobs, const FlyControl& control,
                const FinishedFlight& finished);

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
