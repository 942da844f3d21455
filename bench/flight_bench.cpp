// SPDX-License-Identifier: GPL-3.0-or-later
// Headless speed of the flight model: one evaluation of the equations of motion, and the
// two example flights as a whole with their cost per evaluation and their allocations.
//   build/bench/flight-bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "example_params.h"
#include "flight_run.h"
#include "recording_window.h"
#include "flight_run_probe.h"

namespace {
std::atomic<long long> allocations{0};
}

// Counts every allocation of the process; GCC cannot see that new and free pair up here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void EvalDerivs(benchmark::State& state) {
    sim::FlightParams fp = ExampleParams(true);
    SilentObserver window;
    sim::FlightRun run(fp, sim::example::DiscretSlider, window);
    sim::FlightRunProbe probe{run};
    probe.SetUp();
    // Positions around the orbit, so the trigonometry sees changing arguments.
    std::vector<std::pair<double, double>> positions(4096);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const double angle = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(positions.size());
        positions[i] = {6578140 * std::cos(angle), 6578140 * std::sin(angle)};
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto [x, y] = positions[i++ & (positions.size() - 1)];
        probe.StateNow()[sim::PosX] = x;
        probe.StateNow()[sim::PosY] = y;
        probe.EvalDerivs();
        benchmark::DoNotOptimize(probe.DerivNow());
    }
}
BENCHMARK(EvalDerivs);

void ExampleFlight(benchmark::State& state) {
    const bool constant = state.range(0) == 1;
    std::uint64_t evaluations = 0, crossingEvaluations = 0;
    long long runAllocations = 0;
    for (auto _ : state) {
        sim::FlightParams fp = ExampleParams(constant);
        SilentObserver window;
        sim::FlightRun run(fp, sim::example::DiscretSlider, window);
        const long long before = allocations;
        run.MainCalculation();
        runAllocations = allocations - before;
        evaluations = run.Counts().evaluations;
        crossingEvaluations = run.Events().evaluations;
    }
    state.SetLabel(constant ? "constant" : "variable");
    state.counters["evaluations"] = static_cast<double>(evaluations);
    // Seconds per evaluation, printed with its SI prefix ("103n" reads 103 ns).
    state.counters["per_eval"] = benchmark::Counter(static_cast<double>(evaluations),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    // Stepping again to the target radius after the run, apart from its counts.
    state.counters["crossing_evals"] = static_cast<double>(crossingEvaluations);
    // A run allocates nothing: not at its start, not per step, not per point.
    state.counters["allocations"] = static_cast<double>(runAllocations);
}
BENCHMARK(ExampleFlight)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
