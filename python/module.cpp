// SPDX-License-Identifier: GPL-3.0-or-later
// veldarin._veldarin: the headless flights of study/ for the Python package around it.
// Options arrive as the keyword arguments of veldarin.fly and veldarin.sweep, results
// leave as numpy arrays; the package's Python side gives them their shape.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "flight.h"
#include "flight_csv.h"
#include "flight_setup.h"
#include "kept_points.h"
#include "number_text.h"
#include "sweep.h"
#include "transfer_dynamics.h"
#include "tuning.h"

namespace py = pybind11;

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A keyword names an option with '_' for the command line's '-'.
std::string OptionName(std::string keyword) {
    std::replace(keyword.begin(), keyword.end(), '_', '-');
    return keyword;
}

std::string KeywordName(const study::FlightOption& option) { return study::ColumnName(option); }

// True and False, also numpy's: a switch's values, and no number's.
bool IsBool(py::handle value) {
    // Kept for the life of the process, as the module is.
    static PyObject* const numpyBool = py::object(py::module_::import("numpy").attr("bool_")).release().ptr();
    return py::isinstance<py::bool_>(value) || PyObject_IsInstance(value.ptr(), numpyBool) == 1;
}

// A number as Python and numpy have them: not a text, not True or False, and not an array,
// whose one element would otherwise pass as a number.
bool IsNumber(py::handle value) {
    return !py::isinstance<py::str>(value) && !IsBool(value) && !py::isinstance<py::array>(value) &&
           PyNumber_Check(value.ptr());
}

// A value as the command line reads it: a text through the option's text conversion, a
// number as the float64 it is (as a sweep's values fly), True or False as a switch on or
// off, anything else by its str(), which the option refuses.
// The command line's bare switch reaches the option as an empty text; from Python an empty
// text is no value of a switch (a missing cell), and is refused with the values it takes.
std::string EmptySwitchError(const study::FlightOption& option, const std::string& text) {
    if (option.kind != study::OptionKind::Switch || !text.empty()) return {};
    study::FlightSetup probe;
    return study::SetFlightOption(probe, option, std::numeric_limits<double>::quiet_NaN(), Quoted(text));
}

void SetOption(study::FlightSetup& setup, const study::FlightOption& option, py::handle value) {
    std::string error;
    if (IsBool(value) && option.kind == study::OptionKind::Switch) {
        error = study::SetFlightOption(setup, option, PyObject_IsTrue(value.ptr()) == 1 ? 1.0 : 0.0,
                                       Quoted(py::str(value)));
        if (!error.empty()) throw py::value_error(error);
        return;
    }
    const bool number =
        IsNumber(value) && option.kind != study::OptionKind::Choice && option.kind != study::OptionKind::Pair;
    const double x = number ? PyFloat_AsDouble(value.ptr()) : 0;
    if (number && !PyErr_Occurred()) {
        error = study::SetFlightOption(setup, option, x, Quoted(sim::ShortestText(x)));
    } else {
        PyErr_Clear();  // an int beyond the float64 range is read as its text, and refused there
        const std::string text = py::str(value);
        error = EmptySwitchError(option, text);
        if (error.empty()) error = study::SetFlightOption(setup, option, text, Quoted(text));
    }
    if (!error.empty()) throw py::value_error(error);
}

// An option whose default --help calls "none" (no target orbit): None gives it.
bool NoneIsDefault(const study::FlightOption& option) {
    return option.defaultText && std::string_view(option.defaultText) == "none";
}

const study::EndOption* FindEndOption(const std::string& name) {
    for (const study::EndOption& option : study::EndOptions)
        if (name == option.name) return &option;
    return nullptr;
}

// The flight and how it may end early (without the stop flag, which is the call's own),
// and the flight options given.
struct Request {
    study::FlightSetup setup;
    study::FlyControl control;
    std::vector<const study::FlightOption*> given;

