// SPDX-License-Identifier: GPL-3.0-or-later
// Headless speed of the flight model: one evaluation of the equations of motion, and the
// two example flights as a whole with their cost per evaluation and their allocations, and
// the text of one output point in the CSV and in the OEM.
//   build/bench/flight-bench [--benchmark_filter=...]
// StudyFlight flies study::Fly on DOP853 as a sweep does (no points kept) and as the CSV does
// (a sink of every point), on the window's equations, the transfer equations with prograde
// steering and with the Q-law; ShortFlights the set-up's share of flights of 181 evaluations.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "example_params.h"
#include "flight.h"
#include "flight_csv.h"
#include "flight_run.h"
#include "flight_run_probe.h"
#include "oem_text.h"
#include "recording_window.h"
#include "transfer_dynamics.h"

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

// One evaluation of the transfer equations with prograde steering, J2 and the shadow (the
// shadow's switch is a flag the events set: the evaluation only reads it).
void TransferEval(benchmark::State& state) {
    sim::FlightParams fp = ExampleParams(true);
    fp.physics.steering = sim::Steering::Prograde;
    fp.physics.j2 = true;
    fp.physics.shadow = true;
    sim::TransferDynamics dynamics(fp);
    std::vector<sim::StateVector> states(4096);
    for (std::size_t i = 0; i < states.size(); ++i) {
        const double angle = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(states.size());
        states[i] = sim::StartState(fp);
        states[i][sim::PosX] = 6578140 * std::cos(angle);
        states[i][sim::PosY] = 6578140 * std::sin(angle);
        states[i][sim::VelX] = -7784 * std::sin(angle);
        states[i][sim::VelY] = 7784 * std::cos(angle);
    }
    sim::StateVector deriv{};
    std::size_t i = 0;
    for (auto _ : state) {
        dynamics.Eval(0, states[i++ & (states.size() - 1)], deriv);
        benchmark::DoNotOptimize(deriv);
    }
}
BENCHMARK(TransferEval);

// One evaluation of the Q-law's equations on states of a raise from 7000 km toward the
// geostationary circle: the planar law in (a, e) (Arg 0), and the 3-D law in (a, e, i) at 28.5
// degrees toward the equator (Arg 1), its out-of-plane part and the plane's angles added.
template <bool Spatial>
void QLawEvals(benchmark::State& state, const sim::FlightParams& fp) {
    sim::TransferDynamicsOf<Spatial> dynamics(fp);
    const sim::StateVector start = sim::StartState(fp);
    std::vector<sim::StateVector> states(4096);
    for (std::size_t i = 0; i < states.size(); ++i) {
        // Along the start's circle, a little eccentric, so that every angle of the law is met.
        const double angle = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(states.size());
        const double c = std::cos(angle), s = std::sin(angle);
        states[i] = start;
        constexpr int pos[] = {sim::PosX, sim::PosY, sim::PosZ}, vel[] = {sim::VelX, sim::VelY, sim::VelZ};
        for (int k = 0; k < 3; ++k) {
            const double p0 = start[pos[k]], v0 = start[vel[k]] / 7546.05 * 7e6;  // the start's p and q, by length
            states[i][pos[k]] = c * p0 + s * v0;
            states[i][vel[k]] = (-s * p0 + c * v0) / 7e6 * 7600;
        }
    }
    sim::StateVector deriv{};
    std::size_t i = 0;
    for (auto _ : state) {
        dynamics.Eval(0, states[i++ & (states.size() - 1)], deriv);
        benchmark::DoNotOptimize(deriv);
    }
}
void QLawEval(benchmark::State& state) {
    sim::FlightParams fp = ExampleParams(true);
    fp.RadiusBgn = 7e6;
    fp.VelY0 = 7546.05;
    fp.physics.steering = sim::Steering::QLaw;
    fp.physics.targetA = 42166e3;
    if (state.range(0) == 0) return QLawEvals<false>(state, fp);
    fp.physics.inclination = 28.5;
    fp.physics.targetI = 0;
    QLawEvals<true>(state, fp);
}
BENCHMARK(QLawEval)->Arg(0)->Arg(1);

