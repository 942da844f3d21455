// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

#include "commands.h"
#include "flight_csv.h"
#include "safe_file.h"
#include "signals.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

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

std::string Where(const study::Grid& grid, std::size_t index) {
    std::string where;
    for (std::size_t k = 0; const double value : grid.Values(index))
        where += (where.empty() ? "" : ", ") + std::string(grid.sweeps[k++].option->name) + "=" +
                 sim::ShortestText(value);
    return where;
}

}  // namespace

ExitStatus RunSweep(const Options& o) {
    const study::Grid grid{o.flight, o.sweeps};
    const std::size_t total = grid.size();

    // A thrust beyond the float64 range is bad input, found before any flight.
    for (std::size_t i = 0; i < total; ++i) {
        study::FlightSpec spec;
        sim::FlightParams fp;
        grid.Flight(i, spec);
        if (!study::MakeParams(spec, fp)) {
            Say("--sweep: the thrust is beyond the float64 range at " + Where(grid, i));
            return ExitStatus::Usage;
        }
    }

    sim::SafeFile out;
    if (!(o.output.empty() ? out.OpenStdout() : out.Open(o.output))) {
        Say(out.Error());
        return ExitStatus::Write;
    }

    std::atomic<std::size_t> done{0};
    std::vector<study::FlightResult> results;
    const auto start = Clock::now();
    {
        std::jthread progress;
        if (isatty(STDERR_FILENO))
            progress = std::jthread([&](std::stop_token stop) {
                while (!stop.stop_requested() && done.load() < total && Interrupted() == 0) {
                    ShowProgress(done.load(), total, start);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
            });
        results = study::FlyGrid(grid, o.jobs, {o.maxEvaluations, &Interruption(), o.surfaceRadius}, done);
        if (progress.joinable()) {
            progress.request_stop();
            progress.join();
            ShowProgress(done.load(), total, start);
            std::fputc('\n', stderr);
        }
    }
    const std::string untouched = o.output.empty() ? "" : "; " + o.output + " left as it was";
    if (const int signal = Interrupted()) {
        out.Discard();
        Say("interrupted by signal " + std::to_string(signal) + " after " + std::to_string(done.load()) + " of " +
            std::to_string(total) + " flights" + untouched);
        return ExitStatus::RunError;
    }

    std::string text;
    study::AppendSweepHeader(text, grid);
    for (std::size_t i = 0; i < total; ++i) {
        study::AppendSweepRow(text, grid.Values(i), results[i]);
        if (text.size() > (1 << 16)) {
            out.Write(text);
            text.clear();
        }
    }
    if (!out.Write(text) || !out.Commit()) {
        Say(out.Error() + untouched);
        return ExitStatus::Write;
    }
    return ExitStatus::Success;
}

}  // namespace cli