    bool Given(const study::FlightOption* option) const {
        return std::find(given.begin(), given.end(), option) != given.end();
    }
};

// Two keywords of one option (sun_angle and sun-angle): which would fly is not for the
// order of a dict to say.
void RefuseTwoSpellings(std::vector<std::pair<const void*, std::string>>& seen, const void* option,
                        const std::string& keyword) {
    for (const auto& [earlier, spelling] : seen)
        if (earlier == option) throw py::value_error(spelling + " and " + keyword + " name one option: give it once");
    seen.emplace_back(option, keyword);
}

Request ReadOptions(const py::dict& options, const char* caller) {
    Request request;
    std::vector<std::pair<const void*, std::string>> seen;
    for (const auto& [key, value] : options) {
        const std::string keyword = py::str(key);
        const std::string name = OptionName(keyword);
        if (const study::FlightOption* option = study::FindFlightOption(name)) {
            RefuseTwoSpellings(seen, option, keyword);
            if (value.is_none() && NoneIsDefault(*option)) continue;
            SetOption(request.setup, *option, value);
            request.given.push_back(option);
        } else if (const study::EndOption* end = FindEndOption(name)) {
            RefuseTwoSpellings(seen, end, keyword);
            if (value.is_none()) continue;  // the default: no such end
            const std::string text = py::str(value);
            if (std::string error = end->set(request.control, text, Quoted(text)); !error.empty())
                throw py::value_error(error);
        } else {
            throw py::type_error(std::string(caller) + "() got an unexpected keyword argument '" + keyword + "'");
        }
    }
    // As the command line refuses it: the model would fly without it.
    for (const study::FlightOption* option : request.given)
        if (std::string unused = study::NotUsedText(*option, request.setup); !unused.empty())
            throw py::value_error("--" + unused);
    return request;
}

study::FlyControl WithStop(study::FlyControl control, const std::atomic<int>& stop) {
    control.stop = &stop;
    return control;
}

