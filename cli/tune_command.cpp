// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "flight_csv.h"
#include "outputs.h"
#include "plot.h"
#include "safe_file.h"
#include "signals.h"
#include "sweep_files.h"
#include "tuning.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// Gives each tuned option just its two end values, so the grid built from the result holds the
// corners of the search box: two tuned options make 2 x 2 = 4 points, three make 8. StateHead and
// the thrust check in RunTune both build their grid from it.
std::vector<study::Sweep> Corners(const Options& o) {
    std::vector<study::Sweep> corners;
    for (const tune::Range& r : o.tuned) corners.push_back({r.option, {r.from, r.to}});
    return corners;
}

// What makes two runs the same tuning: the journal's identity and the search's own numbers.
// The generations are not in it, so that a tuning may go on for more.
std::string StateHead(const Options& o) {
    // Only the version, model and options of this identity go into the head; the ranges,
    // objectives, population and seed are added below from the options themselves.
    const SweepIdentity id = IdentityOf(o, study::Grid{o.flight, Corners(o)});
    std::string head = "# veldarin-flight tuning\n# version=" + id.version + "\n# model=" + id.model +
                       "\n# options=" + id.options + "\n# tune=";
    // Each range becomes "name=from:to" and a space, in the order of o.tuned, so the same ranges
    // in another order give a different head.
    for (const tune::Range& r : o.tuned)
        head += std::string(r.option->name) + "=" + sim::ShortestText(r.from) + ":" + sim::ShortestText(r.to) + " ";
    head += std::string("\n# objectives=") + o.objectives[0]->name + "," + o.objectives[1]->name +
            "\n# population=" + std::to_string(o.population) + "\n# seed=" + std::to_string(o.seed) + "\n";
    return head;
}

// The chain stops at the first step that fails, so Commit is reached only once the whole text is
// written. On false, error holds the file's reason.
bool WriteState(const std::string& path, const tune::State& state, const std::string& head, std::string& error) {
    sim::SafeFile file;  // no stop flag: a signal waits for the state to be whole
    if (file.Open(path) && file.Write(tune::StateText(state, head)) && file.Commit()) return true;
    error = file.Error();
    return false;
}

// Loaded once, before the first flight, and never closed.
struct Search {
    tune::SearchFunction begin = nullptr, evolve = nullptr;
};

// Returns an empty string once both functions are found, else the reason. RTLD_NOW makes an
// unresolved function fail here instead of in the middle of a tuning, and RTLD_LOCAL keeps the
// module's symbols from libraries loaded later.
std::string LoadSearch(Search& search) {
    const std::string path = ModulePath(VELDARIN_TUNE_MODULE_NAME).string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return std::string("cannot load the tuning module: ") + dlerror();
    // dlsym yields an untyped pointer, so the compiler cannot check that the module's functions
    // match SearchFunction: a change of that type has to reach the module too.
    search.begin = reinterpret_cast<tune::SearchFunction>(dlsym(module, tune::BeginSymbol));
    search.evolve = reinterpret_cast<tune::SearchFunction>(dlsym(module, tune::EvolveSymbol));
    if (!search.begin || !search.evolve) return "cannot load the tuning module: " + path + " has no search";
    return {};
}

std::string Generations(unsigned n) { return std::to_string(n) + (n == 1 ? " generation" : " generations"); }

}  // namespace