// The constant example flight with prograde steering, J2 and the shadow all on, beside the
// same flight without them: the cost per evaluation (the run's and the events' evaluations
// together) and per day flown.
void TransferFlight(benchmark::State& state) {
    const bool transfer = state.range(0) == 1;
    sim::FlightParams fp = ExampleParams(true);
    if (transfer) {
        fp.physics.steering = sim::Steering::Prograde;
        fp.physics.j2 = true;
        fp.physics.shadow = true;
    }
    std::uint64_t evaluations = 0, restarts = 0;
    double days = 0;
    for (auto _ : state) {
        SilentObserver window;
        if (transfer) {
            sim::FlightRunOf<sim::TransferDynamics> run(fp, sim::example::DiscretSlider, window);
            run.MainCalculation();
            evaluations = run.Counts().evaluations + run.Events().evaluations;
            restarts = run.Events().restarts;
            days = run.FlightTime() / 86400;
        } else {
            sim::FlightRun run(fp, sim::example::DiscretSlider, window);
            run.MainCalculation();
            evaluations = run.Counts().evaluations + run.Events().evaluations;
            days = run.FlightTime() / 86400;
        }
    }
    state.SetLabel(transfer ? "prograde+j2+shadow" : "default");
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["per_eval"] = benchmark::Counter(
        static_cast<double>(evaluations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["per_day"] =
        benchmark::Counter(days, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["restarts"] = static_cast<double>(restarts);
    state.counters["days"] = days;
}
BENCHMARK(TransferFlight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// The README's craft (1200 kg, 5 kW, Isp 1800 s, eta 0.55) from the start radius to the
// geostationary one along the velocity, the Sun fixed: the mass-flow model at the same thrust
// and flow with the cylinder's shadow, the power model with it, and the power model with the
// conical shadow. The cost per evaluation (run and events) and the switches per day flown.
void PowerFlight(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    sim::FlightParams fp = ExampleParams(false);
    fp.Mass0 = 1200;
    fp.RadiusEnd = 42164000;
    fp.physics.steering = sim::Steering::Prograde;
    fp.physics.shadow = true;
    fp.physics.supply.power = 5000;
    fp.physics.supply.isp = 1800;
    fp.physics.supply.efficiency = 0.55;
    const sim::PowerThruster thruster(fp.physics.supply);
    fp.ExhaustVel = thruster.ve;
    fp.MassFlow = thruster.Thrust(thruster.Power(0, 1)) / thruster.ve;
    fp.Thrust = kind == 0 ? fp.ExhaustVel * fp.MassFlow : thruster.Thrust(thruster.Power(0, 1));
    fp.physics.supply.on = kind > 0;
    if (kind == 2) fp.physics.shadowModel = sim::ShadowModel::Conical;
    std::uint64_t evaluations = 0, restarts = 0;
    double days = 0;
    for (auto _ : state) {
        SilentObserver window;
        sim::FlightRunOf<sim::TransferDynamics> run(fp, sim::example::DiscretSlider, window);
        run.MainCalculation();
        evaluations = run.Counts().evaluations + run.Events().evaluations;
        restarts = run.Events().restarts;
        days = run.FlightTime() / 86400;
    }
    state.SetLabel(kind == 0 ? "mass-flow, cylinder" : kind == 1 ? "power, cylinder" : "power, conical");
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["per_eval"] = benchmark::Counter(
        static_cast<double>(evaluations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["switches_per_day"] = static_cast<double>(restarts) / days;
    state.counters["days"] = days;
}
BENCHMARK(PowerFlight)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2);

// The example flight on DOP853 (rtol 1e-10) through study::Fly: Arg 0 the window's
// equations, 1 the transfer equations steered prograde (the same flight, 7 components), 2 the
// Q-law to a 9000 km orbit of e 0.2 at 0.01 m/s^2; Arg 1 whether every point goes to a sink.
void StudyFlight(benchmark::State& state) {
    study::FlightSetup setup;
    setup.integration.integrator = study::Integrator::Dop853;
    const int law = static_cast<int>(state.range(0));
    if (law == 1) setup.physics.steering = sim::Steering::Prograde;
    if (law == 2) {
        setup.physics.steering = sim::Steering::QLaw;
        setup.inputs.Acceleration = 0.01;
        setup.physics.targetA = 9e6;
        setup.physics.targetE = 0.2;
    }
    const bool points = state.range(1) == 1;
    std::uint64_t evaluations = 0, kept = 0;
    for (auto _ : state) {
        const study::FlightResult r =
            points
                ? study::Fly(setup, {},
                             [&](double, const sim::StateVector&, const sim::PointSample&, double, double) { ++kept; })
                : study::Fly(setup, {}, {});
        evaluations = r.counts.evaluations;
        benchmark::DoNotOptimize(r.endRow);
    }
    state.SetLabel(std::string(law == 0   ? "window"
                               : law == 1 ? "prograde"
                                          : "qlaw") +
                   (points ? " points" : " end only"));
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["per_eval"] = benchmark::Counter(
        static_cast<double>(evaluations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(StudyFlight)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(1);

// Flights of 181 evaluations (DOP853, prograde with the shadow, to 6579 km) as a sweep flies
// them: the time of one, and per_eval against StudyFlight's shows the set-up's share.
void ShortFlights(benchmark::State& state) {
    study::FlightSetup setup;
    setup.integration.integrator = study::Integrator::Dop853;
    setup.physics.steering = sim::Steering::Prograde;
    setup.physics.shadow = true;
    setup.inputs.RadiusEnd = 6579000;
    std::uint64_t evaluations = 0;
    for (auto _ : state) {
        const study::FlightResult r = study::Fly(setup, {}, {});
        evaluations = r.counts.evaluations;
        benchmark::DoNotOptimize(r.endRow);
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["per_eval"] = benchmark::Counter(
        static_cast<double>(evaluations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ShortFlights)->Unit(benchmark::kMicrosecond);

}  // namespace

// A flight along the velocity (the constant example with prograde steering) in the planar
// model and in the 3-D one at 28.5 degrees: the cost per evaluation, run and events together.
void SpatialFlight(benchmark::State& state) {
    const bool spatial = state.range(0) == 1;
    sim::FlightParams fp = ExampleParams(true);
    fp.physics.steering = sim::Steering::Prograde;
    if (spatial) fp.physics.inclination = 28.5;
    std::uint64_t evaluations = 0;
    for (auto _ : state) {
        SilentObserver window;
        auto fly = [&](auto& run) {
            run.MainCalculation();
            evaluations = run.Counts().evaluations + run.Events().evaluations;
        };
        if (spatial) {
            sim::FlightRunOf<sim::SpatialDynamics> run(fp, sim::example::DiscretSlider, window);
            fly(run);
        } else {
            sim::FlightRunOf<sim::TransferDynamics> run(fp, sim::example::DiscretSlider, window);
            fly(run);
        }
    }
    state.SetLabel(spatial ? "3-D, i 28.5" : "planar");
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["per_eval"] = benchmark::Counter(
        static_cast<double>(evaluations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SpatialFlight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// One output point's text, on states around the start orbit at the example's cadence: the
// CSV's row (with its orbit), or the OEM's line (an epoch and six values), which the OEM
// holds until the flight ends.
void PointText(benchmark::State& state) {
    const bool oem = state.range(0) == 1;
    const sim::FlightParams fp = ExampleParams(true);
    sim::UtcEpoch start;
    sim::ReadUtcEpoch("2027-01-03T12:00:00.25", start);
    std::vector<sim::StateVector> states(4096, sim::StartState(fp));
    for (std::size_t i = 0; i < states.size(); ++i) {
        const double angle = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(states.size());
        states[i][sim::PosX] = 6578140.123456789 * std::cos(angle);
        states[i][sim::PosY] = 6578140.123456789 * std::sin(angle);
        states[i][sim::VelX] = -7784.255659 * std::sin(angle);
        states[i][sim::VelY] = 7784.255659 * std::cos(angle);
    }
    std::string text;
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        text.clear();
        const sim::StateVector& s = states[i & (states.size() - 1)];
        const double time = 64.0 * static_cast<double>(++i);
        if (oem)
            sim::AppendOemLine(text, start, time, sim::OemStateOf(s));
        else
            sim::AppendFlightCsvRow(text, fp, time, s, {});
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetLabel(oem ? "oem" : "csv");
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(PointText)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
