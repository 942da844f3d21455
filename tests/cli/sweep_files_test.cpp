// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a sweep against what users do to them: two runs on one journal, journals
// edited or doubled, a merge into one of its parts, outputs that cannot be written or
// vanish, lists of cases as other programs write them.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "flight_child.h"
#include "scratch_files.h"

namespace fs = std::filesystem;

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// How long a test waits for a sweep to reach a point before it gives up on it.
constexpr auto Patience = std::chrono::seconds(20);

// The rows a journal holds: its lines after the eight of its head.
std::size_t JournalRows(const fs::path& journal) {
    const std::string text = ReadAll(journal);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return lines > 8 ? lines - 8 : 0;
}

// Flights out to 8000 km take about 15 ms each; 60 of them on one thread, long enough for
// other runs to meet this one.
const std::vector<std::string> Sweep24 = {"--sweep", "tetta=170:190:24", "--radius-end", "8000000", "--jobs", "2"};
const std::vector<std::string> LongSweep = {"--sweep", "tetta=170:190:60", "--radius-end", "8000000", "--jobs", "1"};

std::string Uninterrupted(const Folder& dir, const std::vector<std::string>& sweep, const std::string& name) {
    const ChildResult r = RunFlight(With(sweep, {"--jobs", "4", "-o", (dir / name).string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadAll(dir / name);
}

const std::string InUse =
    " is in use by another run of veldarin-flight (a second --resume, or a task submitted again while the first still "
    "runs): one run at a time\n";

TEST(SweepJournalLock, ASecondRunOnAJournalInUseIsRefusedAtOnce) {
    Folder dir;
    const std::string whole = Uninterrupted(dir, LongSweep, "whole.csv");
    const std::string output = (dir / "grid.csv").string(), journal = output + ".journal";
    FlightChild first(With(LongSweep, {"-o", output}));
    ASSERT_TRUE(first.AliveUntil([&] { return JournalRows(journal) >= 1; }, Patience)) << first.Wait().err;
    const struct {
        const char* what;
        std::vector<std::string> args;
    } seconds[] = {
        {"--resume by hand", With(LongSweep, {"-o", output, "--resume"})},
        {"the same run again", With(LongSweep, {"-o", output})},
        {"a task of a job array submitted again", With(LongSweep, {"--shard", "0/2", "-o", output, "--resume"})},
    };
    for (const auto& c : seconds) {
        SCOPED_TRACE(c.what);
        const ChildResult r = RunFlight(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "veldarin-flight: " + journal + InUse);
    }
    ASSERT_TRUE(first.Alive()) << "the first run ended before the others were tried";
    const ChildResult r = first.Wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(output), whole);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"grid.csv", "whole.csv"}));
}

// Started at one moment, they find no journal and make one each: one flies, the others
// are refused as above, none with a failure to write.
TEST(SweepJournalLock, RunsStartedTogetherFlyTheSweepOnce) {
    Folder dir;
    const std::string whole = Uninterrupted(dir, LongSweep, "whole.csv");
    const std::string output = (dir / "grid.csv").string();
    std::vector<std::unique_ptr<FlightChild>> runs;
    for (int i = 0; i < 4; ++i) runs.push_back(std::make_unique<FlightChild>(With(LongSweep, {"-o", output})));
    int flown = 0;
    for (auto& run : runs) {
        const ChildResult r = run->Wait();
        if (r.status == 0) {
            ++flown;
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "veldarin-flight: " + output + ".journal" + InUse);
        }
    }
    EXPECT_EQ(flown, 1);
    EXPECT_EQ(ReadAll(output), whole);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"grid.csv", "whole.csv"}));
}