// Ctrl-C during a flight. Python's own handler only marks the signal for the interpreter,
// which cannot look while a flight holds the thread; ours, in front of it, also raises the
// flights' stop flag at once. Only the main thread sees KeyboardInterrupt, so only its
// flights are stopped; those of other threads fly on.
std::atomic<int> interruption{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction pythonsHandler {};

extern "C" void OnInterrupt(int signal) {
    interruption.store(1, std::memory_order_relaxed);
    pythonsHandler.sa_handler(signal);
}

// Runs work without the GIL, its stop flag raised by Ctrl-C, and raises KeyboardInterrupt
// (or what else Python's handler raises) after it when it was interrupted.
void RunInterruptibly(const std::function<void(const std::atomic<int>& stop)>& work) {
    const std::atomic<int> never{0};
    const bool mainThread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>() ==
                            PyThread_get_thread_ident();
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    // Python's handler, unless SIGINT is ignored or left to kill the process.
    const bool catching = mainThread && !(current.sa_flags & SA_SIGINFO) && current.sa_handler != SIG_IGN &&
                          current.sa_handler != SIG_DFL && current.sa_handler != OnInterrupt;
    if (catching) {
        pythonsHandler = current;
        interruption.store(0, std::memory_order_relaxed);
        struct sigaction ours = current;
        ours.sa_handler = OnInterrupt;
        sigaction(SIGINT, &ours, nullptr);
    }
    std::exception_ptr failure;
    {
        py::gil_scoped_release release;
        try {
            work(catching ? interruption : never);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (catching) sigaction(SIGINT, &pythonsHandler, nullptr);
    if (failure) std::rethrow_exception(failure);
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

sim::FlightParams CheckedParams(const study::FlightSetup& setup, const std::string& where) {
    sim::FlightParams fp;
    if (!study::MakeParams(setup, fp)) throw py::value_error("the thrust is beyond the float64 range" + where);
    return fp;
}

py::dict Counts(const sim::RunCounts& c) {
    py::dict counts;
    counts["points"] = c.points;
    counts["steps"] = c.steps;
    counts["rejected"] = c.rejected;
    counts["backward"] = c.backward;
    counts["evaluations"] = c.evaluations;
    return counts;
}

// The result columns of one flight: the end's word, the numbers (None for NaN), the counts.
py::dict ResultValues(const study::FlightResult& result) {
    py::dict values;
    for (const study::ResultColumn& column : study::ResultColumns) {
        if (column.kind == study::ColumnKind::End) {
            values[column.name] = study::EndName(result.end);
            continue;
        }
        const double value = column.value(result);
        if (column.kind == study::ColumnKind::Count) values[column.name] = static_cast<std::uint64_t>(value);
        else if (std::isnan(value)) values[column.name] = py::none();
        else values[column.name] = value;
    }
    return values;
}

// Where in the grid: " at tetta=170, accuracy=6" (" in case 3" for a list of cases).
std::string Where(const study::Grid& grid, std::size_t index) {
    if (!grid.cases.options.empty()) return " in case " + std::to_string(index);
    const std::string place = grid.Place(index, study::ColumnName);
    return place.empty() ? place : " at " + place;
}

// The options given and those the grid varies.
std::vector<const study::FlightOption*> Chosen(const study::Grid& grid, const Request& request) {
    std::vector<const study::FlightOption*> chosen = request.given, varying = grid.Columns();
    chosen.insert(chosen.end(), varying.begin(), varying.end());
    return chosen;
}

// As the command line refuses them: an option given or varied that changes nothing, a target
// orbit that cannot be reached.
void CheckChosen(const study::Grid& grid, const Request& request) {
    std::size_t at = 0;
    if (std::string error = grid.UnusedError(request.given, at); !error.empty())
        throw py::value_error(error + (at < grid.size() ? Where(grid, at) : ""));
    const std::vector<const study::FlightOption*> chosen = Chosen(grid, request);
    if (std::find(chosen.begin(), chosen.end(), study::FindFlightOption("target-a")) == chosen.end()) return;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        study::FlightSetup setup;
        grid.Flight(i, setup);
        if (std::string error = study::TargetError(setup, request.control.surfaceRadius); !error.empty())
            throw py::value_error(error + Where(grid, i));
    }
}

py::dict Fly(const py::dict& options, bool keepPoints) {
    Request request = ReadOptions(options, "fly");
    study::EndOnTheTargetOrbit(request.setup, request.given);
    CheckChosen(study::Grid{request.setup, {}}, request);
    if (std::string error = study::PhysicsError(request.setup); !error.empty()) throw py::value_error(error);
    if (std::string error = study::IntegrationError(request.setup); !error.empty()) throw py::value_error(error);
    const sim::FlightParams fp = CheckedParams(request.setup, "");

    // The CSV's rows: the start, then every output point and crossing in time order.
    std::unique_ptr<veldarin_python::PointKeeper> keeper;
    study::PointSink sink;
    study::CrossingSink crossings;
    if (keepPoints) {
        keeper = std::make_unique<veldarin_python::PointKeeper>(fp);
        keeper->Keep(0, sim::StartState(fp), sim::StartSample(fp));
        sink = [&](double time, const sim::StateVector& state, const sim::PointSample& sample, double, double) {
            keeper->Keep(time, state, sample);
        };
        crossings = [&](double time, const sim::StateVector& state, const sim::PointSample& sample) {
            keeper->Keep(time, state, sample);
        };
    }
    study::FlightResult result;
    try {
        RunInterruptibly([&](const std::atomic<int>& stop) {
            result = study::Fly(request.setup, WithStop(request.control, stop), sink, crossings);
        });
    } catch (...) {
        // Gigabytes of points take the kernel a tenth of a second each to give back:
        // KeyboardInterrupt does not wait for them.
        try {
            if (keeper) std::thread([dropped = std::move(keeper)] {}).detach();
        } catch (const std::system_error&) {
            // No thread to spare: given back here.
        }
        throw;
    }
    py::list points, names;
    if (keeper) points = keeper->Columns();
    for (const sim::FlightCsvColumn& column : sim::FlightCsvColumns) {
        if (!sim::Shown(column, fp)) continue;
        names.append(column.name);
        if (!keeper) points.append(py::array_t<double>(0));
    }

    py::dict out;
    out["points"] = points;
    out["point_columns"] = py::tuple(names);
    out["summary"] = study::SummaryLine(result);
    out["counts"] = Counts(result.counts);
    // The summary's numbers as the float64 they are, not their 15-digit text.
    py::dict numbers;
    numbers["seconds"] = result.flightTime;
    for (const study::SummaryField& field : study::SummaryFields(result))
        numbers[field.name] = field.value ? py::object(py::float_(*field.value)) : py::none();
    out["numbers"] = numbers;
    out["results"] = ResultValues(result);
    out["fault"] = result.end == sim::RunEnd::Fault;
    out["run_error"] = study::RunErrorText(result);
    return out;
}

unsigned Jobs(const py::object& jobs) {
    if (jobs.is_none()) return 0;
    const auto n = py::isinstance<py::int_>(jobs) && !py::isinstance<py::bool_>(jobs) ? jobs.cast<long long>() : 0;
    if (n < 1 || n > 1024) throw py::value_error("jobs takes a whole number from 1 to 1024, not " + Quoted(py::str(jobs)));
    return static_cast<unsigned>(n);
}

py::array_t<double> Doubles(std::size_t size, const std::function<double(std::size_t)>& value) {
    py::array_t<double> values(static_cast<py::ssize_t>(size));
    double* out = values.mutable_data();
    for (std::size_t i = 0; i < size; ++i) out[i] = value(i);
    return values;
}

// Flies the grid (or its cases) and returns the sweep's columns in order as numpy arrays:
// the values of the options that vary as float64, then the result columns: the end's
// words as a list, numbers as float64 (NaN where a row is empty), counts as uint64.
py::dict FlySweep(const study::Grid& grid, const py::object& jobs, const Request& request) {
    const unsigned threads = Jobs(jobs);
    const std::size_t total = grid.size();
    const study::FlyControl& control = request.control;
    if (std::string error = study::IntegrationError(grid.base, grid.Columns()); !error.empty())
        throw py::value_error(error);
    if (std::string error = study::PhysicsError(grid.base, grid.Columns()); !error.empty())
        throw py::value_error(error);
    for (std::size_t i = 0; i < total; ++i) {
        study::FlightSetup setup;
        if (std::string error = grid.Flight(i, setup); !error.empty())
            throw py::value_error(error + Where(grid, i));
        CheckedParams(setup, Where(grid, i));
    }
    CheckChosen(grid, request);
    std::vector<study::FlightResult> results;
    RunInterruptibly([&](const std::atomic<int>& stop) {
        std::atomic<std::size_t> done{0};
        results = study::FlyGrid(grid, threads, WithStop(control, stop), done);
    });

    py::dict columns;
    const std::vector<const study::FlightOption*> varying = grid.Columns();
    for (std::size_t k = 0; k < varying.size(); ++k)
        columns[study::ColumnName(*varying[k]).c_str()] = Doubles(total, [&](std::size_t i) { return grid.Values(i)[k]; });
    for (const study::ResultColumn& column : study::ResultColumns) {
        if (column.kind == study::ColumnKind::End) {
            py::list ends(total);
            for (std::size_t i = 0; i < total; ++i) ends[i] = study::EndName(results[i].end);
            columns[column.name] = ends;
        } else if (column.kind == study::ColumnKind::Count) {
            py::array_t<std::uint64_t> values(static_cast<py::ssize_t>(total));
            std::uint64_t* out = values.mutable_data();
            for (std::size_t i = 0; i < total; ++i) out[i] = static_cast<std::uint64_t>(column.value(results[i]));
            columns[column.name] = values;
        } else {
            columns[column.name] = Doubles(total, [&](std::size_t i) { return column.value(results[i]); });
        }
    }
    return columns;
}

// An option a grid or the cases vary: by its keyword (or its command-line name), one the
// base flight's model uses and that is not given as a keyword as well.
const study::FlightOption& VariedOption(const std::string& name, const Request& base, bool cases) {
    const study::FlightOption* option = study::FindFlightOptionOrColumn(name);
    if (!option) throw py::value_error(Quoted(name) + " is not a flight option");
    const std::string keyword = KeywordName(*option);
    const std::string varied = cases ? " is an option of the cases" : " is swept";
    if (option->kind == study::OptionKind::Choice || option->kind == study::OptionKind::Pair)
        throw py::value_error(keyword + " is not " + (cases ? "an option of the cases" : "swept") + ": give " +
                              keyword + "= to sweep(), " + (cases ? "one list of cases" : "one sweep") + " for each");
    if (std::string unused = study::NotUsedText(*option, base.setup); !unused.empty()) throw py::value_error(unused);
    if (base.Given(option)) throw py::value_error(keyword + varied + " and also given as " + keyword + "=");
    return *option;
}

// A grid's or the cases' option given under two names (radius_end and radius-end).
void RefuseNamedTwice(const std::vector<const study::FlightOption*>& earlier, const study::FlightOption* option,
                      const std::vector<std::string>& names) {
    if (std::find(earlier.begin(), earlier.end(), option) == earlier.end()) return;
    std::string spellings;
    for (const std::string& name : names)
        if (study::FindFlightOptionOrColumn(name) == option) spellings += (spellings.empty() ? "" : " and ") + name;
    throw py::value_error(spellings + " name one option: give it once");
}

// The grid of names × values over the base flight, the first name outermost; a name's
// values are None where they are not numbers.
py::dict SweepGrid(const std::vector<std::string>& names, const std::vector<std::optional<std::vector<double>>>& values,
                   const py::dict& base, const py::object& jobs) {
    const Request request = ReadOptions(base, "sweep");
    if (names.empty()) throw py::value_error("sweep: the grid names no option to sweep");
    study::Grid grid{request.setup, {}};
    for (std::size_t k = 0; k < names.size(); ++k) {
        const study::FlightOption& option = VariedOption(names[k], request, false);
        std::vector<const study::FlightOption*> earlier;
        for (const study::Sweep& sweep : grid.sweeps) earlier.push_back(sweep.option);
        RefuseNamedTwice(earlier, &option, names);
        if (!values[k]) throw py::value_error(names[k] + ": the values are not numbers");
        if (values[k]->empty()) throw py::value_error(names[k] + " has no values");
        grid.sweeps.push_back({&option, *values[k]});
        study::FlightSetup probe;  // refused as the command line refuses a --sweep's values
        for (double value : *values[k])
            if (std::string error = study::SetFlightOption(probe, option, value, Quoted(sim::ShortestText(value)));
                !error.empty())
                throw py::value_error(error);
    }
    std::uint64_t flights = 1;
    for (const study::Sweep& sweep : grid.sweeps)
        if ((flights *= sweep.values.size()) > study::MaxGridFlights)
            throw py::value_error("sweep: the grid has more than " + std::to_string(study::MaxGridFlights) +
                                  " flights");
    study::EndOnTheTargetOrbit(grid.base, Chosen(grid, request));
    return FlySweep(grid, jobs, request);
}

// One flight per case, each a row of values in the order of names, over the base flight:
// numbers, or texts read as the command line reads the values of its --cases.
py::dict SweepCases(const std::vector<std::string>& names, const py::list& cases, const py::dict& base,
                    const py::object& jobs) {
    const Request request = ReadOptions(base, "sweep");
    study::Grid grid{request.setup, {}};
    for (const std::string& name : names) {
        const study::FlightOption* option = &VariedOption(name, request, true);
        RefuseNamedTwice(grid.cases.options, option, names);
        grid.cases.options.push_back(option);
    }
    if (cases.size() > study::MaxGridFlights)
        throw py::value_error("sweep: the list has more than " + std::to_string(study::MaxGridFlights) + " flights");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const py::sequence row = cases[i];
        for (std::size_t k = 0; k < names.size(); ++k) {
            const py::handle value = row[k];
            const study::FlightOption& option = *grid.cases.options[k];
            const std::string text = py::str(value);
            // The option's own reason for refusing the value as a text.
            auto refuse = [&] {
                study::FlightSetup probe;
                std::string reason = EmptySwitchError(option, text);
                if (reason.empty()) reason = study::SetFlightOption(probe, option, text, Quoted(text));
                throw py::value_error((reason.empty() ? study::SetFlightOption(probe, option, 0.0, "") : reason) +
                                      " in case " + std::to_string(i));
            };
            if (IsBool(value)) {
                if (option.kind != study::OptionKind::Switch) refuse();
                grid.cases.values.push_back(PyObject_IsTrue(value.ptr()) == 1 ? 1.0 : 0.0);
            } else if (IsNumber(value)) {
                const double x = PyFloat_AsDouble(value.ptr());
                if (PyErr_Occurred()) {
                    PyErr_Clear();  // an int beyond the float64 range
                    refuse();
                }
                grid.cases.values.push_back(x);
            } else if (const auto number =
                           py::isinstance<py::str>(value) ? sim::TextToNumber(text, '.') : std::nullopt) {
                grid.cases.values.push_back(*number);
            } else {
                refuse();  // None, an array, a text that is no number
            }
        }
    }
    study::EndOnTheTargetOrbit(grid.base, Chosen(grid, request));
    return FlySweep(grid, jobs, request);
}

// A number of a front's row; NaN where the cell is empty.
double CellValue(std::string_view cell) {
    double value = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return value;
}

// The Pareto front of the options of `names` over their ranges, as the rows of veldarin-flight
// --tune: the tuned values as float64, then the result columns as FlySweep gives them.
py::dict Tune(const std::vector<std::string>& names, const std::vector<std::pair<double, double>>& ranges,
              const std::vector<std::string>& objectives, unsigned population, unsigned generations, std::uint32_t seed,
              const py::dict& base, const py::object& jobs, const py::capsule& begin, const py::capsule& evolve) {
    const auto searchBegin = reinterpret_cast<tune::SearchFunction>(begin.get_pointer());
    const auto searchEvolve = reinterpret_cast<tune::SearchFunction>(evolve.get_pointer());
    const Request request = ReadOptions(base, "tune");
    if (names.empty()) throw py::value_error("tune: no option to tune");
    tune::Tuning tuning;
    study::Grid corners{request.setup, {}};
    for (std::size_t k = 0; k < names.size(); ++k) {
        const study::FlightOption* option = study::FindFlightOptionOrColumn(names[k]);
        if (!option) throw py::value_error(Quoted(names[k]) + " is not a flight option");
        const std::string keyword = KeywordName(*option);
        for (const tune::Range& earlier : tuning.ranges)
            if (earlier.option == option) throw py::value_error(keyword + " is tuned twice");
        if (std::string error = tune::RangeError(*option, ranges[k].first, ranges[k].second); !error.empty())
            throw py::value_error(keyword + ": " + error);
        if (std::string unused = study::NotUsedText(*option, request.setup); !unused.empty())
            throw py::value_error(unused);
        if (request.Given(option)) throw py::value_error(keyword + " is tuned and also given as " + keyword + "=");
        tuning.ranges.push_back({option, ranges[k].first, ranges[k].second});
        corners.sweeps.push_back({option, {ranges[k].first, ranges[k].second}});
    }
    if (objectives.size() != 2) throw py::value_error("objectives: two of time, propellant and dv");
    for (std::size_t k = 0; k < 2; ++k) {
        tuning.objectives[k] = tune::FindObjective(objectives[k]);
        if (!tuning.objectives[k])
            throw py::value_error("objectives: two of time, propellant and dv, not " + Quoted(objectives[k]));
    }
    if (tuning.objectives[0] == tuning.objectives[1]) throw py::value_error("objectives: two different ones");
    if (std::string error = tune::ObjectivesError(request.setup, tuning.objectives); !error.empty())
        throw py::value_error("objectives: " + error);
    if (!tune::PopulationFits(population))
        throw py::value_error("population takes a multiple of 4 from 8 (NSGA-II pairs its parents four at a time)");
    if (generations == 0) throw py::value_error("generations takes a whole number from 1");
    study::EndOnTheTargetOrbit(corners.base, Chosen(corners, request));
    if (std::string error = study::IntegrationError(corners.base, corners.Columns()); !error.empty())
        throw py::value_error(error);
    if (std::string error = study::PhysicsError(corners.base, corners.Columns()); !error.empty())
        throw py::value_error(error);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        study::FlightSetup setup;
        corners.Flight(i, setup);
        CheckedParams(setup, Where(corners, i));
    }
    CheckChosen(corners, request);
    tuning.base = corners.base;
    tuning.population = population;
    tuning.seed = seed;
    tuning.jobs = Jobs(jobs);

    tune::State state;
    RunInterruptibly([&](const std::atomic<int>& stop) {
        tuning.control = WithStop(request.control, stop);
        if (!searchBegin(tuning, state)) return;
        while (state.generation < generations && searchEvolve(tuning, state)) {}
    });
    const std::vector<std::string> front = tune::Front(tuning, state);

    const std::size_t n = tuning.ranges.size(), total = front.size();
    std::vector<std::vector<std::string_view>> cells;
    for (const std::string& row : front) {
        std::vector<std::string_view>& fields = cells.emplace_back();
        for (std::size_t start = 0;;) {
            const std::size_t comma = row.find(',', start);
            fields.push_back(std::string_view(row).substr(start, comma == std::string::npos ? comma : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    py::dict columns;
    for (std::size_t k = 0; k < n; ++k)
        columns[KeywordName(*tuning.ranges[k].option).c_str()] =
            Doubles(total, [&](std::size_t i) { return CellValue(cells[i][k]); });
    for (std::size_t c = 0; c < study::ResultColumns.size(); ++c) {
        const study::ResultColumn& column = study::ResultColumns[c];
        if (column.kind == study::ColumnKind::End) {
            py::list ends(total);
            for (std::size_t i = 0; i < total; ++i) ends[i] = std::string(cells[i][n + c]);
            columns[column.name] = ends;
        } else if (column.kind == study::ColumnKind::Count) {
            py::array_t<std::uint64_t> values(static_cast<py::ssize_t>(total));
            std::uint64_t* out = values.mutable_data();
            for (std::size_t i = 0; i < total; ++i)
                std::from_chars(cells[i][n + c].data(), cells[i][n + c].data() + cells[i][n + c].size(), out[i]);
            columns[column.name] = values;
        } else {
            columns[column.name] = Doubles(total, [&](std::size_t i) { return CellValue(cells[i][n + c]); });
        }
    }
    py::dict out;
    out["columns"] = columns;
    out["summary"] = tune::SummaryLine(state, total);
    return out;
}

}  // namespace

PYBIND11_MODULE(_veldarin, m) {
    m.doc() = "The flight core of Veldarin; use the package veldarin.";
    m.attr("__version__") = VELDARIN_VERSION;

    py::list pointColumns;
    // The columns of every flight; an option may add more to its own.
    for (const sim::FlightCsvColumn& column : sim::FlightCsvColumns)
        if (!column.shown) pointColumns.append(column.name);
    m.attr("POINT_COLUMNS") = py::tuple(pointColumns);
    py::list resultColumns;
    for (const study::ResultColumn& column : study::ResultColumns) resultColumns.append(column.name);
    m.attr("RESULT_COLUMNS") = py::tuple(resultColumns);
    py::list flightOptions;
    for (const study::FlightOption& option : study::FlightOptions) flightOptions.append(study::ColumnName(option));
    m.attr("FLIGHT_OPTIONS") = py::tuple(flightOptions);
    py::list switchOptions;
    for (const study::FlightOption& option : study::FlightOptions)
        if (option.kind == study::OptionKind::Switch) switchOptions.append(study::ColumnName(option));
    m.attr("SWITCH_OPTIONS") = py::tuple(switchOptions);
    py::list endOptions;
    for (const study::EndOption& option : study::EndOptions) {
        std::string name = option.name;
        std::replace(name.begin(), name.end(), '-', '_');
        endOptions.append(name);
    }
    m.attr("END_OPTIONS") = py::tuple(endOptions);

    m.attr("MAX_GRID_FLIGHTS") = study::MaxGridFlights;

    // The rows the docstrings are made of, as --help is: (keyword, kind, value, help,
    // default, group), the groups those of --help.
    py::list optionRows;
    const study::FlightOption* transfer = study::FindFlightOption("steering");
    const study::FlightOption* integrator = study::FindFlightOption("integrator");
    constexpr const char* Kinds[] = {"number", "slider", "choice", "switch", "pair"};
    for (const study::FlightOption& option : study::FlightOptions) {
        const char* group = &option < transfer ? "flight" : &option < integrator ? "transfer" : "integrator";
        optionRows.append(py::make_tuple(KeywordName(option), Kinds[static_cast<int>(option.kind)],
                                         option.value ? py::object(py::str(option.value)) : py::object(py::none()),
                                         option.help, study::DefaultText(option), group));
    }
    for (const study::EndOption& option : study::EndOptions) {
        std::string keyword = option.name;
        std::replace(keyword.begin(), keyword.end(), '-', '_');
        optionRows.append(py::make_tuple(keyword, "end", option.value, option.help, "None: no such end", "end"));
    }
    m.attr("OPTION_ROWS") = py::tuple(optionRows);
    py::list endNames;
    for (int end = 0; end <= static_cast<int>(sim::RunEnd::LawEnd); ++end)
        endNames.append(study::EndName(static_cast<sim::RunEnd>(end)));
    m.attr("END_NAMES") = py::tuple(endNames);
    py::list optionalPointColumns, summaryFields, transferFields;
    for (const sim::FlightCsvColumn& column : sim::FlightCsvColumns)
        if (column.shown) optionalPointColumns.append(column.name);
    m.attr("OPTIONAL_POINT_COLUMNS") = py::tuple(optionalPointColumns);
    study::FlightResult result;
    for (const study::SummaryField& field : study::SummaryFields(result)) summaryFields.append(field.name);
    m.attr("SUMMARY_FIELDS") = py::tuple(summaryFields);
    result.thrustSeconds = 0;  // and the transfer physics' own
    for (const study::SummaryField& field : study::SummaryFields(result))
        if (!summaryFields.contains(field.name)) transferFields.append(field.name);
    m.attr("TRANSFER_SUMMARY_FIELDS") = py::tuple(transferFields);

    m.def("fly", &Fly, py::arg("options"), py::arg("points"));
    m.def("sweep_grid", &SweepGrid, py::arg("names"), py::arg("values"), py::arg("base"), py::arg("jobs"));
    m.def("sweep_cases", &SweepCases, py::arg("names"), py::arg("cases"), py::arg("base"), py::arg("jobs"));
    m.def("tune", &Tune, py::arg("names"), py::arg("ranges"), py::arg("objectives"), py::arg("population"),
          py::arg("generations"), py::arg("seed"), py::arg("base"), py::arg("jobs"), py::arg("begin"),
          py::arg("evolve"));
    m.def("sweep_values", &study::SweepValues, py::arg("start"), py::arg("stop"), py::arg("count"));
}
