// SPDX-License-Identifier: GPL-3.0-or-later
// veldarin-flight --tune as a user runs it: what it refuses, the same front at any --jobs, a
// front whose flights flown again alone give its rows, and a tuning killed and resumed.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flight_child.h"
#include "scratch_files.h"

namespace fs = std::filesystem;

namespace {

// Commands are built as argument lists, run as child processes, and judged by exit status, by the
// two output streams and by the files left in a scratch folder. With copies its first list before
// appending, so the shared Transfer and Tuning lists stay as they are; Tuning is built from
// Transfer and so has to be defined after it. An appended option may repeat an earlier one, and
// the tests count on the later value being used. RunFlight serves the runs that go to their end,
// FlightChild the one stopped midway, and Lines cuts CSV text into rows that are compared as
// strings.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A Q-law to 9000 km and e 0.2 in about two days, 10 to 40 thousand evaluations a flight; the
// evaluation limit stops some of them.
// The mass flow is tuned about 0.01 kg/s.
const std::vector<std::string> Transfer = {"--model",      "variable", "--steering",        "qlaw",
                                           "--target-a",   "9000000",  "--target-e",        "0.2",
                                           "--integrator", "dop853",   "--max-evaluations", "30000"};
// The order of the two --tune options is the order of the front's first two columns, which the
// tests below read by position.
const std::vector<std::string> Tuning = With(
    Transfer, {"--tune", "qlaw-effectivity=0:0.9", "--tune", "dmdt=0.008:0.012", "--population", "12", "--seed", "3"});

// Text after the last CRLF is dropped and a bare LF ends nothing: "a\r\nb\nc\r\nd" gives "a" and
// "b\nc". An empty text gives an empty list, on which front() must not be called.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Some limits in the table: 1e309 is past the largest float64, about 1.8e308, while -1.7e308 and
// 1.7e308 are each finite but lie 3.4e308 apart, which is not. The seed 4294967296 is 2^32, one
// more than 32 bits hold. A population of 10 is no multiple of 4, and 4 is below 8.
TEST(TuneCli, RefusesWhatItCannotTuneAndWritesNothing) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--tune", "accuracy=4:8"}, "--accuracy is not a number over a range"},
        {{"--tune", "model=0:1"}, "--model is not a number over a range"},
        {{"--tune", "tetta=170"}, "is not NAME=FROM:TO"},
        {{"--tune", "tetta=170:180:3"}, "is not NAME=FROM:TO"},
        {{"--tune", "speed=1:2"}, "'speed' is not a flight option"},
        {{"--tune", "tetta=a:2"}, "FROM and TO are numbers"},
        {{"--tune", "tetta=5:5"}, "FROM is below TO"},
        {{"--tune", "tetta=190:170"}, "FROM is below TO"},
        {{"--tune", "tetta=0:1e309"}, "FROM and TO are numbers"},
        {{"--tune", "sun-angle=-1.7e308:1.7e308", "--shadow"}, "float64 range"},
        {{"--tune", "tetta=170:190", "--tetta", "180"}, "tetta is also given as --tetta"},
        {{"--tune", "tetta=170:190", "--tune", "tetta=175:185"}, "--tune tetta is given twice"},
        {{"--tune", "tetta=170:190", "--objectives", "time,dv", "--steering", "prograde"},
         "--tetta is not used with --steering prograde"},
        {{"--tune", "dmdt=0.1:1"}, "not an option of the constant model"},
        {{"--tune", "tetta=170:190"}, "--objectives: the constant model spends no propellant"},
        {{"--tune", "tetta=170:190", "--objectives", "time"}, "--objectives takes two of"},
        {{"--tune", "tetta=170:190", "--objectives", "time,time"}, "--objectives takes two of"},
        {{"--tune", "tetta=170:190", "--objectives", "time,mass"}, "--objectives takes two of"},
        {{"--tune", "tetta=170:190", "--objectives", "time,dv", "--population", "10"}, "multiple of 4 from 8"},
        {{"--tune", "tetta=170:190", "--objectives", "time,dv", "--population", "4"}, "multiple of 4 from 8"},
        {{"--tune", "tetta=170:190", "--objectives", "time,dv", "--generations", "0"}, "--generations takes"},
        {{"--tune", "tetta=170:190", "--objectives", "time,dv", "--seed", "4294967296"}, "--seed takes"},
        {{"--tune", "tetta=170:190", "--objectives", "time,dv", "--sweep", "v=7000:8000:3"},
         "--sweep does not go with --tune"},
        {{"--tune", "tetta=170:190", "--objectives", "time,dv", "--format", "csv"}, "--format does not go with --tune"},
        {{"--tune", "tetta=170:190", "--objectives", "time,dv", "--resume", "-o", "-"}, "--resume needs the --output"},
        {{"--population", "8"}, "--population goes with --tune"},
    };
    for (const auto& c : cases) {
        const Folder dir;
        // The case's own arguments come after this -o, so the case that ends in "-o -" overrides
        // the file name.
        const ChildResult r = RunFlight(With({"-o", (dir / "front.csv").string()}, c.args));
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The folder is new for each case, so a front or a state file found here was left by this
        // very command.
        EXPECT_TRUE(dir.Names().empty()) << c.message;
    }
}

