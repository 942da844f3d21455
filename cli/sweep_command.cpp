// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "flight_csv.h"
#include "outputs.h"
#include "safe_file.h"
#include "signals.h"
#include "sweep_files.h"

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

std::string OptionName(const study::FlightOption& option) { return option.name; }

std::string Flights(std::size_t n) { return std::to_string(n) + (n == 1 ? " flight" : " flights"); }

// On a terminal, the flights done, the time elapsed and the time remaining on stderr,
// for as long as it lives.
class Progress {
public:
    Progress(const std::atomic<std::size_t>& done, std::size_t total) : done_(done), total_(total) {
        if (!isatty(STDERR_FILENO)) return;
        thread_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested() && done_.load() < total_ && Interrupted() == 0) {
                ShowProgress(done_.load(), total_, start_);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    ~Progress() {
        if (!thread_.joinable()) return;
        thread_.request_stop();
        thread_.join();
        ShowProgress(done_.load(), total_, start_);
        std::fputc('\n', stderr);
    }

private:
    const std::atomic<std::size_t>& done_;
    const std::size_t total_;
    const Clock::time_point start_ = Clock::now();
    std::jthread thread_;
};

std::string SweepHeader(const study::Grid& grid) {
    std::string header;
    study::AppendSweepHeader(header, grid);
    return header;
}

// The head, then every row in grid order; a part's each after its index.
bool WriteRows(std::string text, bool indexed, const std::vector<std::size_t>& indices, const ShareRows& rows,
               sim::SafeFile& out) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (indexed) AppendIndexedRow(text, indices[k], rows.Row(k));
        else text += rows.Row(k);
        if (text.size() > (1 << 16)) {
            out.Write(text);
            text.clear();
        }
    }
    // A signal before the rename keeps the older file.
    return out.Write(text) && out.Finish() && Interrupted() == 0 && out.Commit();
}

}  // namespace

