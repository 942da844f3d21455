// SPDX-License-Identifier: GPL-3.0-or-later
// tune-bench [3d] [JOBS...]: a tuning of the Q-law from the example's start circle to the
// geostationary one (1.445 N, Isp 1850 s, 1000 kg; DOP853), its effectivity from 0 to 0.95,
// population 32 for 50 generations, at each number of threads given (default: 1 and every
// core); with 3d, from 7000 km at 28.5° to the geostationary circle at 0° (e within 0.001),
// the effectivity and the weights of a, e and i (0.01 to 1) tuned against time and Δv.
// Prints the wall and CPU time, the cores kept busy, and per generation the wall time and
// the share of the threads' time spent flying, which the slowest flight of each generation
// bounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "flight_setup.h"
#include "sweep.h"
#include "tuning.h"

namespace {

double CpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

tune::Tuning LeoToGeo(unsigned jobs) {
    tune::Tuning t;
    const std::pair<const char*, const char*> options[] = {
        {"model", "variable"}, {"m0", "1000"},          {"dmdt", "7.9648e-5"},    {"ve", "18142.3"},
        {"steering", "qlaw"},  {"target-a", "42164e3"}, {"integrator", "dop853"},
    };
    for (const auto& [name, text] : options) study::SetFlightOption(t.base, *study::FindFlightOption(name), text, text);
    std::vector<const study::FlightOption*> chosen{study::FindFlightOption("target-a")};
    study::EndOnTheTargetOrbit(t.base, chosen);
    t.ranges = {{study::FindFlightOption("qlaw-effectivity"), 0, 0.95}};
    t.population = 32;
    t.seed = 1;
    t.jobs = jobs;
    return t;
}

// The README's tuning of the 3-D Q-law, seed 0 as its command line.
tune::Tuning InclinedLeoToGeo(unsigned jobs) {
    tune::Tuning t = LeoToGeo(jobs);
    const std::pair<const char*, const char*> options[] = {
        {"radius-bgn", "7e6"}, {"circular-start", "1"},   {"inclination", "28.5"},
        {"target-i", "0"},     {"target-e-tol", "0.001"},
    };
    for (const auto& [name, text] : options) study::SetFlightOption(t.base, *study::FindFlightOption(name), text, text);
    t.ranges.clear();
    for (const char* name : {"qlaw-effectivity", "qlaw-weight-a", "qlaw-weight-e", "qlaw-weight-i"})
        t.ranges.push_back({study::FindFlightOption(name), 0.01, 1});
    t.ranges.front().from = 0;
    t.ranges.front().to = 0.95;
    t.objectives = {tune::FindObjective("time"), tune::FindObjective("dv")};
    t.seed = 0;
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<unsigned> jobs;
    const bool inclined = argc > 1 && std::string(argv[1]) == "3d";
    for (int i = inclined ? 2 : 1; i < argc; ++i) jobs.push_back(static_cast<unsigned>(std::atoi(argv[i])));
    if (jobs.empty()) jobs = {1, study::CoreCount()};
    constexpr unsigned Generations = 50;
    double serial = 0;
    for (const unsigned j : jobs) {
        const tune::Tuning t = inclined ? InclinedLeoToGeo(j) : LeoToGeo(j);
        tune::State state;
        std::vector<double> wall, busy;
        const double start = Now(), cpuStart = CpuSeconds();
        for (bool first = true; first || state.generation < Generations; first = false) {
            const double w = Now(), c = CpuSeconds();
            if (!(first ? tune::Begin(t, state) : tune::Evolve(t, state))) return 1;
            wall.push_back(Now() - w);
            busy.push_back((CpuSeconds() - c) / (wall.back() * std::min(j, t.population)));
        }
        const double seconds = Now() - start, cpu = CpuSeconds() - cpuStart;
        if (j == 1) serial = seconds;
        std::vector<double> sorted = wall;
        std::sort(sorted.begin(), sorted.end());
        std::printf("jobs %u: %.2f s wall, %.2f s CPU, %.2f cores busy, %llu flights (%.1f a second), front %zu", j,
                    seconds, cpu, cpu / seconds, static_cast<unsigned long long>(state.flights),
                    static_cast<double>(state.flights) / seconds, tune::Front(t, state).size());
        if (serial > 0 && j > 1) std::printf(", %.2f times as fast as 1 job", serial / seconds);
        std::printf(
            "\n  a generation: %.3f s median, %.3f s least, %.3f s most; threads busy %.0f %% (median)\n",
            sorted[sorted.size() / 2], sorted.front(), sorted.back(), 100 * [&] {
                std::vector<double> b = busy;
                std::sort(b.begin(), b.end());
                return b[b.size() / 2];
            }());
        std::printf("  %s\n", tune::SummaryLine(state, tune::Front(t, state).size()).c_str());
    }
    return 0;
}