// An output named through a symbolic link: its journal is the file's, whichever name a
// run is given, so that the lock holds across the names and a resume finds the rows.
TEST(SweepJournalLock, AnOutputThroughALinkHasTheJournalOfItsFile) {
    Folder dir;
    const std::string whole = Uninterrupted(dir, LongSweep, "whole.csv");
    fs::create_directory(dir / "real");
    const std::string file = (dir / "real" / "grid.csv").string(), journal = file + ".journal";
    // Relative, as ln -s makes it, and to a file not there yet.
    fs::create_symlink("real/grid.csv", dir / "link.csv");
    const std::string link = (dir / "link.csv").string();
    {
        FlightChild first(With(LongSweep, {"-o", file}));
        ASSERT_TRUE(first.AliveUntil([&] { return JournalRows(journal) >= 1; }, Patience)) << first.Wait().err;
        for (const std::string& other : {link, file}) {
            SCOPED_TRACE(other);
            const ChildResult r = RunFlight(With(LongSweep, {"-o", other, "--resume"}));
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "veldarin-flight: " + journal + InUse);
        }
        ASSERT_TRUE(first.Alive()) << "the first run ended before the others were tried";
        first.Kill(SIGKILL);
        ASSERT_EQ(first.Wait().status, 128 + SIGKILL);
    }
    const ChildResult unresumed = RunFlight(With(LongSweep, {"-o", link}));
    EXPECT_EQ(unresumed.status, 2);
    EXPECT_EQ(unresumed.err.rfind("veldarin-flight: " + journal + " holds the rows of an earlier run", 0), 0u)
        << unresumed.err;
    const ChildResult r = RunFlight(With(LongSweep, {"-o", link, "--resume"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(file), whole);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.csv", "real", "whole.csv"}));
    EXPECT_FALSE(fs::exists(journal));
}

// A journal two runs wrote into before the lock, or edited by hand, given to --resume.
TEST(SweepJournalResume, DoubledRowsAgreeingAreReadOnceOthersRefused) {
    const std::vector<std::string> share = With(Sweep24, {"--shard", "0/2"});
    Folder dir;
    const std::string whole = Uninterrupted(dir, share, "whole.csv");
    const std::string unsharded = Uninterrupted(dir, Sweep24, "unsharded.csv");
    // Flight 1 is of share 1/2: its row as the unsharded sweep writes it.
    const std::size_t second = unsharded.find("\r\n") + 2, third = unsharded.find("\r\n", second) + 2;
    const std::string other = "1," + unsharded.substr(third, unsharded.find("\r\n", third) + 2 - third);

    const std::string output = (dir / "grid.csv").string(), journal = output + ".journal";
    {
        FlightChild killed(With(share, {"-o", output}));
        ASSERT_TRUE(killed.AliveUntil([&] { return JournalRows(journal) >= 4; }, Patience));
        killed.Kill(SIGKILL);
        ASSERT_EQ(killed.Wait().status, 128 + SIGKILL);
    }
    const std::string kept = ReadAll(journal);
    ASSERT_EQ(kept.back(), '\n');
    const std::size_t rows = kept.find("\n0,");
    ASSERT_NE(rows, std::string::npos) << "flight 0 not among the rows kept";
    const std::string row0 = kept.substr(rows + 1, kept.find('\n', rows + 1) - rows);

    const struct {
        const char* what;
        std::string journal;
        std::vector<std::string> more;  // options of the resumed run
        int status;
        std::string message;  // the start of stderr after "veldarin-flight: --resume: JOURNAL "
    } cases[] = {
        {"one flight twice, the same row", kept + row0, {}, 0, ""},
        {"one flight twice, another row",
         kept + Replaced(row0, ",radius,", ",fuel,"),
         {},
         2,
         "is damaged at line " + std::to_string(8 + JournalRows(journal) + 1) +
             ": flight 0 a second time, with another row"},
        {"a flight of another share",
         kept + other,
         {},
         2,
         "is damaged at line " + std::to_string(8 + JournalRows(journal) + 1) + ": flight 1 is of share 1/2"},
        {"a head of two grids alike",
         Replaced(kept, "# flights=24\n", "# flights=25\n"),
         {},
         2,
         "is of another grid (25 flights, not 24)"},
        // Named by the option, not by the word at the same place in the other head.
        {"--j2 as well",
         Replaced(kept, " max-evaluations=none\n", " shadow=1 max-evaluations=none\n"),
         {"--j2", "--shadow"},
         2,
         "is of other flight options (j2=0, not j2=1)"},
        {"another --surface-radius",
         kept,
         {"--surface-radius", "6378137"},
         2,
         "is of other flight options (surface-radius=none, not surface-radius=6378137)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(journal, c.journal);
        fs::remove(output);
        const ChildResult r = RunFlight(With(share, With(c.more, {"-o", output, "--resume"})));
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(ReadAll(output), whole);
            EXPECT_FALSE(fs::exists(journal));
        } else {
            EXPECT_EQ(r.err.rfind("veldarin-flight: --resume: " + journal + " " + c.message, 0), 0u) << r.err;
            EXPECT_EQ(ReadAll(journal), c.journal);
            EXPECT_FALSE(fs::exists(output));
        }
    }
}

const std::vector<std::string> ShardSweep = {"--sweep",        "tetta=170:190:11", "--sweep",
                                             "accuracy=6:8:2", "--radius-end",     "6600000"};

std::string Share(const Folder& dir, const std::vector<std::string>& sweep, const std::string& share,
                  const std::string& name) {
    const std::string path = (dir / name).string();
    const ChildResult r = RunFlight(With(sweep, {"--shard", share, "-o", path}));
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

TEST(SweepMerge, RefusesToReplaceItsPartsAndNamesAnUnfinishedShare) {
    Folder dir;
    const std::vector<std::string> parts = {Share(dir, ShardSweep, "0/3", "part-0.csv"),
                                            Share(dir, ShardSweep, "1/3", "part-1.csv"),
                                            Share(dir, ShardSweep, "2/3", "part-2.csv")};
    const std::string surface = Share(dir, With(ShardSweep, {"--surface-radius", "6378137"}), "1/3", "surface-1.csv");
    // A share cut short: its journal, and no part yet.
    const std::string unfinished = (dir / "unfinished-2.csv.journal").string();
    WriteAll(unfinished,
             Replaced(ReadAll(parts[2]), "# veldarin-flight sweep part\n", "# veldarin-flight sweep journal\n"));
    fs::create_symlink("part-0.csv", dir / "link.csv");
    fs::create_hard_link(parts[1], dir / "hard.csv");
    const std::string merged = (dir / "merged.csv").string();
    WriteAll(merged, "older\n");

    const struct {
        const char* what;
        std::vector<std::string> parts;
        std::string output;
        std::string message;  // after "veldarin-flight: --merge: ", before what is left as it was
    } cases[] = {
        {"into a part", parts, parts[0], "--output and the part " + parts[0] + " name the same file"},
        {"into a link to a part", parts, (dir / "link.csv").string(),
         "--output and the part " + parts[0] + " name the same file"},
        {"into another name of a part", parts, (dir / "hard.csv").string(),
         "--output and the part " + parts[1] + " name the same file"},
        {"a part of another --surface-radius",
         {parts[0], surface, parts[2]},
         merged,
         surface + " is of other flight options (surface-radius=6378137, not surface-radius=none) of " + parts[0]},
        {"an unfinished share's journal",
         {parts[0], parts[1], unfinished},
         merged,
         unfinished +
             " is the journal of share 2/3, unfinished: the command that made it with --resume (--shard 2/3 -o " +
             (dir / "unfinished-2.csv").string() + " --resume) finishes it; then merge the parts"},
    };
    std::vector<std::string> before;
    for (const std::string& part : parts) before.push_back(ReadAll(part));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult r = RunFlight(With(With({"--merge"}, c.parts), {"-o", c.output}));
        EXPECT_EQ(r.status, 2);
        const std::string untouched = c.output == merged ? "; " + merged + " left as it was" : "";
        EXPECT_EQ(r.err, "veldarin-flight: --merge: " + c.message + untouched + "\n");
        for (std::size_t k = 0; k < parts.size(); ++k) EXPECT_EQ(ReadAll(parts[k]), before[k]) << parts[k];
        EXPECT_EQ(ReadAll(merged), "older\n");
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
}

// A file this process may not write, even as root: read-only, and immutable where the
// file system allows. Undone at the end.
class ReadOnly {
public:
    explicit ReadOnly(const fs::path& path) : path_(path) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        if (geteuid() == 0) immutable_ = SetImmutable(true);
    }
    ~ReadOnly() {
        if (immutable_) SetImmutable(false);
    }
    bool Holds() const { return geteuid() != 0 || immutable_; }

private:
    bool SetImmutable(bool on) {
        const int fd = open(path_.c_str(), O_RDONLY);
        int flags = 0;
        const bool set =
            fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
            (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0) close(fd);
        return set;
    }
    fs::path path_;
    bool immutable_ = false;
};

TEST(SweepOutput, AnOutputThatCannotBeWrittenIsRefusedBeforeAnyFlight) {
    Folder dir;
    const fs::path output = dir / "grid.csv";
    WriteAll(output, "older\n");
    {
        const ReadOnly readOnly(output);
        if (!readOnly.Holds()) GTEST_SKIP() << "this file system cannot make a file read-only for root";
        const ChildResult r = RunFlight(With(LongSweep, {"-o", output.string()}));
        EXPECT_EQ(r.status, 6);
        EXPECT_EQ(r.err.rfind("veldarin-flight: cannot write " + output.string() + ": ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"grid.csv"});  // no journal: nothing flown
    }
    EXPECT_EQ(ReadAll(output), "older\n");
}

// The journal, or its folder with the output's, deleted while the sweep runs.
TEST(SweepOutput, AJournalDeletedMidSweepIsNotSaidToHoldTheRows) {
    const struct {
        const char* what;
        bool folder;  // the output's folder, else the journal alone
        int status;
        std::string message;  // in stderr
    } cases[] = {
        {"the journal", false, 0, ""},
        {"the output's folder", true, 6, "grid.csv.journal was deleted during the sweep, and its rows with it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder dir;
        const std::string whole = Uninterrupted(dir, Sweep24, "whole.csv");
        fs::create_directory(dir / "sub");
        const fs::path output = dir / "sub" / "grid.csv", journal = dir / "sub" / "grid.csv.journal";
        FlightChild run(With(Sweep24, {"--jobs", "1", "-o", output.string()}));
        ASSERT_TRUE(run.AliveUntil([&] { return JournalRows(journal) >= 2; }, Patience));
        fs::remove_all(c.folder ? dir / "sub" : journal);
        const ChildResult r = run.Wait();
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(ReadAll(output), whole);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("kept in"), std::string::npos) << r.err;
        }
    }
}

// Lists as spreadsheets, numpy and pandas write them give the same flights.
TEST(SweepCases, ListsAsOtherProgramsWriteThem) {
    Folder dir;
    const std::string file = (dir / "cases.csv").string();
    const std::vector<std::string> args = {"--cases", file, "--radius-end", "6600000"};
    WriteAll(file, "tetta,accuracy\n170,8\n175,6\n");
    const ChildResult plain = RunFlight(args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const struct {
        const char* what;
        std::string text;
    } lists[] = {
        {"a UTF-8 byte order mark", "\xEF\xBB\xBFtetta,accuracy\r\n170,8\r\n175,6\r\n"},
        {"blank lines at the end", "tetta,accuracy\n170,8\n175,6\n\n\n"},
        {"blank lines of spaces and CRs at the end", "tetta,accuracy\r\n170,8\r\n175,6\r\n \r\n\t\r\n\r\n"},
        {"values with a decimal point", "tetta,accuracy\n170.0,8.0\n175.000,6.\n"},
        {"values as quoted texts", "\"tetta\",\"accuracy\"\n\"170.0\",\"8.0\"\n\"1.75e2\",\"6\"\n"},
    };
    for (const auto& c : lists) {
        SCOPED_TRACE(c.what);
        WriteAll(file, c.text);
        const ChildResult r = RunFlight(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, plain.out);
    }
    fs::create_directory(dir / "list");
    const ChildResult folder = RunFlight({"--cases", (dir / "list").string()});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "veldarin-flight: --cases: cannot read " + (dir / "list").string() + ": Is a directory\n");
}

}  // namespace