// Goes from the cheap refusals to the costly work: corners, modules, outputs and saved state are
// all checked before the search flies. Bad input or an unusable state returns Usage, a module or
// output failure Write, and a signal between generations RunError.
ExitStatus RunTune(const Options& o) {
    // A thrust beyond the float64 range is bad input, found at the ranges' corners before any flight.
    const study::Grid corners{o.flight, Corners(o)};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        study::FlightSetup setup;
        sim::FlightParams fp;
        corners.Flight(i, setup);
        if (!study::MakeParams(setup, fp)) {
            Say("--tune: the thrust is beyond the float64 range at " +
                corners.Place(i, [](const study::FlightOption& f) { return std::string(f.name); }));
            return ExitStatus::Usage;
        }
    }
    Search search;
    if (std::string error = LoadSearch(search); !error.empty()) {
        Say(error);
        return ExitStatus::Write;
    }
    if (std::string error; !o.plot.empty() && !LoadPlotModule(error)) {
        Say(error);
        return ExitStatus::Write;
    }

    tune::Tuning tuning;
    tuning.base = o.flight;
    // Filled by position, so the values must follow the order of the fields. The address of the
    // interruption flag is passed, not its value, so that a signal arriving later can be seen
    // during a flight.
    tuning.control = {o.maxEvaluations, &Interruption(), o.surfaceRadius, {}};
    tuning.ranges = o.tuned;
    tuning.objectives = o.objectives;
    tuning.population = o.population;
    tuning.seed = o.seed;
    tuning.jobs = o.jobs;

    // What would refuse the outputs at the end refuses them now, before any flight.
    FlightOutputs outputs(o);
    if (!outputs.Open()) {
        Say(outputs.Error());
        return ExitStatus::Write;
    }
    struct stat target {};
    const bool device = !o.output.empty() && ::stat(o.output.c_str(), &target) == 0 && !S_ISREG(target.st_mode);
    // The state sits beside a regular output, front.csv giving front.csv.tuning. An output that
    // does not exist yet fails stat and counts as regular; a device or pipe, or no output at all,
    // leaves the path empty, which turns off saving and resuming below.
    const std::string statePath = o.output.empty() || device ? "" : o.output + ".tuning";
    const std::string head = StateHead(o);
    const std::string untouched = Untouched(o);

    tune::State state;
    bool begun = false;
    // With --resume but no state file this block is skipped, and the tuning starts from its first
    // population.
    if (!statePath.empty() && ::access(statePath.c_str(), F_OK) == 0) {
        if (!o.resume) {
            Say(statePath +
                " holds the generations of an earlier tuning: add --resume to continue it, or delete it "
                "to start again");
            return ExitStatus::Usage;
        }
        std::ifstream in(statePath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that could not be opened is caught here. An empty one sets the fail bit of text,
        // not of in, so it goes on to ReadState.
        if (!in) {
            Say("--resume: cannot read " + statePath);
            return ExitStatus::Usage;
        }
        if (std::string error = tune::ReadState(tuning, text.str(), head, state); !error.empty()) {
            Say("--resume: " + statePath + ": " + error);
            return ExitStatus::Usage;
        }
        // An equal count passes: a state of 50 generations with --generations 50 skips the loop
        // and goes straight to writing the front.
        if (state.generation > o.generations) {
            Say("--resume: " + statePath + " holds " + Generations(state.generation) + ", more than --generations " +
                std::to_string(o.generations));
            return ExitStatus::Usage;
        }
        begun = true;
    }

    const bool terminal = isatty(STDERR_FILENO) != 0;
    const Clock::time_point start = Clock::now();
    auto progress = [&] {
        if (!terminal) return;
        std::fprintf(stderr, "\rgeneration %u/%u, %llu flights, %.1f s elapsed", state.generation, o.generations,
                     static_cast<unsigned long long>(state.flights),
                     std::chrono::duration<double>(Clock::now() - start).count());
        std::fflush(stderr);
    };
    std::string stateError;
    bool kept = true;
    // A resumed state skips begin. Otherwise begun takes its result, and the first population is
    // saved at once, so that a stop during the first evolve can be resumed.
    if (!begun && (begun = search.begin(tuning, state)) && !statePath.empty())
        kept = WriteState(statePath, state, head, stateError);
    // A failed evolve leaves before WriteState, so the file still holds the last generation that
    // was completed.
    while (begun && kept && state.generation < o.generations && Interrupted() == 0) {
        progress();
        if (!search.evolve(tuning, state)) break;
        if (!statePath.empty()) kept = WriteState(statePath, state, head, stateError);
    }
    progress();
    if (terminal) std::fputc('\n', stderr);

    auto keptText = [&] {
        if (statePath.empty()) return std::string();
        if (!begun) return std::string("; the first population was not flown, nothing kept");
        return "; the population after " + Generations(state.generation) + " kept in " + statePath +
               ": the same command with --resume goes on from it";
    };
    // Tested before the signal, since keptText would promise a state on disk that the failed write
    // did not leave.
    if (!kept) {
        outputs.Discard();
        Say(stateError + untouched);
        return ExitStatus::Write;
    }
    if (const int signal = Interrupted()) {
        outputs.Discard();
        Say("interrupted by signal " + std::to_string(signal) + " after " + Generations(begun ? state.generation : 0) +
            " of " + std::to_string(o.generations) + keptText() + untouched);
        return ExitStatus::RunError;
    }

    // The front is computed from the state alone, so a resumed tuning with no generations left
    // still gives its full output.
    const std::vector<std::string> front = tune::Front(tuning, state);
    std::string csv = tune::Header(tuning);
    for (const std::string& row : front) csv += row + "\r\n";
    if (!o.plot.empty()) {
        std::string bytes, error;
        // Drawn before the CSV is written, so a failed or interrupted drawing discards both
        // outputs while the state file remains for --resume.
        const ExitStatus drawn = DrawFront(o, tuning, front, bytes, error);
        if (drawn != ExitStatus::Success) {
            outputs.Discard();
            if (const int signal = Interrupted())
                Say("interrupted by signal " + std::to_string(signal) + " while drawing the front" + keptText() +
                    untouched);
            else
                Say(error + keptText() + untouched);
            return drawn;
        }
        outputs.Picture().Write(bytes);
    }
    if (!outputs.Data().Write(csv) || !outputs.Commit()) {
        Say(outputs.Error() + keptText());
        return ExitStatus::Write;
    }
    // Deleted only after Commit succeeded; any earlier, a failed output would lose every
    // generation flown.
    if (!statePath.empty()) ::unlink(statePath.c_str());
    const std::string summary = "tune: " + tune::SummaryLine(state, front.size()) + "\n";
    // Without an output file the summary moves to stderr, which keeps it out of the data on
    // stdout.
    std::fputs(summary.c_str(), o.output.empty() ? stderr : stdout);
    return ExitStatus::Success;
}

}  // namespace cli