TEST(TuneCli, TheSameSeedWritesTheSameFrontAtOneAndFourJobs) {
    const Folder dir;
    std::string fronts[2], summaries[2];
    for (int k = 0; k < 2; ++k) {
        const fs::path out = dir / ("front" + std::to_string(k) + ".csv");
        const ChildResult r =
            RunFlight(With(Tuning, {"--generations", "4", "--jobs", k == 0 ? "1" : "4", "-o", out.string()}));
        ASSERT_EQ(r.status, 0) << r.err;
        fronts[k] = ReadAll(out);
        summaries[k] = r.out;
    }
    // Compared as whole texts, so the order of the rows counts too: flights that finish in another
    // order at four jobs must not show in the file.
    EXPECT_EQ(fronts[0], fronts[1]);
    EXPECT_EQ(summaries[0], summaries[1]);
    // rfind from position 0 asks whether the text starts so. The 60 flights are the population of
    // 12 times 5: once to start and once for each of the 4 generations.
    EXPECT_EQ(summaries[0].rfind("tune: generations=4 flights=60 front=", 0), 0u) << summaries[0];
    EXPECT_NE(summaries[0].find(" stopped="), std::string::npos) << summaries[0];
    EXPECT_EQ(Lines(fronts[0]).front().rfind("qlaw_effectivity,dmdt,end,flight_s,", 0), 0u);
    // The state is gone with the front written.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"front0.csv", "front1.csv"}));
}

TEST(TuneCli, TheFrontsFlightsFlownAgainAloneGiveItsRows) {
    const ChildResult tuned = RunFlight(With(Tuning, {"--generations", "4"}));
    ASSERT_EQ(tuned.status, 0) << tuned.err;
    const std::vector<std::string> rows = Lines(tuned.out);
    // A header and at least two flights, so that the loop below cannot pass by having nothing to
    // compare.
    ASSERT_GE(rows.size(), 3u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string& row = rows[i];
        const std::size_t comma = row.find(','), second = row.find(',', comma + 1);
        // The values are passed on as the text cut from the row, never as numbers, so each flight
        // starts from exactly what the front printed. Too few digits there would show up as a
        // different row.
        const std::string effectivity = row.substr(0, comma), dmdt = row.substr(comma + 1, second - comma - 1);
        // A range from a value to itself with a count of 1 is a sweep of one flight, whose output
        // is a header and then the row taken with at(1).
        const std::vector<std::string> alone =
            With(Transfer, {"--sweep", "qlaw-effectivity=" + effectivity + ":" + effectivity + ":1", "--sweep",
                            "dmdt=" + dmdt + ":" + dmdt + ":1"});
        const ChildResult again = RunFlight(alone);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Lines(again.out).at(1), row);
        // And as one flight given those values: its summary names the same end and evaluations.
        const ChildResult one = RunFlight(With(Transfer, {"--qlaw-effectivity", effectivity, "--dmdt", dmdt}));
        EXPECT_EQ(one.status, 8) << one.err;
        std::vector<std::string> cells;
        // For the last cell find gives npos; substr cuts the overlong count at the end of the row,
        // and the condition then ends the loop before the wrapped start is used.
        for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1)
            cells.push_back(row.substr(start, (end = row.find(',', start)) - start));
        EXPECT_EQ(one.out.rfind("end=" + cells.at(2) + " ", 0), 0u) << one.out;
        // The spaces on both sides keep a count such as 1234 from matching inside 12345.
        EXPECT_NE(one.out.find(" evaluations=" + cells.at(7) + " "), std::string::npos) << one.out << row;
    }
}