ExitStatus RunSweep(const Options& o) {
    const study::Grid grid{o.flight, o.sweeps, o.cases};
    const std::size_t total = grid.size();
    const char* what = o.sweeps.empty() ? "--cases" : "--sweep";

    // A thrust beyond the float64 range is bad input, found before any flight.
    for (std::size_t i = 0; i < total; ++i) {
        study::FlightSetup setup;
        sim::FlightParams fp;
        grid.Flight(i, setup);
        if (!study::MakeParams(setup, fp)) {
            Say(std::string(what) + ": the thrust is beyond the float64 range at " + grid.Place(i, OptionName));
            return ExitStatus::Usage;
        }
    }

    // This process's share of the grid; rows holds the row of indices[k] at k once flown.
    const std::vector<std::size_t> indices = ShareIndices(total, o.shard, o.shards);
    const SweepIdentity identity = IdentityOf(o, grid);
    // A device or a pipe is written in place and has no folder of its own for a journal.
    struct stat target {};
    const bool device = !o.output.empty() && ::stat(o.output.c_str(), &target) == 0 && !S_ISREG(target.st_mode);
    const std::string journalPath = o.output.empty() || device ? "" : JournalPath(o.output);
    ShareRows rows(indices.size());
    const std::string untouched = Untouched(o);

    // With a journal the output is written only at the end, so that a killed run leaves
    // no temporary beside it; what would refuse it then refuses it now, before any flight.
    sim::SafeFile out;
    out.StopWhen(&Interruption());
    if (!(o.output.empty() ? out.OpenStdout() : out.Open(o.output))) {
        Say(out.Error());
        return ExitStatus::Write;
    }
    if (!journalPath.empty()) out.Discard();

    Journal journal;
    if (!journalPath.empty()) {
        // Taken whole or refused: a run that finds a journal reads it under its lock, one
        // that finds none makes one, and another run may do either at the same moment.
        using Taken = Journal::Taken;
        Taken taken = Taken::Missing;
        bool found = false;
        for (int attempt = 0; attempt < 8 && (taken == Taken::Missing || taken == Taken::Exists); ++attempt) {
            found = ::access(journalPath.c_str(), F_OK) == 0;
            taken = found ? journal.Open(journalPath)
                          : journal.Create(journalPath, RowsHead(RowsKind::Journal, identity, grid));
        }
        if (taken == Taken::Busy) {
            Say(journalPath + " is in use by another run of veldarin-flight (a second --resume, or a task submitted " +
                "again while the first still runs): one run at a time");
            return ExitStatus::Usage;
        }
        if (taken != Taken::Yes) {
            Say((journal.Error().empty() ? "cannot create the journal " + journalPath : journal.Error()) + untouched);
            return ExitStatus::Write;
        }
        if (found && !o.resume) {
            Say(journalPath +
                " holds the rows of an earlier run: add --resume to continue it, or delete it to start again");
            return ExitStatus::Usage;
        }
        // --resume without a journal has nothing to go on from: every flight is still to
        // fly, so that a job script can always give it.
        if (found) {
            JournalRows kept;
            if (std::string error = ReadJournal(journalPath, identity, grid, o.shard, o.shards, kept); !error.empty()) {
                Say("--resume: " + error);
                return ExitStatus::Usage;
            }
            if (!journal.Continue(kept.wholeBytes, kept.kept)) {
                Say(journal.Error() + untouched);
                return ExitStatus::Write;
            }
            rows = std::move(kept.rows);
        }
        if (!journal.LockWarning().empty()) Say(journal.LockWarning());
    }

    std::vector<std::size_t> toFly;
    for (std::size_t k = 0; k < indices.size(); ++k)
        if (!rows.Has(k)) toFly.push_back(indices[k]);
    const std::size_t share = indices.size();
    std::atomic<std::size_t> done{share - toFly.size()};
    bool journalFailed = false;
    std::string row, line;
    auto finished = [&](std::size_t index, const study::FlightResult& result) {
        if (result.interrupted) return true;
        row.clear();
        study::AppendSweepRow(row, grid.Values(index), result);
        rows.Set(index / o.shards, row);
        done.fetch_add(1);
        if (journalPath.empty()) return true;
        line.clear();
        AppendIndexedRow(line, index, row);
        journalFailed = !journal.Append(line);
        return !journalFailed;
    };

    {
        const Progress progress(done, share);
        study::FlyFlights(grid, toFly, o.jobs, {o.maxEvaluations, &Interruption(), o.surfaceRadius, {}}, finished);
    }
    // Every row flown is in the journal before the output is written: a kill while it is
    // written keeps them.
    if (!journalFailed && !journalPath.empty() && Interrupted() == 0) journalFailed = !journal.Flush();
    // Where the rows flown so far are, and how to go on from them.
    auto kept = [&] {
        if (!journal.StillThere()) return "; " + journalPath + " was deleted during the sweep, and its rows with it";
        const std::size_t n = journal.RowsKept();
        return "; " + std::to_string(n) + (n == 1 ? " row" : " rows") + " kept in " + journalPath +
               (n == share ? ", every flight's: the same command with --resume writes the output without a flight"
                           : ": the same command with --resume flies the other " + std::to_string(share - n));
    };
    if (journalFailed) {
        out.Discard();
        Say(journal.Error() + kept() + untouched);
        return ExitStatus::Write;
    }
    if (const int signal = Interrupted()) {
        out.Discard();
        const bool synced = journalPath.empty() || journal.Sync();
        Say("interrupted by signal " + std::to_string(signal) + " after " + std::to_string(done.load()) + " of " +
            Flights(share) + (journalPath.empty() ? "" : synced ? kept() : "; " + journal.Error()) + untouched);
        return ExitStatus::RunError;
    }

    if (!journalPath.empty() && !out.Open(o.output)) {
        Say(out.Error() + kept() + untouched);
        return ExitStatus::Write;
    }
    if (!WriteRows(o.sharded ? RowsHead(RowsKind::Part, identity, grid) : SweepHeader(grid), o.sharded, indices, rows,
                   out)) {
        if (const int signal = Interrupted()) {
            Say("interrupted by signal " + std::to_string(signal) + " while writing" +
                (journalPath.empty() ? "" : kept()) + untouched);
            return ExitStatus::RunError;
        }
        Say(out.Error() + (journalPath.empty() ? "" : kept()) + untouched);
        return ExitStatus::Write;
    }
    journal.Remove();
    return ExitStatus::Success;
}

ExitStatus MergeParts(const Options& o) {
    // The merged file would replace the part it was read from: a merge that succeeds
    // and loses a part.
    for (const std::string& part : o.mergeParts)
        if (!o.output.empty() && sim::SameFile(o.output, part)) {
            Say("--merge: --output and the part " + part + " name the same file");
            return ExitStatus::Usage;
        }
    sim::SafeFile out;
    out.StopWhen(&Interruption());
    if (!(o.output.empty() ? out.OpenStdout() : out.Open(o.output))) {
        Say(out.Error());
        return ExitStatus::Write;
    }
    const std::string untouched = Untouched(o);
    const std::string error = cli::MergeParts(o.mergeParts, out, Interruption());
    if (const int signal = Interrupted()) {
        out.Discard();
        Say("interrupted by signal " + std::to_string(signal) + untouched);
        return ExitStatus::RunError;
    }
    if (!error.empty()) {
        out.Discard();
        Say("--merge: " + error + untouched);
        return ExitStatus::Usage;
    }
    if (!out.Commit()) {
        Say(out.Error() + untouched);
        return ExitStatus::Write;
    }
    return ExitStatus::Success;
}

}  // namespace cli
