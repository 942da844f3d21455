// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "flight.h"
#include "flight_csv.h"
#include "safe_file.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

unsigned CoreCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The first sweep is the outermost loop of the grid.
std::vector<double> GridValues(const std::vector<Sweep>& sweeps, std::size_t index) {
    std::vector<double> values(sweeps.size());
    for (std::size_t k = sweeps.size(); k-- > 0;) {
        values[k] = sweeps[k].values[index % sweeps[k].values.size()];
        index /= sweeps[k].values.size();
    }
    return values;
}

FlightSetup GridFlight(const Options& o, const std::vector<double>& values) {
    FlightSetup setup = o.flight;
    // Each value was accepted when the sweep was read.
    for (std::size_t k = 0; k < values.size(); ++k) SetFlightOption(setup, o.sweeps[k].name, SweepValueText(values[k]));
    return setup;
}

void AppendRow(std::string& out, const std::vector<double>& values, const FlightResult& r) {
    for (double value : values) {
        sim::AppendShortest(out, value);
        out += ',';
    }
    out += EndName(r.end);
    for (double value : {r.flightTime, r.radius, r.mass, r.mass0 - r.mass}) {
        out += ',';
        sim::AppendShortest(out, value);
    }
    out += ',' + std::to_string(r.counts.evaluations) + ',';
    if (r.reference) sim::AppendShortest(out, *r.reference);
    out += "\r\n";
}

void ShowProgress(std::size_t done, std::size_t total, Clock::time_point start) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    char line[160];
    if (done == 0) {
        std::snprintf(line, sizeof line, "\r%zu/%zu flights, %.1f s elapsed", done, total, elapsed);
    } else {
        const double left = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
        std::snprintf(line, sizeof line, "\r%zu/%zu flights, %.1f s elapsed, %.1f s remaining  ", done, total,
                      elapsed, left);
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
}

}  // namespace

int RunSweep(const Options& o) {
    std::size_t total = 1;
    for (const Sweep& s : o.sweeps) total *= s.values.size();

    // A thrust beyond the float64 range is bad input, found before any flight.
    for (std::size_t i = 0; i < total; ++i) {
        sim::FlightParams fp;
        if (!ReadFlight(GridFlight(o, GridValues(o.sweeps, i)), fp)) {
            std::string where;
            for (std::size_t k = 0; const double value : GridValues(o.sweeps, i))
                where += (where.empty() ? "" : ", ") + o.sweeps[k++].name + "=" + SweepValueText(value);
            std::fprintf(stderr, "veldarin-flight: --sweep: the thrust is beyond the float64 range at %s\n",
                         where.c_str());
            return 2;
        }
    }

    sim::SafeFile out;
    if (!(o.output.empty() ? out.OpenStdout() : out.Open(o.output))) {
        std::fprintf(stderr, "veldarin-flight: %s\n", out.Error().c_str());
        return 6;
    }

    std::vector<FlightResult> results(total);
    std::atomic<std::size_t> next{0}, done{0};
    const unsigned jobs = static_cast<unsigned>(std::min<std::size_t>(o.jobs ? o.jobs : CoreCount(), total));
    const auto start = Clock::now();
    {
        std::vector<std::jthread> workers;
        for (unsigned j = 0; j < jobs; ++j)
            workers.emplace_back([&] {
                for (std::size_t i; (i = next.fetch_add(1)) < total && Interrupted() == 0;) {
                    sim::FlightParams fp;
                    const FlightSetup setup = GridFlight(o, GridValues(o.sweeps, i));
                    ReadFlight(setup, fp);
                    results[i] = Fly(fp, setup.discret, o.maxEvaluations, {});
                    done.fetch_add(1);
                }
            });
        if (isatty(STDERR_FILENO)) {
            while (done.load() < total && Interrupted() == 0) {
                ShowProgress(done.load(), total, start);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            for (auto& worker : workers) worker.join();
            ShowProgress(done.load(), total, start);
            std::fputc('\n', stderr);
        }
    }
    if (const int signal = Interrupted()) {
        out.Discard();
        std::fprintf(stderr, "veldarin-flight: interrupted by signal %d after %zu of %zu flights%s\n", signal,
                     done.load(), total, o.output.empty() ? "" : ("; " + o.output + " left as it was").c_str());
        return 1;
    }

    std::string text;
    for (const Sweep& s : o.sweeps) text += s.name + ',';
    text += "end,flight_s,radius_m,mass_kg,propellant_kg,evaluations,reference_s\r\n";
    for (std::size_t i = 0; i < total; ++i) {
        AppendRow(text, GridValues(o.sweeps, i), results[i]);
        if (text.size() > (1 << 16)) {
            out.Write(text);
            text.clear();
        }
    }
    if (!out.Write(text) || !out.Commit()) {
        std::fprintf(stderr, "veldarin-flight: %s%s\n", out.Error().c_str(),
                     o.output.empty() ? "" : ("; " + o.output + " left as it was").c_str());
        return 6;
    }
    return 0;
}

}  // namespace cli