TEST(TuneCli, AKilledTuningResumedWritesTheFrontOfOneRun) {
    const Folder dir;
    // Enough generations that the run is still going when the state file reaches generation 3 and
    // the signal is sent.
    const std::vector<std::string> tuning = With(Tuning, {"--generations", "40", "--jobs", "2"});
    const ChildResult whole = RunFlight(With(tuning, {"-o", (dir / "whole.csv").string()}));
    ASSERT_EQ(whole.status, 0) << whole.err;

    const fs::path out = dir / "front.csv", state = dir / "front.csv.tuning";
    {
        FlightChild run(With(tuning, {"-o", out.string()}));
        // The newline belongs to the search: without it "# generation=3" would also match
        // generation 30.
        ASSERT_TRUE(run.AliveUntil([&] { return ReadAll(state).find("# generation=3\n") != std::string::npos; }));
        run.Kill(SIGTERM);
        const ChildResult r = run.Wait();
        // The shell's way of reporting a signal: 128 + 15 = 143.
        EXPECT_EQ(r.status, 128 + SIGTERM);
        EXPECT_NE(r.err.find("kept in " + state.string() + ": the same command with --resume goes on from it"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_FALSE(fs::exists(out));
    ASSERT_TRUE(fs::exists(state));
    // This refusal and the next must leave the state file as it is, because the resumed run
    // further down starts from it.
    const ChildResult again = RunFlight(With(tuning, {"-o", out.string()}));
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("add --resume to continue it"), std::string::npos) << again.err;
    // --seed 4 follows the --seed 3 of Tuning and replaces it, which makes this a different search
    // from the one saved.
    const ChildResult other = RunFlight(With(tuning, {"--seed", "4", "--resume", "-o", out.string()}));
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("the state of another tuning"), std::string::npos) << other.err;

    // Three jobs where the killed run had two: the number of jobs is not part of what identifies a
    // tuning.
    const ChildResult resumed = RunFlight(With(tuning, {"--resume", "--jobs", "3", "-o", out.string()}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(ReadAll(out), ReadAll(dir / "whole.csv"));
    // The summary must match as well, so its counts cover the generations before the kill, not
    // just those flown after it.
    EXPECT_EQ(resumed.out, whole.out);
    EXPECT_FALSE(fs::exists(state));
}

TEST(TuneCli, PlotsTheFrontBesideItsRows) {
    const Folder dir;
    const ChildResult r = RunFlight(With(
        Tuning, {"--generations", "2", "-o", (dir / "front.csv").string(), "--plot", (dir / "front.png").string()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The eight bytes of the PNG signature. None of them is zero, so the literal compares in full.
    EXPECT_EQ(ReadAll(dir / "front.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The dynamic loader names every library it opens: pagmo only for a tuning.
TEST(TuneCli, OnlyATuningLoadsTheSearch) {
    // Child processes inherit this variable, and the loader's report arrives in their standard
    // error. It is unset before the first check, so a failing check cannot leave it on for other
    // tests.
    ASSERT_EQ(setenv("LD_DEBUG", "files", 1), 0);
    const ChildResult plain = RunFlight({"--radius-end", "7000000"});
    const ChildResult sweep = RunFlight({"--sweep", "tetta=170:190:2", "--radius-end", "7000000"});
    const ChildResult tuned = RunFlight(With(Tuning, {"--generations", "1"}));
    unsetenv("LD_DEBUG");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(sweep.status, 0);
    EXPECT_EQ(tuned.status, 0);
    EXPECT_EQ(plain.err.find("libpagmo"), std::string::npos);
    EXPECT_EQ(sweep.err.find("libpagmo"), std::string::npos);
    // This match also gives the two absences above their meaning: it shows that the loader was
    // reporting at all.
    EXPECT_NE(tuned.err.find("libpagmo"), std::string::npos);
}

}  // namespace
