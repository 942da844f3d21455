// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QImage>

#include "flight.h"
#include "flight_charts.h"
#include "flight_csv.h"
#include "flight_setup.h"
#include "number_text.h"
#include "options.h"
#include "time_text.h"

#include "scratch_files.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;  // exit status, or 128 + signal
    bool signaled = false;  // ended by a signal, not by an exit with that status
    std::string out, err;
};

struct Launch {
    std::vector<std::string> args = {};
    std::string stdoutPath = {};  // empty: captured
    long fileSizeLimit = -1;    // bytes, RLIMIT_FSIZE for the child: a full disk
    int signalAfterMs = -1;     // `signal` after this long
    int signal = SIGTERM;
    std::function<bool()> signalWhen = {};  // or once this holds, asked every millisecond
    bool signalWhileDrawing = false;  // `signal` once the program has a process drawing for it
    bool ignoreHangup = false;        // started as nohup starts it
    enum { Open, Closed, ReaderGone, ReaderGoneSigpipeIgnored, NeverRead } stdoutState = Open;
    long memoryLimit = -1;  // bytes of address space, RLIMIT_AS
    bool stderrTerminal = false;  // stderr a terminal's, its output in Result::err
    std::string program = VELDARIN_FLIGHT;
};

bool HasChildProcess(pid_t pid) {
    const std::string task = std::to_string(pid);
    return !ReadAll("/proc/" + task + "/task/" + task + "/children").empty();
}

// Until the program catches SIGTERM (it catches its three signals together), so that a
// signal meant for the flight does not find it still starting, under any load.
void WaitForHandlers(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream status(ReadAll("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Result RunFlight(const Launch& launch) {
    Folder capture;
    const std::string outPath = launch.stdoutPath.empty() ? (capture / "out").string() : launch.stdoutPath;
    const std::string errPath = (capture / "err").string();
    std::vector<std::string> argv{launch.program};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> cargs;
    for (std::string& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);

    int terminal = -1, terminalSide = -1;
    if (launch.stderrTerminal) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_TRUE(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
        terminalSide = open(ptsname(terminal), O_RDWR | O_NOCTTY);  // kept open: its output stays readable
    }
    int stalled[2] = {-1, -1};  // a pipe whose reader never reads
    if (launch.stdoutState == Launch::NeverRead) {
        EXPECT_EQ(pipe(stalled), 0);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = launch.stdoutState == Launch::NeverRead ? stalled[1]
                                                                : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = launch.stderrTerminal ? terminalSide : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        signal(SIGPIPE, launch.stdoutState == Launch::ReaderGoneSigpipeIgnored ? SIG_IGN : SIG_DFL);
        if (launch.stdoutState == Launch::Closed) close(STDOUT_FILENO);
        if (launch.stdoutState == Launch::NeverRead) close(stalled[0]);
        if (launch.stdoutState == Launch::ReaderGone || launch.stdoutState == Launch::ReaderGoneSigpipeIgnored) {
            int ends[2];
            if (pipe(ends) != 0) _exit(127);
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
        }
        if (launch.ignoreHangup) signal(SIGHUP, SIG_IGN);
        if (launch.memoryLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(launch.memoryLimit), static_cast<rlim_t>(launch.memoryLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (launch.fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
            const rlimit limit{static_cast<rlim_t>(launch.fileSizeLimit), static_cast<rlim_t>(launch.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(cargs[0], cargs.data());
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    if (launch.signalAfterMs >= 0) {
        if (launch.signal != SIGKILL) WaitForHandlers(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(launch.signalAfterMs));
        kill(pid, launch.signal);
    }
    if (launch.signalWhileDrawing) {
        while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && !HasChildProcess(pid))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (ended) {
            ADD_FAILURE() << "no drawing process was seen";
        } else {
            kill(pid, launch.signal);
        }
    }
    while (launch.signalWhen && !ended && !(ended = waitpid(pid, &status, WNOHANG) == pid)) {
        if (launch.signalWhen()) {
            kill(pid, launch.signal);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (launch.stdoutState == Launch::NeverRead) {
        close(stalled[1]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ended) {
            ADD_FAILURE() << "still writing 30 s after the signal";
            kill(pid, SIGKILL);
        }
        close(stalled[0]);
    }
    if (!ended) waitpid(pid, &status, 0);
    Result r;
    r.signaled = WIFSIGNALED(status);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (launch.stdoutPath.empty()) r.out = ReadAll(outPath);
    r.err = ReadAll(errPath);
    if (launch.stderrTerminal) {
        fcntl(terminal, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) r.err.append(buffer, static_cast<std::size_t>(n));
        close(terminalSide);
        close(terminal);
    }
    return r;
}

Result RunFlight(std::vector<std::string> args) { return RunFlight(Launch{.args = std::move(args)}); }

// key=value fields of a summary line.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;) {
        const auto eq = field.find('=');
        fields[field.substr(0, eq)] = field.substr(eq + 1);
    }
    return fields;
}

double Number(const std::string& text) {
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
    return value;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A strict RFC 4180 reader: CRLF after every record, fields plain or in double quotes
// (a quote doubled inside), every record as wide as the header. Fails the test otherwise.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unterminated quoted field";
                    return records;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') { field += '"'; ++i; }
                    else { ++i; break; }
                } else {
                    field += text[i];
                }
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n' && text[i] != '"')
                field += text[i++];
        }
        if (i < text.size() && text[i] == ',') {
            record.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') {
            record.push_back(std::move(field));
            field.clear();
            if (!records.empty() && record.size() != records.front().size())
                ADD_FAILURE() << "record " << records.size() << " has " << record.size() << " fields";
            records.push_back(std::move(record));
            record.clear();
            i += 2;
        } else {
            ADD_FAILURE() << "stray byte " << int(text[i]) << " at " << i;
            return records;
        }
    }
    EXPECT_TRUE(record.empty() && field.empty()) << "the last record lacks its CRLF";
    return records;
}

// ---------------------------------------------------------------------------------------

// The mass reaches zero inside the first output interval of 1024 s.
const std::vector<std::string> FuelOutBetweenPoints = {"--model", "variable", "--m0",      "1000", "--dmdt",
                                                       "1",       "--ve",     "3000",      "--discret", "10",
                                                       "--radius-end", "1e9"};

struct StatusCase {
    const char* what;
    std::vector<std::string> args;
    int status;
};

TEST(FlightCli, ExitStatusTellsHowTheFlightEnded) {
    const StatusCase cases[] = {
        {"example flight", {}, 0},
        {"small fuel", {"--model", "variable", "--ve", "1000", "--dmdt", "0.01"}, 3},
        {"fuel out between output points", FuelOutBetweenPoints, 3},
        {"below the surface", {"--tetta", "0", "--surface-radius", "6378137"}, 7},
        {"on the target orbit", {"--steering", "qlaw", "--target-a", "9e6", "--radius-end", "1e8"}, 8},
        {"on the 3-D target orbit",
         {"--steering", "qlaw", "--target-a", "9e6", "--inclination", "10", "--target-i", "8", "--qlaw-weights",
          "1,1,2", "--acceleration", "0.05", "--radius-end", "1e8"},
         8},
        {"on Edelbaum's velocity change",
         {"--steering", "edelbaum", "--target-a", "9e6", "--inclination", "10", "--target-i", "8", "--acceleration",
          "0.05", "--radius-end", "1e8"},
         9},
        // With a target orbit the radius end applies only when given.
        {"a target orbit beyond the window's radius end",
         {"--steering", "qlaw", "--target-a", "3e7", "--target-e", "0.5"},
         8},
        {"and a radius end given before it",
         {"--steering", "qlaw", "--target-a", "3e7", "--target-e", "0.5", "--radius-end", "4e7"},
         0},
        {"a target never reached",
         {"--steering", "prograde", "--target-a", "2e7", "--target-e", "0.5", "--discret", "10"},
         4},
        {"a cheap year", {"--acceleration", "0", "--discret", "10", "--accuracy", "4"}, 4},
        {"Tetta 0, stopped", {"--tetta", "0", "--max-evaluations", "100000"}, 5},
        {"radius 0", {"--radius-bgn", "0"}, 1},
        {"mass 0", {"--model", "variable", "--m0", "0"}, 1},
        {"overflow", {"--v", "1e300"}, 1},
        {"full disk", {"--output", "/dev/full"}, 6},
        {"unknown option", {"--speed", "3"}, 2},
        {"missing value", {"--v"}, 2},
        {"help", {"--help"}, 0},
        {"version", {"--version"}, 0},
    };
    for (const StatusCase& c : cases) EXPECT_EQ(RunFlight(c.args).status, c.status) << c.what;
}

TEST(FlightCli, EndNamesAndSummaryFollowTheRun) {
    const auto fuel = Fields(RunFlight({"--model", "variable", "--ve", "1000", "--dmdt", "0.01"}).out);
    EXPECT_EQ(fuel.at("end"), "fuel");
    const auto stopped = Fields(RunFlight({"--tetta", "0", "--max-evaluations", "100000"}).out);
    EXPECT_EQ(stopped.at("end"), "stopped");
    EXPECT_EQ(stopped.at("evaluations"), "100000");
    const Result fault = RunFlight({"--radius-bgn", "0"});
    EXPECT_EQ(Fields(fault.out).at("end"), "fault");
    EXPECT_NE(fault.err.find("run error"), std::string::npos) << fault.err;

    const Result fuelOut = RunFlight(FuelOutBetweenPoints);
    const auto emptied = Fields(fuelOut.out);
    EXPECT_EQ(emptied.at("end"), "fuel");
    EXPECT_EQ(emptied.at("points"), "0");
    EXPECT_EQ(emptied.at("seconds"), emptied.at("fuel_s"));
    EXPECT_NEAR(Number(emptied.at("fuel_s")), 900, 1e-9);
    EXPECT_EQ(emptied.at("propellant_kg"), "900");
    EXPECT_EQ(fuelOut.err, "");

    const auto surface = Fields(RunFlight({"--tetta", "0", "--surface-radius", "6378137"}).out);
    EXPECT_EQ(surface.at("end"), "surface");
    EXPECT_NEAR(Number(surface.at("min_radius_m")), 6378137, 1e-4);
    // Off by default: the same flight spirals on through the Earth.
    const auto through = Fields(RunFlight({"--tetta", "0", "--max-evaluations", "200000"}).out);
    EXPECT_EQ(through.at("end"), "stopped");
    EXPECT_LT(Number(through.at("min_radius_m")), 6378137);
}

TEST(FlightCli, SummaryGivesTheCrossingAndTheEndsOrbit) {
    const auto f = Fields(RunFlight(std::vector<std::string>{}).out);
    const double target = Number(f.at("target_s")), seconds = Number(f.at("seconds"));
    EXPECT_LT(target, seconds);
    EXPECT_GT(target, seconds - 64);
    EXPECT_EQ(f.at("fuel_s"), "n/a");
    EXPECT_EQ(f.at("min_radius_m"), "6578140");
    // A spiral ends on a nearly circular orbit around the target radius.
    EXPECT_NEAR(Number(f.at("a_m")) / 42221790, 1, 1e-3);
    EXPECT_LT(Number(f.at("e")), 0.02);
    EXPECT_NEAR(Number(f.at("dv_m_s")), 0.001 * target, 1e-6);
    EXPECT_EQ(f.at("propellant_kg"), "0");

    const auto v = Fields(RunFlight({"--model", "variable"}).out);
    const double burnt = Number(v.at("propellant_kg"));
    EXPECT_NEAR(burnt, 0.001 * Number(v.at("target_s")), 1e-6);
    EXPECT_NEAR(Number(v.at("dv_m_s")), 10000 * std::log(10000 / (10000 - burnt)), 1e-6);
}

TEST(FlightCsv, ASurfaceEndsTheRowsAtItsCrossing) {
    const Result r = RunFlight({"--tetta", "0", "--surface-radius", "6378137", "--format", "csv"});
    EXPECT_EQ(r.status, 7);
    const auto records = ReadCsv(r.out);
    ASSERT_GT(records.size(), 3u);
    EXPECT_EQ(sim::NumberToText(Number(records.back()[0]), '.'), Fields(r.err).at("seconds"));
    EXPECT_NEAR(Number(records.back()[6]), 6378137, 1e-4);
    EXPECT_GT(Number(records[records.size() - 2][6]), 6378137);
}

// --help gives the options, the statuses and the examples; --help-all (the man page's
// text) adds the details: the files, the summary line, the reference, the sweep's files.
TEST(FlightCli, HelpAndVersionGoToStdout) {
    const Result help = RunFlight({"--help"});
    const Result all = RunFlight({"--help-all"});
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(all.err, "");
    for (const char* part :
         {"Usage: veldarin-flight", "--sweep NAME=FROM:TO:COUNT", "Exit status:", "  6  the output",
          "--surface-radius M", "  7  the radius fell below", "radius_m,speed_m_s,a_m,e,dv_m_s,propellant_kg",
          "- is standard output", "--help-all", "--tune NAME=FROM:TO", "--population N"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
        EXPECT_NE(all.out.find(part), std::string::npos) << part;
    }
    for (const char* detail : {"sqrt(mu/r0) - sqrt(mu/r1)", "target_s=S fuel_s=S min_radius_m=M", "FILE.journal",
                               "SOURCE_DATE_EPOCH", "FILE.tuning"}) {
        EXPECT_EQ(help.out.find(detail), std::string::npos) << detail;
        EXPECT_NE(all.out.find(detail), std::string::npos) << detail;
    }
    // The transfer physics' group of nineteen options, the power model's seven, the shadow
    // model and the duty cycle, the integrator's three and two transfer examples with what they
    // print (20 lines) are in the short help too, and a tuning's five options (17 lines).
    EXPECT_LT(std::count(help.out.begin(), help.out.end(), '\n'), 244);
    EXPECT_NE(help.out.find("veldarin-flight --steering qlaw --target-a 42164000 --target-e 0\n    end=orbit"),
              std::string::npos);
    // A command of the examples spread over two lines goes on after a backslash.
    EXPECT_NE(help.out.find("--resume \\\n    -o part-{}.csv ::: 0 1 2"), std::string::npos);
    const Result version = RunFlight({"--version"});
    EXPECT_EQ(version.out, "veldarin-flight 1.1\n");
}

std::string WithoutBlanks(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

// Each row of the three option tables is in --help: its name and value at the start of a
// line, then its text (wrapped there), a flight option's default after it.
TEST(FlightCli, HelpListsEveryOptionRowWithItsText) {
    const std::string help = RunFlight({"--help"}).out;
    const std::string flat = WithoutBlanks(help);
    auto expect = [&](const std::string& label, const std::string& text) {
        EXPECT_NE(help.find("\n" + label + "  "), std::string::npos) << label;
        for (std::size_t from = 0; from <= text.size();) {  // {columns} stands for the CSV's header
            const std::size_t at = std::min(text.find("{columns}", from), text.size());
            EXPECT_NE(flat.find(WithoutBlanks(text.substr(from, at - from))), std::string::npos) << label;
            from = at + std::string_view("{columns}").size();
        }
    };
    for (const study::FlightOption& option : study::FlightOptions)
        expect(std::string("      --") + option.name + (option.value ? std::string(" ") + option.value : ""),
               std::string(option.help) + " (" + study::DefaultText(option) + ")");
    for (const study::EndOption& option : study::EndOptions)
        expect(std::string("      --") + option.name + " " + option.value, option.help);
    for (const cli::OptionRow& row : cli::OptionRows()) {
        std::string label =
            row.letter ? std::string("  -") + row.letter + ", --" + row.name : std::string("      --") + row.name;
        if (const char* value = row.valueName ? row.valueName : row.operands) label += std::string(" ") + value;
        expect(label, row.help);
    }
    EXPECT_NE(help.find("(default constant)"), std::string::npos);
    EXPECT_NE(help.find("(7784.255659)"), std::string::npos);
}

TEST(FlightCli, ManPageIsTheHelp) {
    const std::string page = ReadAll(VELDARIN_MAN_PAGE);
    EXPECT_NE(page.find(".SS \"Exit status:\""), std::string::npos);
    EXPECT_NE(page.find("the output could not be written"), std::string::npos);
    EXPECT_NE(page.find("max\\-evaluations"), std::string::npos);
    EXPECT_NE(page.find("surface\\-radius"), std::string::npos);
    EXPECT_NE(page.find("min_radius_m"), std::string::npos);
    // Whole: the details --help leaves to --help-all.
    for (const char* detail : {"Edelbaum", ".journal", "SLURM_ARRAY_TASK_ID", "help\\-all", "EME2000", "Leap seconds"})
        EXPECT_NE(page.find(detail), std::string::npos) << detail;
}

struct UsageCase {
    std::vector<std::string> args;
    const char* message;  // the whole stderr line after "veldarin-flight: "
};

TEST(FlightCli, BadUsageIsOneLineNamingTheOptionAndStatus2) {
    const UsageCase cases[] = {
        {{"--speed", "3"}, "unknown option '--speed'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-hx"}, "unknown option '-hx'"},
        {{"--v"}, "--v needs a value"},
        {{"--tetta"}, "--tetta needs a value"},
        {{"-o"}, "-o needs a value"},
        {{"--v", "-1"}, "--v takes a non-negative number, not '-1'"},
        {{"--v=-1"}, "--v takes a non-negative number, not '-1'"},
        {{"--tetta=1,5"}, "--tetta takes a non-negative number, not '1,5'"},
        {{"--tetta=\x1b[31m9\n"}, "--tetta takes a non-negative number, not '\\x1B[31m9\\x0A'"},
        {{"--tetta", "1e999"}, "--tetta: '1e999' is out of the float64 range"},
        {{"--v", "-1e400"}, "--v: '-1e400' is out of the float64 range"},
        {{"--accuracy", "11"}, "--accuracy takes a whole number from 0 to 10"},
        {{"--model", "fast"}, "--model is constant, variable or power"},
        {{"--model", "power", "--dmdt", "1"}, "--dmdt is not an option of the power model"},
        {{"--power", "5000"}, "--power is not an option of the constant model"},
        {{"--model", "power", "--efficiency", "1.5"}, "--efficiency takes a number above 0 up to 1, not '1.5'"},
        {{"--model", "power", "--power-decay", "100"}, "--power-decay takes a number from 0 up to 100, not '100'"},
        {{"--shadow-model", "conical"}, "--shadow-model goes with --shadow"},
        {{"--duty", "6000/5880"},
         "--duty takes ON/PERIOD, seconds of thrust in each period from above 0 up to the period, not '6000/5880'"},
        {{"--duty", "2400"},
         "--duty takes ON/PERIOD, seconds of thrust in each period from above 0 up to the period, not '2400'"},
        {{"--sweep", "duty=1:2:2"}, "--sweep 'duty=1:2:2': --duty is not swept: give --duty, one sweep for each"},
        {{"--quiet=1"}, "--quiet takes no value"},
        {{"-h=1"}, "-h takes no value"},
        {{"--format", "xml"}, "--format is summary, text, csv or oem, not 'xml'"},
        {{"--format", "oem"}, "--format oem needs --epoch, the flight's start in UTC (YYYY-MM-DDThh:mm:ss[.fff])"},
        {{"--epoch", "2027-01-03T12:00:00"},
         "--epoch goes with --format oem: the other formats give the time in seconds from the start"},
        {{"--format", "csv", "--epoch", "2027-01-03T12:00:00"},
         "--epoch goes with --format oem: the other formats give the time in seconds from the start"},
        {{"--format", "oem", "--epoch", "2027-01-03 12:00:00"},
         "--epoch is YYYY-MM-DDThh:mm:ss[.fff] in UTC, not '2027-01-03 12:00:00'"},
        {{"--format", "oem", "--epoch", "2027-02-29T00:00:00"},
         "--epoch has a day from 01 to 28 in that month, not '2027-02-29T00:00:00'"},
        {{"--format", "oem", "--epoch", "2027-01-03T12:00:00", "--sweep", "tetta=1:2:2"},
         "--sweep writes CSV rows: --format oem does not apply"},
        {{"--merge", "a.csv", "--epoch", "2027-01-03T12:00:00"}, "--merge takes no --epoch"},
        {{"--quiet"}, "--quiet goes with --format text"},
        {{"--plot", "a.gif"}, "--plot takes a file name ending in .png, .pdf or .svg, not 'a.gif'"},
        {{"--max-evaluations", "0"}, "--max-evaluations takes a whole number above 0, not '0'"},
        {{"--surface-radius", "0"}, "--surface-radius takes a number above 0, not '0'"},
        {{"--surface-radius", "6e6m"}, "--surface-radius takes a number above 0, not '6e6m'"},
        {{"--steering", "along"}, "--steering is radial-angle, prograde, retrograde, inertial, qlaw or edelbaum"},
        {{"--steering", "edelbaum"}, "--steering edelbaum steers toward the circle of --target-a: give --target-a"},
        {{"--steering", "edelbaum", "--target-a", "9e6", "--target-e", "0.1"},
         "--target-e does not go with --steering edelbaum"},
        {{"--steering", "edelbaum", "--target-a", "9e6", "--target-i", "1", "--target-i-tol", "0.1"},
         "--target-i-tol does not go with --steering edelbaum"},
        {{"--target-i", "10"}, "--target-i goes with --target-a"},
        {{"--target-a", "9e6", "--target-i-tol", "0.1"}, "--target-i-tol goes with --target-i"},
        {{"--target-a", "9e6", "--target-i", "181"}, "--target-i takes a number from 0 to 180, not '181'"},
        {{"--qlaw-weights", "1,2"}, "--qlaw-weights takes WA,WE,WI, three weights, not '1,2'"},
        {{"--qlaw-weights"}, "--qlaw-weights needs a value"},
        {{"--steering", "qlaw", "--target-a", "9e6", "--qlaw-weights", "1,-2,1"},
         "--qlaw-weight-e takes a non-negative number, not '-2'"},
        {{"--qlaw-weights", "1,2,1"}, "--qlaw-weight-a goes with --steering qlaw"},
        {{"--steering", "qlaw", "--target-a", "9e6", "--qlaw-weights", "0,0,1"},
         "--qlaw-weights: the Q-law needs a weight above 0 for a, e or (with --target-i) i"},
        {{"--steering", "qlaw"}, "--steering qlaw steers toward --target-a and --target-e: give --target-a"},
        {{"--qlaw-effectivity", "0.5"}, "--qlaw-effectivity goes with --steering qlaw"},
        {{"--target-e", "0.1"}, "--target-e goes with --target-a"},
        {{"--target-a", "9e6", "--target-e", "1"},
         "--target-e takes a number from 0 up to 1 (a closed orbit), not '1'"},
        {{"--target-a", "0"}, "--target-a takes a number above 0, not '0'"},
        {{"--sweep", "sun-angle=0:360:13"}, "--sun-angle goes with --shadow"},
        {{"--shadow", "--sweep", "steering=0:1:2"},
         "--sweep 'steering=0:1:2': --steering is not swept: give --steering, one sweep for each"},
        {{"--acceleration", "1e305"}, "the thrust is beyond the float64 range"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--sweep", "tetta=1:2"}, "--sweep 'tetta=1:2' is not NAME=FROM:TO:COUNT"},
        {{"--sweep", "speed=1:2:3"}, "--sweep 'speed=1:2:3': 'speed' is not a flight option"},
        {{"--sweep", "tetta=1:2:0"}, "--sweep 'tetta=1:2:0': COUNT is a whole number from 1 to 1000000"},
        {{"--sweep", "tetta=170:190:1"}, "--sweep 'tetta=170:190:1': COUNT 1 flies FROM alone, so TO is FROM"},
        {{"--sweep", "accuracy=0:11:2"}, "--sweep 'accuracy=0:11:2': --accuracy takes a whole number from 0 to 10"},
        {{"--sweep", "tetta=1:2:2", "--sweep", "tetta=3:4:2"}, "--sweep tetta is given twice"},
        {{"--sweep", "model=1:2:2"}, "--sweep 'model=1:2:2': --model is not swept: give --model, one sweep for each"},
        // An option the model does not use would change nothing; one swept and fixed, one of the two.
        {{"--dmdt", "0.01", "--ve", "3000"}, "--dmdt is not an option of the constant model"},
        {{"--model", "variable", "--acceleration", "0.01"}, "--acceleration is not an option of the variable model"},
        {{"--sweep", "dmdt=0.001:0.002:2"},
         "--sweep 'dmdt=0.001:0.002:2': dmdt is not an option of the constant model"},
        {{"--sweep", "acceleration=1:2:2", "--model", "variable"},
         "--sweep 'acceleration=1:2:2': acceleration is not an option of the variable model"},
        {{"--tetta", "170", "--sweep", "tetta=170:190:2"}, "--sweep 'tetta=170:190:2': tetta is also given as --tetta"},
        {{"--sweep", "radius_end=7e6:8e6:2", "--radius-end", "9e6"},
         "--sweep 'radius_end=7e6:8e6:2': radius-end is also given as --radius-end"},
        {{"--jobs", "4"}, "--jobs goes with --sweep"},
        {{"--resume"}, "--resume goes with --sweep"},
        {{"--shard", "1/2"}, "--shard goes with --sweep"},
        {{"--sweep", "tetta=1:2:2", "--shard", "2/2"}, "--shard takes K/N, a whole number K from 0 to N-1, not '2/2'"},
        {{"--sweep", "tetta=1:2:2", "--shard", "1"}, "--shard takes K/N, a whole number K from 0 to N-1, not '1'"},
        {{"--sweep", "tetta=1:2:2", "--resume"}, "--resume needs the --output whose journal it continues"},
        {{"--merge"}, "--merge takes the part files to merge"},
        {{"--merge", "a.csv", "--sweep", "tetta=1:2:2"}, "--merge takes no --sweep"},
        {{"--merge", "a.csv", "--tetta", "3"}, "--merge takes no flight options, not --tetta"},
        {{"--merge", "a.csv", "--surface-radius", "6e6"}, "--merge takes no --surface-radius"},
        {{"--cases", "/nonexistent/list.csv"}, "--cases: cannot read /nonexistent/list.csv"},
        {{"--integrator", "rk4"}, "--integrator is merson or dop853"},
        {{"--rtol", "1e-9"}, "--rtol and --atol go with --integrator dop853"},
        {{"--sweep", "atol=0:1e-3:2"}, "--rtol and --atol go with --integrator dop853"},
        {{"--integrator", "dop853", "--rtol", "1e-20"}, "--rtol takes 0 or a number from 1e-15 to 1e-3, not '1e-20'"},
        {{"--integrator", "dop853", "--atol", "-1"}, "--atol takes a number from 0 to 1e-3, not '-1'"},
        {{"--sweep", "integrator=0:1:2"},
         "--sweep 'integrator=0:1:2': --integrator is not swept: give --integrator, one sweep for each"},
        {{"--integrator", "dop853", "--atol", "1e308"}, "--atol takes a number from 0 to 1e-3, not '1e308'"},
        {{"--integrator", "dop853", "--sweep", "atol=0:1e6:2"},
         "--sweep 'atol=0:1e6:2': --atol takes a number from 0 to 1e-3, not '1e+06'"},
        // An option that changes nothing, given at its default too, swept or fixed.
        {{"--sun-angle", "0"}, "--sun-angle goes with --shadow"},
        {{"--sun-turning"}, "--sun-turning goes with --shadow"},
        {{"--rtol", "0"}, "--rtol and --atol go with --integrator dop853"},
        {{"--atol", "0"}, "--rtol and --atol go with --integrator dop853"},
        {{"--target-a-tol", "10000"}, "--target-a-tol goes with --target-a"},
        {{"--steering", "prograde", "--tetta", "180"},
         "--tetta is not used with --steering prograde, which thrusts along the velocity"},
        {{"--steering", "retrograde", "--sweep", "tetta=170:190:3"},
         "--tetta is not used with --steering retrograde, which thrusts against the velocity"},
        {{"--steering", "qlaw", "--target-a", "9e6", "--tetta", "90"},
         "--tetta is not used with --steering qlaw, which chooses the direction"},
        {{"--circular-start", "--v", "7784.255659"},
         "--v is not used with --circular-start, which starts on the circular speed"},
        {{"--circular-start", "--sweep", "v=7000:8000:2"},
         "--v is not used with --circular-start, which starts on the circular speed"},
        {{"--integrator", "dop853", "--rtol", "1e-9", "--accuracy", "8"},
         "--accuracy is not used with --integrator dop853 and --rtol, which sets its tolerance"},
        {{"--sweep", "shadow=0:1:2", "--sweep", "sun-angle=0:90:2"},
         "--sun-angle goes with --shadow at shadow=0, sun-angle=0"},
        // Messages that say what is wrong.
        {{"--shadow", "--sun-angle", "abc"}, "--sun-angle takes a number, not 'abc'"},
        {{"--sweep", "tetta=1e308:-1e308:3"}, "--sweep 'tetta=1e308:-1e308:3': TO - FROM is beyond the float64 range"},
        // A target orbit the flight cannot reach.
        {{"--target-a", "7e6", "--target-e", "0.99"},
         "--target-a 7000000 with --target-e 0.99: the target's periapsis a(1-e), 70000.0000000001 m, lies below the "
         "Earth's radius 6378137 m"},
        {{"--target-a", "5"},
         "--target-a 5 with --target-e 0: the target's periapsis a(1-e), 5 m, lies below the Earth's radius 6378137 m"},
        {{"--target-a", "7e6", "--surface-radius", "7.1e6"},
         "--target-a 7000000 with --target-e 0: the target's periapsis a(1-e), 7000000 m, lies below "
         "--surface-radius 7100000 m"},
        {{"--sweep", "target-a=5e6:9e6:3", "--radius-end", "1e7"},
         "--target-a 5000000 with --target-e 0: the target's periapsis a(1-e), 5000000 m, lies below the Earth's "
         "radius 6378137 m at target-a=5e+06"},
    };
    for (const UsageCase& c : cases) {
        const Result r = RunFlight(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, std::string("veldarin-flight: ") + c.message + "\n");
    }
}

// What an option goes with makes it fly: the same options with their partners are taken, and
// a fixed one that some flights of the grid use.
TEST(FlightCli, AnOptionWithWhatUsesItFlies) {
    const std::vector<std::string> shortFlight = {"--radius-end", "7e6", "--discret", "10"};
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--shadow", "--sun-angle", "-1"},
             {"--shadow", "--sun-turning"},
             {"--integrator", "dop853", "--rtol", "0", "--accuracy", "6"},
             {"--steering", "inertial", "--tetta", "90"},
             {"--sun-angle", "30", "--sweep", "shadow=0:1:2"},
             {"--v", "7700", "--sweep", "circular-start=0:1:2"},
             {"--integrator", "dop853", "--accuracy", "6", "--sweep", "rtol=0:1e-9:2"},
             {"--steering", "qlaw", "--target-a", "3e7", "--target-e", "0.5", "--max-evaluations", "1000"},
         }) {
        std::vector<std::string> all = args;
        all.insert(all.end(), shortFlight.begin(), shortFlight.end());
        const Result r = RunFlight(all);
        EXPECT_EQ(r.err, "") << all.front() << " " << all[1];
        EXPECT_NE(r.status, 2) << all.front() << " " << all[1];
    }
}

// --atol reaches DOP853: its steps grow at the bound, the crossing stays within a hundredth of a second.
TEST(FlightCli, TheAbsoluteToleranceReachesTheIntegrator) {
    const std::vector<std::string> flight = {"--integrator", "dop853", "--rtol", "1e-12", "--radius-end", "7e6"};
    const Result tight = RunFlight(flight);
    std::vector<std::string> atol = flight;
    atol.insert(atol.end(), {"--atol", "1e-3"});
    const Result loose = RunFlight(atol);
    ASSERT_EQ(tight.status, 0);
    ASSERT_EQ(loose.status, 0);
    const auto field = [](const std::string& line, const std::string& name) {
        const std::size_t at = line.find(" " + name + "=") + name.size() + 2;
        return std::stod(line.substr(at, line.find(' ', at) - at));
    };
    EXPECT_LT(field(loose.out, "evaluations"), field(tight.out, "evaluations") * 0.6);
    EXPECT_NEAR(field(loose.out, "target_s"), field(tight.out, "target_s"), 0.01);
}

// The switches as the issue's commands fly them: a geostationary year's shadow at every
// tolerance of DOP853 (45 831 s of 1 520 967 at 1e-7 when its steps passed over the
// passages), a target crossing in the step of a shadow entry on the Merson (3.476 s of
// thrust too many), and a coast's threshold at the top of its range (it never thrust).
TEST(FlightCli, SwitchesAsTheIssuesCommandsFlyThem) {
    const std::vector<std::string> geo = {
        "--radius-bgn", "42164e3",        "--v",  "3074.6645801808263", "--radius-end",
        "5e7",          "--acceleration", "1e-7", "--steering",         "prograde",
        "--shadow",     "--sun-angle",    "90",   "--integrator",       "dop853"};
    auto shadowAt = [&](const char* rtol) {
        std::vector<std::string> args = geo;
        args.insert(args.end(), {"--rtol", rtol});
        return Number(Fields(RunFlight(args).out).at("shadow_s"));
    };
    const double truth = shadowAt("1e-12");
    EXPECT_NEAR(truth, 1520966.7725, 1e-3);
    EXPECT_NEAR(shadowAt("1e-7"), truth, 200);
    EXPECT_NEAR(shadowAt("1e-9"), truth, 0.05);

    const std::vector<std::string> entry = {
        "--radius-bgn", "7e6",      "--v",      "7546.049108166282", "--acceleration",  "0.01",
        "--steering",   "prograde", "--shadow", "--radius-end",      "7389663.22107369"};
    std::vector<std::string> dop = entry, merson = entry;
    dop.insert(dop.end(), {"--integrator", "dop853", "--rtol", "1e-13"});
    merson.insert(merson.end(), {"--accuracy", "10"});
    const auto window = Fields(RunFlight(merson).out), study = Fields(RunFlight(dop).out);
    EXPECT_NEAR(Number(window.at("thrust_s")), Number(study.at("thrust_s")), 1e-4);
    EXPECT_NEAR(Number(window.at("a_m")), Number(study.at("a_m")), 0.01);

    for (const char* threshold : {"0.999", "1"}) {
        const auto top = Fields(RunFlight({"--steering", "qlaw", "--target-a", "9e6", "--target-e", "0.2",
                                           "--qlaw-effectivity", threshold, "--max-evaluations", "300000"})
                                    .out);
        EXPECT_GT(Number(top.at("thrust_s")), 0) << threshold;
    }
}

TEST(FlightCli, OptionValueAfterEqualsOrSpace) {
    const Result spaced = RunFlight({"--tetta", "90", "--radius-end", "7000000", "--discret", "10"});
    const Result joined = RunFlight({"--tetta=90", "--radius-end=7000000", "--discret=10"});
    EXPECT_EQ(spaced.status, 4);
    EXPECT_EQ(spaced.out, joined.out);
}

// ---------------------------------------------------------------------------------------

TEST(FlightCsv, StrictRfc4180StartRowPerPointAndTheCrossing) {
    const Result csv = RunFlight({"--format", "csv"});
    const Result text = RunFlight({"--format", "text"});
    ASSERT_EQ(csv.status, 0);
    const auto records = ReadCsv(csv.out);
    const auto texts = Lines(text.out);
    const auto summary = Fields(csv.err);
    const std::size_t points = std::stoul(summary.at("points"));
    ASSERT_EQ(records.size(), points + 3);  // the header, the start, the points, the crossing
    ASSERT_EQ(texts.size(), points + 1);    // the points and the summary line

    EXPECT_EQ(records[0], (std::vector<std::string>{"time_s", "x_m", "y_m", "vx_m_s", "vy_m_s", "mass_kg", "radius_m",
                                                   "speed_m_s", "a_m", "e", "dv_m_s", "propellant_kg"}));
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = csv.out.find("\r\n", at)) != std::string::npos; at = end + 2)
        rows.push_back(csv.out.substr(at, end - at));
    ASSERT_EQ(rows.size(), records.size());
    EXPECT_EQ(rows[1].substr(0, 57), "0,6578140,0,0,7784.255659,10000,6578140,7784.255659,65781");
    EXPECT_EQ(rows[2].substr(0, 115), "64,6559283.780812082,497718.2961718192,-588.975974771262,7762.006051932406,10000,"
                                      "6578140.1033703,7784.319536677118,");
    // The crossing between the last two output points, on the target radius.
    const std::size_t crossing = records.size() - 2;
    EXPECT_EQ(rows[crossing],
              "4711874.694435774,-30300049.762298737,-29403852.387167234,2120.065049846537,-2224.2931258412987,10000,"
              "42221790,3072.809093524304,42228646.18818259,0.008978766485155835,4711.8746944357745,0");

    for (std::size_t i = 1; i < records.size(); ++i) {
        ASSERT_EQ(records[i].size(), 12u) << "row " << i;
        // The radius of the row's own state, not the one the window shows.
        ASSERT_EQ(Number(records[i][6]), std::hypot(Number(records[i][1]), Number(records[i][2]))) << "row " << i;
        ASSERT_EQ(Number(records[i][10]), 0.001 * Number(records[i][0])) << "row " << i;  // dv = a t
        if (i > 1) {
            ASSERT_LT(Number(records[i - 1][0]), Number(records[i][0])) << "row " << i;
        }
        if (i == 1 || i == crossing) continue;
        const std::string& shown = texts[i < crossing ? i - 2 : i - 3];
        const auto a = shown.find(';'), b = shown.rfind(';');
        std::string time;
        sim::ConvertTimeToTime(Number(records[i][0]), '.', time);
        ASSERT_EQ(time, shown.substr(0, a)) << "row " << i;
        ASSERT_EQ(sim::NumberToText(Number(records[i][7]), '.'), shown.substr(b + 1)) << "row " << i;
    }
    const auto& at = records[crossing];
    EXPECT_EQ(sim::NumberToText(Number(at[0]), '.'), summary.at("target_s"));
    EXPECT_EQ(sim::NumberToText(Number(at[8]), '.'), summary.at("a_m"));
    EXPECT_EQ(sim::NumberToText(Number(records.back()[0]), '.'), summary.at("seconds"));
}

struct RowOrderCase {
    std::vector<std::string> args;
    const char* end;
    const char* crossing;  // the summary's field of the crossing row; nullptr: none apart
    std::size_t fromEnd;   // the crossing row's place, 1 the last row; 0: not checked
};

// Whatever the end, the rows' times increase: the start, the output points, and each
// crossing the summary names between the output points around it; the last row is an
// output point, or the crossing itself when none came after it.
TEST(FlightCsv, RowsAreInTimeOrderWithTheCrossingBetweenItsOutputPoints) {
    const std::vector<std::string> fuel{"--model", "variable", "--m0", "1000", "--ve", "3000", "--radius-end", "1e9"};
    auto with = [](std::vector<std::string> args, std::initializer_list<std::string> more) {
        args.insert(args.end(), more);
        return args;
    };
    const RowOrderCase cases[] = {
        {{}, "radius", "target_s", 2},
        {{"--model", "variable"}, "radius", "target_s", 2},
        {{"--radius-end", "6700000", "--discret", "0"}, "radius", "target_s", 2},
        {{"--model", "variable", "--radius-end", "6700000", "--discret", "0"}, "radius", "target_s", 2},
        {with(fuel, {"--dmdt", "0.7", "--discret", "0"}), "fuel", "fuel_s", 2},
        {with(fuel, {"--dmdt", "0.7", "--discret", "6"}), "fuel", "fuel_s", 2},
        // The mass runs out before the first output point: the start and the crossing.
        {with(fuel, {"--dmdt", "1", "--discret", "10"}), "fuel", "fuel_s", 1},
        // The bound at 900 s, an output time: that point is the crossing's row.
        {with(fuel, {"--dmdt", "1", "--discret", "2"}), "fuel", nullptr, 0},
        {{"--tetta", "0", "--surface-radius", "6378137"}, "surface", "seconds", 1},
        {{"--tetta", "0", "--surface-radius", "6500000", "--discret", "0"}, "surface", "seconds", 1},
        // A coast whose apoapsis passes the target between two output points and falls
        // back, stopped later: the passage the summary names has its row.
        {{"--radius-bgn", "7000000", "--v", "7572.76086995461", "--acceleration", "0", "--radius-end", "7099900",
          "--discret", "10", "--max-evaluations", "3000"},
         "stopped",
         "target_s",
         0},
    };
    for (const RowOrderCase& c : cases) {
        std::string name;
        for (const std::string& arg : c.args) name += arg + " ";
        const Result r = RunFlight(with(c.args, {"--format", "csv"}));
        const auto records = ReadCsv(r.out);
        const auto summary = Fields(r.err);
        ASSERT_EQ(summary.at("end"), c.end) << name;
        ASSERT_EQ(records.size(), std::stoul(summary.at("points")) + (c.crossing ? 3 : 2)) << name;
        for (std::size_t i = 2; i < records.size(); ++i)
            ASSERT_LT(Number(records[i - 1][0]), Number(records[i][0])) << name << "row " << i;
        // A stop falls inside a step, after the last row.
        if (std::string(c.end) != "stopped") {
            EXPECT_EQ(sim::NumberToText(Number(records.back()[0]), '.'), summary.at("seconds")) << name;
        }
        if (!c.crossing) continue;
        std::size_t found = 0;
        for (std::size_t i = 1; i < records.size(); ++i)
            if (sim::NumberToText(Number(records[i][0]), '.') == summary.at(c.crossing)) found = i;
        ASSERT_NE(found, 0u) << name;
        if (c.fromEnd) {
            EXPECT_EQ(found, records.size() - c.fromEnd) << name;
            // The flight ends on it: the summary's orbit is the row's.
            EXPECT_EQ(sim::NumberToText(Number(records[found][8]), '.'), summary.at("a_m")) << name;
        }
    }
}

TEST(FlightCsv, VariableModelMassFalls) {
    const auto records = ReadCsv(RunFlight({"--format", "csv", "--model", "variable", "--radius-end", "6600000"}).out);
    ASSERT_GT(records.size(), 3u);
    EXPECT_EQ(records[1][5], "10000");
    EXPECT_EQ(records[2][5], "9999.936000000002");  // 64 s of 0.001 kg/s, as integrated
    EXPECT_LT(Number(records.back()[5]), Number(records[2][5]));
    for (std::size_t i = 1; i < records.size(); ++i) {
        const double mass = Number(records[i][5]);
        ASSERT_EQ(Number(records[i][11]), 10000 - mass) << "row " << i;
        ASSERT_DOUBLE_EQ(Number(records[i][10]), 10000 * std::log(10000 / mass)) << "row " << i;
    }
}

// A coast on an ellipse from its periapsis: every row's osculating orbit is that ellipse.
TEST(FlightCsv, ACoastKeepsItsOrbitInEveryRow) {
    const double rp = 6578140, e = 0.2, mu = 3.986e14;
    const double v = std::sqrt(mu * (1 + e) / rp);
    const Result r = RunFlight({"--format", "csv", "--acceleration", "0", "--v", sim::NumberToText(v, '.'), "--discret",
                                "4", "--max-evaluations", "60000"});
    EXPECT_EQ(r.status, 5);
    const auto records = ReadCsv(r.out);
    ASSERT_GT(records.size(), 500u);  // more than one revolution of 6900 s
    double farthest = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        ASSERT_NEAR(Number(records[i][8]) / (rp / (1 - e)), 1, 1e-7) << "row " << i;
        ASSERT_NEAR(Number(records[i][9]), e, 1e-7) << "row " << i;
        ASSERT_EQ(records[i][10], "0") << "row " << i;
        ASSERT_EQ(records[i][11], "0") << "row " << i;
        farthest = std::max(farthest, Number(records[i][6]));
    }
    EXPECT_NEAR(farthest / (rp * (1 + e) / (1 - e)), 1, 1e-4);  // the apoapsis
}

TEST(FlightCsv, DashIsStandardOutput) {
    const Result dash = RunFlight({"--format", "csv", "--radius-end", "6600000", "-o", "-"});
    const Result plain = RunFlight({"--format", "csv", "--radius-end", "6600000"});
    EXPECT_EQ(dash.status, 0);
    EXPECT_EQ(dash.out, plain.out);
    EXPECT_EQ(dash.err, plain.err);  // the summary on stderr, as with CSV on stdout
    const Result text = RunFlight({"--format", "text", "--output=-", "--radius-end", "6600000"});
    EXPECT_EQ(text.out, RunFlight({"--format", "text", "--radius-end", "6600000"}).out);
    const Result sweep = RunFlight({"--sweep", "tetta=175:180:2", "--radius-end", "6600000", "-o", "-"});
    EXPECT_EQ(sweep.status, 0);
    EXPECT_EQ(ReadCsv(sweep.out).size(), 3u);
}

// The former flight-trace's output, byte for byte.
TEST(FlightText, PointsAsTheWindowShowsThemThenTheSummary) {
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"--format", "text", "--radius-end", "6578140.2"},
         "00:01:04.000;6578140.10120303;7784.31953667712\n"
         "00:02:08.000;6578140.82435666;7784.38268124991\n"
         "end=radius points=2 steps=27 rejected=0 backward=2 evaluations=135 seconds=128\n"},
        {{"--format", "text", "--quiet"},
         "end=radius points=73624 steps=225880 rejected=501 backward=9475 evaluations=1131404 seconds=4711936\n"},
    };
    for (const auto& c : cases) {
        const Result r = RunFlight(c.args);
        EXPECT_EQ(r.status, 0) << c.out;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// ---------------------------------------------------------------------------------------

TEST(FlightOutput, ReplacesTheFileOnSuccessKeepingItsMode) {
    Folder dir;
    WriteAll(dir / "flight.csv", "old\n");
    chmod((dir / "flight.csv").c_str(), 0640);
    const Result r = RunFlight({"--format", "csv", "--radius-end", "6600000", "--output", (dir / "flight.csv").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadAll(dir / "flight.csv").substr(0, 7), "time_s,");
    EXPECT_EQ(fs::status(dir / "flight.csv").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"flight.csv"});
    EXPECT_EQ(Fields(r.out).at("end"), "radius");  // the summary on stdout, the data in the file
}

struct Fault {
    const char* what;
    Launch launch;
    int status;
    const char* message;
};

TEST(FlightOutput, AnOlderFileSurvivesEveryFailureAndNoTemporaryIsLeft) {
    for (const char* format : {"csv", "text", "summary", "oem"}) {
        Folder dir;
        const std::string file = (dir / "flight.out").string();
        const bool oem = std::string(format) == "oem";
        const Fault faults[] = {
            {"run error", {.args = {"--radius-bgn", "0"}}, 1, "run error"},
            {"full disk", {.fileSizeLimit = 4096}, 6, "File too large"},
            {"signal", {.args = {"--tetta", "90"}, .signalAfterMs = 300}, 128 + SIGTERM, "interrupted by signal 15"},
        };
        for (const Fault& f : faults) {
            WriteAll(file, "older\n");
            Launch launch = f.launch;
            for (const char* a : {"--format", format, "--output", file.c_str()}) launch.args.push_back(a);
            if (oem) launch.args.insert(launch.args.end(), {"--epoch", "2027-01-01T00:00:00"});
            const Result r = RunFlight(launch);
            const std::string what = std::string(f.what) + ", " + format;
            if (f.status == 6 && std::string(format) == "summary") {
                EXPECT_EQ(r.status, 0) << what;  // one line fits the limit
                continue;
            }
            EXPECT_EQ(r.status, f.status) << what;
            EXPECT_EQ(ReadAll(file), "older\n") << what;
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"flight.out"}) << what;
            EXPECT_NE(r.err.find(f.message), std::string::npos) << what << ": " << r.err;
            EXPECT_NE(r.err.find(file + " left as it was"), std::string::npos) << what << ": " << r.err;
        }
    }
}

// CREATION_DATE is SOURCE_DATE_EPOCH's where it is set; a value that is not a count of
// seconds is refused before the flight, as reproducible builds want it.
TEST(FlightOem, SourceDateEpochSetsTheCreationDate) {
    Folder dir;
    const std::string file = (dir / "flight.oem").string();
    const std::vector<std::string> args = {"--format",     "oem",   "--epoch", "2027-01-03T12:00:00",
                                           "--radius-end", "6.7e6", "-o",      file};
    ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "253402300799", 1), 0);
    EXPECT_EQ(RunFlight(args).status, 0);
    EXPECT_NE(ReadAll(file).find("\nCREATION_DATE = 9999-12-31T23:59:59\n"), std::string::npos);
    for (const char* bad : {"", "1.5", "-1", "253402300800", "1e9", " 1"}) {
        WriteAll(file, "older\n");
        ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", bad, 1), 0);
        const Result r = RunFlight(args);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, std::string("veldarin-flight: SOURCE_DATE_EPOCH is the OEM's CREATION_DATE in whole seconds "
                                     "since 1970-01-01 UTC, not '") +
                             bad + "'; " + file + " left as it was\n");
        EXPECT_EQ(ReadAll(file), "older\n") << bad;
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

// The OEM is written at the flight's end, as its header names the last epoch: a run error
// shows none of it on stdout, where the CSV shows its rows so far.
TEST(FlightOem, ARunErrorWritesNoneOfIt) {
    const Result r =
        RunFlight({"--format", "oem", "--epoch", "2027-01-03T12:00:00", "--accuracy", "0", "--discret", "10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("run error"), std::string::npos) << r.err;
}

TEST(FlightOutput, StdoutIsCheckedToo) {
    const Launch full{.args = {"--format", "csv"}, .stdoutPath = "/dev/full"};
    const Result r = RunFlight(full);
    EXPECT_EQ(r.status, 6);
    EXPECT_NE(r.err.find("cannot write stdout"), std::string::npos) << r.err;
    const Launch summary{.stdoutPath = "/dev/full"};
    EXPECT_EQ(RunFlight(summary).status, 6);
}

// Every output is replaced, or none: a picture that cannot be written keeps the data's
// older file, and the other way round; nothing claims success beside the error.
TEST(FlightOutput, AllOutputsAreReplacedOrNone) {
    Folder dir;
    const std::string data = (dir / "data.csv").string(), picture = (dir / "picture.png").string();
    fs::create_symlink("/dev/full", dir / "full.png");
    fs::create_symlink("/dev/full", dir / "full.csv");
    const Fault faults[] = {
        {"the picture on a full disk", {.args = {"-o", data, "--plot", (dir / "full.png").string()}}, 6,
         "No space left on device"},
        {"the data past the file size limit", {.args = {"-o", data, "--plot", picture}, .fileSizeLimit = 8192}, 6,
         "File too large"},
        {"the data on a full disk", {.args = {"-o", (dir / "full.csv").string(), "--plot", picture}}, 6,
         "No space left on device"},
    };
    for (const Fault& f : faults) {
        WriteAll(data, "older\n");
        WriteAll(picture, "older\n");
        Launch launch = f.launch;
        for (const char* a : {"--format", "csv", "--radius-end", "7000000"}) launch.args.push_back(a);
        const Result r = RunFlight(launch);
        EXPECT_EQ(r.status, f.status) << f.what;
        EXPECT_EQ(ReadAll(data), "older\n") << f.what;
        EXPECT_EQ(ReadAll(picture), "older\n") << f.what;
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"data.csv", "full.csv", "full.png", "picture.png"})) << f.what;
        EXPECT_NE(r.err.find(f.message), std::string::npos) << f.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << f.what << ": a summary beside the error";
        // A device is written in place: nothing of it is said to be kept.
        for (const char* device : {"full.csv and", "full.csv left", "full.png left"})
            EXPECT_EQ(r.err.find(device), std::string::npos) << f.what << ": " << r.err;
    }
}

// The same file by other names is the same file: the picture would overwrite the data.
TEST(FlightOutput, PlotAndOutputNamingOneFileAreRefused) {
    Folder dir;
    fs::create_directory(dir / "sub");
    WriteAll(dir / "same.png", "older\n");
    fs::create_hard_link(dir / "same.png", dir / "hard.png");
    fs::create_symlink("same.png", dir / "soft.png");
    const std::string d = dir.path().string();
    const std::pair<std::string, std::string> pairs[] = {
        {d + "/same.png", d + "/./same.png"},
        {d + "/same.png", d + "/hard.png"},
        {d + "/same.png", d + "/soft.png"},
        {d + "/new.png", d + "/sub/../new.png"},
    };
    for (const auto& [output, plot] : pairs) {
        const Result r = RunFlight({"--radius-end", "6600000", "--format", "csv", "-o", output, "--plot", plot});
        EXPECT_EQ(r.status, 2) << output << " " << plot;
        EXPECT_EQ(r.err, "veldarin-flight: --plot and --output name the same file\n");
        EXPECT_EQ(ReadAll(dir / "same.png"), "older\n");
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"hard.png", "same.png", "soft.png", "sub"}));
    }
}

// Whatever the name, the file written is the one it names: the longest a folder allows,
// bytes that are not UTF-8, through a link (kept a link), a descriptor of the process.
TEST(FlightOutput, TheFileWrittenIsTheOneNamed) {
    Folder dir;
    fs::create_directory(dir / "dir\xff");
    fs::create_directory(dir / "real");
    fs::create_symlink("real/data.csv", dir / "link.csv");
    fs::create_symlink("/proc/self/fd/2", dir / "to-stderr");
    const std::string longName(255, 'n');
    struct Case {
        std::string output, plot;  // plot empty: none
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {longName, std::string(251, 'p') + ".png", {longName, std::string(251, 'p') + ".png"}},
        {"caf\xe9.csv", "\xff.png", {"caf\xe9.csv", "\xff.png"}},
        {"dir\xff/flight.csv", "", {"dir\xff/flight.csv"}},
        {"link.csv", "", {"real/data.csv"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--radius-end", "6600000", "--format", "csv", "-o", (dir / c.output).string()};
        if (!c.plot.empty()) args.insert(args.end(), {"--plot", (dir / c.plot).string()});
        const Result r = RunFlight(args);
        EXPECT_EQ(r.status, 0) << c.output << ": " << r.err;
        for (const std::string& name : c.written)
            EXPECT_GT(fs::file_size(dir / name), 1000u) << name;
    }
    EXPECT_EQ(ReadAll(dir / "real/data.csv").substr(0, 7), "time_s,");
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    std::vector<std::string> names{"\xff.png", "caf\xe9.csv", "dir\xff", "link.csv", "real", "to-stderr", longName,
                                   std::string(251, 'p') + ".png"};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Names(), names);  // nothing else, under no other name

    // Through a link to the program's own stderr: into the stream, as `2>` would take it.
    const Result r = RunFlight({"--radius-end", "6600000", "--format", "csv", "-o", (dir / "to-stderr").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.substr(0, 7), "time_s,");
    EXPECT_TRUE(fs::is_symlink(dir / "to-stderr"));
}

// What cannot be written to stdout is said, with the reason, and status 6; a file is
// then left as it was, as the summary would have been lost.
TEST(FlightOutput, StdoutFailuresAreSaidWithTheReason) {
    Folder dir;
    const std::string file = (dir / "flight.csv").string();
    struct Case {
        const char* what;
        Launch launch;
        const char* reason;
    };
    const Case cases[] = {
        {"help into /dev/full", {.args = {"--help"}, .stdoutPath = "/dev/full"}, "No space left on device"},
        {"version into /dev/full", {.args = {"--version"}, .stdoutPath = "/dev/full"}, "No space left on device"},
        {"help, stdout closed", {.args = {"--help"}, .stdoutState = Launch::Closed}, "Bad file descriptor"},
        {"a file, stdout closed", {.args = {"--format", "csv", "-o", file}, .stdoutState = Launch::Closed},
         "Bad file descriptor"},
        {"a pipe no one reads, SIGPIPE ignored", {.args = {"--format", "csv"}, .stdoutState = Launch::ReaderGoneSigpipeIgnored},
         "Broken pipe"},
    };
    for (const Case& c : cases) {
        WriteAll(file, "older\n");
        Launch launch = c.launch;
        launch.args.insert(launch.args.end(), {"--radius-end", "6600000"});
        const Result r = RunFlight(launch);
        EXPECT_EQ(r.status, 6) << c.what;
        EXPECT_NE(r.err.find(std::string("cannot write stdout: ") + c.reason), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(ReadAll(file), "older\n") << c.what;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"flight.csv"}) << c.what;
    }
    // A filter whose reader went away ends by SIGPIPE, as the help says.
    const Result piped = RunFlight(Launch{.args = {"--format", "csv"}, .stdoutState = Launch::ReaderGone});
    EXPECT_TRUE(piped.signaled);
    EXPECT_EQ(piped.status, 128 + SIGPIPE);
}

TEST(FlightOutput, MissingFolderIsAWriteFailure) {
    const Result r = RunFlight({"--output", "/nonexistent-folder/flight.csv"});
    EXPECT_EQ(r.status, 6);
    EXPECT_NE(r.err.find("/nonexistent-folder/flight.csv"), std::string::npos);
}

// ---------------------------------------------------------------------------------------

// A signal in any phase leaves every output as it was, and the program then ends by that
// signal, as a shell expects: a loop of flights stops.
TEST(FlightSignals, EndTheProgramByTheSignalLeavingTheOutputs) {
    struct Case {
        const char* what;
        Launch launch;
        bool dataOnStdout = false;
    };
    const Case cases[] = {
        {"SIGINT in the flight", {.args = {"--tetta", "90"}, .signalAfterMs = 300, .signal = SIGINT}},
        {"SIGHUP in the flight", {.args = {"--tetta", "90"}, .signalAfterMs = 300, .signal = SIGHUP}},
        {"SIGTERM in a write that blocks",
         {.args = {"--discret", "0", "--radius-end", "7000000"}, .signalAfterMs = 500, .stdoutState = Launch::NeverRead},
         true},
        {"SIGTERM in the drawing",
         {.args = {"--discret", "0", "--radius-end", "7000000"}, .signal = SIGTERM, .signalWhileDrawing = true}},
    };
    for (const Case& c : cases) {
        Folder dir;
        const std::string data = (dir / "data.csv").string(), picture = (dir / "picture.png").string();
        WriteAll(data, "older\n");
        WriteAll(picture, "older\n");
        Launch launch = c.launch;
        launch.args.insert(launch.args.end(), {"--format", "csv", "--plot", picture});
        if (!c.dataOnStdout) launch.args.insert(launch.args.end(), {"-o", data});
        const auto start = std::chrono::steady_clock::now();
        const Result r = RunFlight(launch);
        const int signal = launch.signal;
        EXPECT_TRUE(r.signaled) << c.what;
        EXPECT_EQ(r.status, 128 + signal) << c.what;
        EXPECT_EQ(ReadAll(data), "older\n") << c.what;
        EXPECT_EQ(ReadAll(picture), "older\n") << c.what;
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"data.csv", "picture.png"})) << c.what;
        EXPECT_NE(r.err.find("interrupted by signal " + std::to_string(signal)), std::string::npos) << c.what << ": " << r.err;
        const std::string untouched =
            c.dataOnStdout ? picture + " left as it was" : data + " and " + picture + " left as they were";
        EXPECT_NE(r.err.find(untouched), std::string::npos) << c.what << ": " << r.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.what;
    }
}

// Killed with no chance to clean up, a run leaves no temporary behind: it has no name yet.
TEST(FlightSignals, AKilledRunLeavesNothing) {
    Folder dir;
    const std::string data = (dir / "data.csv").string();
    WriteAll(data, "older\n");
    const Result r = RunFlight(Launch{.args = {"--tetta", "90", "--format", "csv", "-o", data, "--plot",
                                               (dir / "new.png").string()},
                                      .signalAfterMs = 300, .signal = SIGKILL});
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_EQ(ReadAll(data), "older\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"data.csv"});
}

// nohup's hangup stays ignored: the flight ends as it would, and its output is kept.
TEST(FlightSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    Folder dir;
    const std::string file = (dir / "flight.txt").string();
    const Result r = RunFlight(Launch{.args = {"--tetta", "90", "-o", file}, .signalAfterMs = 200, .signal = SIGHUP,
                                      .ignoreHangup = true});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(Fields(ReadAll(file)).at("end"), "time");
}

TEST(FlightSignals, HelpTellsWhatASignalDoes) {
    const Result help = RunFlight({"--help-all"});
    const std::string page = ReadAll(VELDARIN_MAN_PAGE);
    for (const char* part : {"128+N", "nohup", "SIGPIPE", "hard link"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
}

// Running out of memory is a run error, said, and writes nothing: a grid too large for
// the memory allowed.
TEST(FlightMemory, OutOfMemoryIsARunErrorWritingNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#endif
    const Result r = RunFlight(Launch{.args = {"--sweep", "tetta=0:180:1000000", "--jobs", "1", "--max-evaluations", "1"},
                                      .memoryLimit = 64L << 20});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "veldarin-flight: out of memory\n");
    EXPECT_EQ(r.out, "");
}

// ---------------------------------------------------------------------------------------

// Pixels close to a colour inside a rectangle of the picture.
int CountColour(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

struct Panel {
    const char* name;
    QRect area;
    QColor colour;
};

// Each panel holds its own curve and no other's; the circles are the trajectory's.
void ExpectPanels(const QImage& image, const std::vector<Panel>& panels, int atLeast) {
    for (const Panel& p : panels)
        for (const Panel& q : panels) {
            const int n = CountColour(image, p.area, q.colour);
            if (&p == &q) EXPECT_GT(n, atLeast) << p.name;
            else EXPECT_EQ(n, 0) << q.name << " in " << p.name;
        }
}

// The trajectory on the left, the five time charts stacked on the right.
const QRect Trajectory(60, 40, 760, 900);
QRect TimeChart(int row) { return {930, 40 + row * 1955 / 10, 850, 150}; }
const std::vector<Panel> Panels = {{"trajectory", Trajectory, charts::TrajectoryColour},
                                   {"radius", TimeChart(0), charts::RadiusColour},
                                   {"speed", TimeChart(1), charts::SpeedColour},
                                   {"mass", TimeChart(2), charts::MassColour},
                                   {"semi-major axis", TimeChart(3), charts::SemiMajorAxisColour},
                                   {"eccentricity", TimeChart(4), charts::EccentricityColour}};

TEST(FlightPlot, SixPanelsEachWithItsCurve) {
    Folder dir;
    const std::string file = (dir / "flight.png").string();
    const Result r = RunFlight({"--plot", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.size(), QSize(charts::PictureWidth, charts::PictureHeight));
    ExpectPanels(image, Panels, 500);
    EXPECT_GT(CountColour(image, Trajectory, charts::OrbitColour), 1000);  // the two circles
    EXPECT_EQ(CountColour(image, TimeChart(0), charts::OrbitColour), 0);
}

// With the transfer physics a chart of the thrust angle under the others, shaded where the
// flight is in the shadow; a default flight's picture has neither.
TEST(FlightPlot, ThePhysicsAddsTheThrustAngleOverTheShadow) {
    Folder dir;
    const std::string file = (dir / "flight.png").string();
    const Result r = RunFlight({"--plot", file, "--steering", "prograde", "--shadow", "--radius-end", "7000000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage image(QString::fromStdString(file));
    const QRect bottom(930, 800, 850, 160);  // the sixth row
    EXPECT_GT(CountColour(image, bottom, charts::ThrustColour), 500);
    // The shaded stretches: bluish grey, lighter than the curve.
    int shaded = 0;
    for (int y = bottom.top(); y <= bottom.bottom(); ++y)
        for (int x = bottom.left(); x <= bottom.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > c.red() + 8 && c.red() > 150 && c.red() < 245) ++shaded;
        }
    EXPECT_GT(shaded, 5000);

    const std::string plain = (dir / "plain.png").string();
    ASSERT_EQ(RunFlight({"--plot", plain, "--radius-end", "7000000"}).status, 0);
    EXPECT_EQ(CountColour(QImage(QString::fromStdString(plain)), bottom, charts::ThrustColour), 0);
}

// The power model adds its power under the thrust's chart, the lower half of the picture's
// last quarter: in full light at its top, and down to nothing in each pass of the shadow.
TEST(FlightPlot, ThePowerModelAddsThePowerUnderTheThrust) {
    Folder dir;
    const std::string file = (dir / "flight.png").string();
    const Result r = RunFlight({"--plot", file, "--model", "power", "--m0", "1200", "--steering", "prograde",
                                "--shadow", "--shadow-model", "conical", "--radius-end", "7000000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage image(QString::fromStdString(file));
    const QRect power(930, 880, 850, 80), thrust(930, 780, 850, 80);
    EXPECT_GT(CountColour(image, power, charts::PowerColour), 5000);
    EXPECT_EQ(CountColour(image, thrust, charts::PowerColour), 0);
    EXPECT_GT(CountColour(image, thrust, charts::ThrustColour), 200);
    const std::string plain = (dir / "plain.png").string();
    ASSERT_EQ(RunFlight({"--plot", plain, "--steering", "prograde", "--shadow", "--radius-end", "7000000"}).status, 0);
    EXPECT_EQ(CountColour(QImage(QString::fromStdString(plain)), power, charts::PowerColour), 0);
}

// The thrust charted against the velocity: prograde flies at 0° all along, one level
// line (from +x it turned once an orbit and filled the chart).
TEST(FlightPlot, ProgradeThrustIsALevelLineAgainstTheVelocity) {
    Folder dir;
    const std::string file = (dir / "flight.png").string();
    const Result r = RunFlight({"--plot", file, "--steering", "prograde", "--shadow", "--radius-end", "8000000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage image(QString::fromStdString(file));
    const QRect bottom(930, 800, 850, 160);
    std::map<int, int> rows;
    int all = 0;
    for (int y = bottom.top(); y <= bottom.bottom(); ++y) {
        rows[y] = CountColour(image, QRect(bottom.left(), y, bottom.width(), 1), charts::ThrustColour);
        all += rows[y];
    }
    ASSERT_GT(all, 500);
    const int level =
        std::max_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int near = 0;
    for (int y = level - 3; y <= level + 3; ++y) near += rows[y];
    EXPECT_GE(near, 0.98 * all);
}

// With a target orbit the trajectory shows it and is scaled to it, not to the default
// radius end, which is not drawn.
TEST(FlightPlot, TheTargetOrbitIsDrawnAndScalesTheTrajectory) {
    Folder dir;
    const std::string file = (dir / "flight.png").string();
    const Result r = RunFlight({"--plot", file, "--steering", "qlaw", "--target-a", "7200000", "--target-e", "0.05",
                                "--acceleration", "0.01"});
    ASSERT_EQ(r.status, 8) << r.err;
    const QImage image(QString::fromStdString(file));
    EXPECT_GT(CountColour(image, Trajectory, charts::TargetOrbitColour), 300);
    // The start circle of 6578 km spans most of the panel's height.
    int top = image.height(), bottom = 0;
    for (int y = Trajectory.top(); y <= Trajectory.bottom(); ++y)
        if (CountColour(image, QRect(Trajectory.left(), y, Trajectory.width(), 1), charts::OrbitColour) > 0)
            top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_GT(bottom - top, Trajectory.height() / 2);
}

// Pixels of a colour in an area, by their extents across and up.
QSize SpanOf(const QImage& image, const QRect& area, const QColor& colour) {
    int left = area.right(), right = area.left(), top = area.bottom(), bottom = area.top();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (CountColour(image, QRect(x, y, 1, 1), colour) > 0)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    return {std::max(0, right - left), std::max(0, bottom - top)};
}

// A flight out of the equator seen from above it: its start circle and its target orbit
// are the ellipses they project to, |cos i| as high as wide (a line at 90°), the path on
// them; seen from above the start's plane, in a second panel under the first, both are
// circles around the path.
TEST(FlightPlot, ATiltedFlightsCirclesAreTheirProjections) {
    const QRect above(60, 40, 760, 420), inStartPlane(60, 510, 760, 420);
    for (const double inclination : {51.6, 90.0}) {
        SCOPED_TRACE(inclination);
        Folder dir;
        const std::string file = (dir / "flight.png").string();
        const Result r = RunFlight({"--plot", file, "--steering", "edelbaum", "--radius-bgn", "7e6",
                                    "--circular-start", "--inclination", std::to_string(inclination), "--target-a",
                                    "9e6", "--acceleration", "1e-3"});
        ASSERT_EQ(r.status, 9) << r.err;
        const QImage image(QString::fromStdString(file));
        const double squash = std::abs(std::cos(inclination * std::numbers::pi / 180));
        // The panels share their scale. Edge on, the target's line covers the start's.
        for (const QColor& colour : {charts::OrbitColour, charts::TargetOrbitColour}) {
            const QSize seen = SpanOf(image, above, colour), own = SpanOf(image, inStartPlane, colour);
            ASSERT_GT(own.width(), 100);
            EXPECT_NEAR(own.height(), own.width(), 0.04 * own.width()) << colour.name().toStdString();
            EXPECT_NEAR(seen.height(), squash * own.width(), 0.04 * own.width()) << colour.name().toStdString();
        }
        const QSize path = SpanOf(image, above, charts::TrajectoryColour);
        EXPECT_NEAR(path.height(), squash * path.width(), 0.04 * path.width());
        EXPECT_GT(CountColour(image, inStartPlane, charts::TrajectoryColour), 5000);
    }
}

// Each legend names its own curves and no chart's made after it (QCustomPlot gives a graph
// to the plot's first legend, as "Graph N").
TEST(FlightPlot, EachLegendNamesOnlyItsCurves) {
    Folder dir;
    const std::string file = (dir / "flight.svg").string();
    const Result r =
        RunFlight({"--plot", file, "--model", "power", "--m0", "1200", "--power", "5000", "--isp", "1800",
                   "--efficiency", "0.55", "--steering", "prograde", "--radius-end", "7.2e6", "--inclination", "28.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = ReadAll(file);
    for (const char* name : {">inclination<", ">thrust out of the plane<", ">start circle<"})
        EXPECT_NE(svg.find(name), std::string::npos) << name;
    EXPECT_EQ(svg.find("Graph "), std::string::npos);
}

TEST(FlightPlot, SvgAsTheWindowSavesIt) {
    Folder dir;
    const Result r = RunFlight({"--plot", (dir / "flight.svg").string(), "--radius-end", "7000000", "--shadow"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = ReadAll(dir / "flight.svg");
    EXPECT_EQ(svg.substr(0, 5), "<?xml");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("<title>constant acceleration"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// The title names the inputs the flight flies with: not those the command line refuses as
// unused (--tetta with prograde steering, --v with --circular-start, --accuracy with --rtol).
TEST(FlightPlot, TheTitleLeavesOutWhatTheFlightDoesNotUse) {
    Folder dir;
    const Result r = RunFlight({"--plot", (dir / "flight.svg").string(), "--radius-end", "6700000", "--steering",
                                "prograde", "--circular-start", "--integrator", "dop853", "--rtol", "1e-10"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = ReadAll(dir / "flight.svg");
    const std::size_t from = svg.find("<title>"), to = svg.find("</title>", from);
    ASSERT_NE(to, std::string::npos);
    const std::string title = svg.substr(from, to - from);
    EXPECT_NE(title.find("radius-bgn 6578140, acceleration 0.001, radius-end 6700000, discret 6, steering prograde"),
              std::string::npos)
        << title;
    for (const char* unused : {"tetta", " v ", "accuracy"}) EXPECT_EQ(title.find(unused), std::string::npos) << title;
}

// A flight of one output point: a dot in every panel.
TEST(FlightPlot, ALonePointShowsInEveryPanel) {
    Folder dir;
    const std::string file = (dir / "flight.png").string();
    const Result r = RunFlight({"--plot", file, "--radius-end", "6578140.05"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Fields(r.out).at("points"), "1");
    ExpectPanels(QImage(QString::fromStdString(file)), Panels, 10);
}

TEST(FlightPlot, PdfToo) {
    Folder dir;
    const Result r = RunFlight({"--plot", (dir / "flight.pdf").string(), "--radius-end", "7000000"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(dir / "flight.pdf").substr(0, 5), "%PDF-");
}

TEST(FlightPlot, NoPictureAfterARunError) {
    Folder dir;
    const Result r = RunFlight({"--plot", (dir / "flight.png").string(), "--radius-bgn", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir.Names().empty());
}

// A single flight shows its progress on a terminal's stderr, as a sweep does, and only
// there (every other test sees an empty stderr off a terminal).
TEST(FlightCli, ProgressOnATerminalOnly) {
    Folder dir;
    const Result r = RunFlight(Launch{.args = {"--tetta", "90", "-o", (dir / "f.txt").string()}, .stderrTerminal = true});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("\rday "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("day 365.2"), std::string::npos) << r.err;  // the last line is the end
    EXPECT_EQ(RunFlight({"--tetta", "90", "-o", (dir / "f.txt").string()}).err, "");
}

// A broken install is found before the flight, not after it: a run error would come first.
TEST(FlightPlot, TheModuleIsLoadedBeforeTheFlight) {
    Folder dir;
    const fs::path lonely = dir / "veldarin-flight";  // with no module beside it or under lib/
    fs::copy_file(VELDARIN_FLIGHT, lonely);
    const std::string data = (dir / "data.csv").string();
    WriteAll(data, "older\n");
    const Result r = RunFlight(Launch{.args = {"--radius-bgn", "0", "-o", data, "--plot", (dir / "p.png").string()},
                                      .program = lonely.string()});
    EXPECT_EQ(r.status, 6);
    EXPECT_NE(r.err.find("cannot load the plotting module"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("run error"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(data), "older\n");
}

// The dynamic loader names every library it opens: a plain flight opens no Qt plugin.
TEST(FlightPlot, AFlightWithoutPlotLoadsNoQtPlugin) {
    ASSERT_EQ(setenv("LD_DEBUG", "files", 1), 0);
    const Result plain = RunFlight({"--radius-end", "7000000"});
    Folder dir;
    const Result plotted = RunFlight({"--radius-end", "7000000", "--plot", (dir / "p.png").string()});
    unsetenv("LD_DEBUG");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plotted.status, 0);
    EXPECT_EQ(plain.err.find("/plugins/"), std::string::npos);
    EXPECT_NE(plotted.err.find("platforms/libqoffscreen.so"), std::string::npos);
}

// ---------------------------------------------------------------------------------------

TEST(FlightSweep, RowsInGridOrderWhateverTheJobs) {
    const Result one = RunFlight({"--sweep", "tetta=170:190:5", "--jobs", "1"});
    const Result eight = RunFlight({"--sweep", "tetta=170:190:5", "--jobs", "8"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, eight.out);
    EXPECT_EQ(one.err, "");  // no progress line off a terminal
    const auto rows = ReadCsv(one.out);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"tetta", "end", "flight_s", "radius_m", "mass_kg", "propellant_kg",
                                                "evaluations", "reference_s", "target_s", "fuel_s", "min_radius_m",
                                                "a_m", "e", "dv_m_s"}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i + 1][0], std::to_string(170 + 5 * i));

    const auto single = Fields(RunFlight({"--tetta", "180"}).out);
    const auto& row = rows[3];
    EXPECT_EQ(row[1], single.at("end"));
    EXPECT_EQ(sim::NumberToText(Number(row[2]), '.'), single.at("target_s"));  // the crossing it ended on
    EXPECT_EQ(row[6], single.at("evaluations"));
    EXPECT_EQ(sim::NumberToText(Number(row[7]), '.'), single.at("reference_seconds"));
    EXPECT_EQ(row[4], "10000");
    EXPECT_EQ(row[5], "0");
    EXPECT_EQ(rows[1][7], "");  // Tetta 170: no reference
}

TEST(FlightSweep, FirstSweepIsTheOutermost) {
    const Result r = RunFlight({"--sweep", "tetta=170:180:2", "--sweep", "accuracy=6:7:2", "--radius-end", "6700000",
                          "--model", "variable"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = ReadCsv(r.out);
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> grid{{"170", "6"}, {"170", "7"}, {"180", "6"}, {"180", "7"}};
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(rows[i + 1][0], grid[i].first);
        EXPECT_EQ(rows[i + 1][1], grid[i].second);
        EXPECT_GT(Number(rows[i + 1][6]), 0);  // propellant of the variable model
    }
    // Accuracy changes the flight, so the two rows of one Tetta differ.
    EXPECT_NE(rows[1][7], rows[2][7]);
}

// Swept values fly as the numbers they are; the header names them as the result columns
// are named.
TEST(FlightSweep, SweptOptionsAreColumnsNamedWithUnderscores) {
    const Result r = RunFlight({"--sweep", "radius-end=6600000.3:6700000.7:3", "--sweep", "m0=1000.1:2000.7:2",
                                "--model", "variable"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = ReadCsv(r.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0][0], "radius_end");
    EXPECT_EQ(rows[0][1], "m0");
    EXPECT_EQ(rows[1][0], "6600000.3");
    EXPECT_EQ(rows[5][0], "6700000.7");  // the last value is TO itself
    EXPECT_EQ(rows[6][1], "2000.7");
    const auto single = Fields(RunFlight({"--model", "variable", "--radius-end", "6700000.7", "--m0", "2000.7"}).out);
    EXPECT_EQ(rows[6][2], single.at("end"));
    EXPECT_EQ(rows[6][7], single.at("evaluations"));
    // A sweep also takes the column's name, as --cases does.
    EXPECT_EQ(RunFlight({"--sweep", "radius_end=6600000.3:6700000.7:3", "--sweep", "m0=1000.1:2000.7:2", "--model",
                         "variable"})
                  .out,
              r.out);
}

// TO itself, not FROM plus a span that rounds to another number (0.3 + 0.6 is not 0.9).
TEST(FlightSweep, TheLastValueIsToExactly) {
    for (const char* sweep : {"tetta=0.3:0.9:2", "v=0.2:0.9:3", "v=7784:7784:1"}) {
        const std::string text = sweep;
        const std::string to = text.substr(text.find(':') + 1, text.rfind(':') - text.find(':') - 1);
        const auto rows = ReadCsv(RunFlight({"--sweep", sweep, "--max-evaluations", "1000"}).out);
        ASSERT_GE(rows.size(), 2u) << sweep;
        EXPECT_EQ(rows.back()[0], to) << sweep;
    }
}

// A row is one moment of its flight, its end: the crossing it ended on, else its last
// output point. Its columns are those of that moment's row in the flight's CSV, and the
// summary's orbit, velocity change and propellant are of the same moment.
TEST(FlightSweep, ARowIsTheEndsRowOfTheCsv) {
    struct Case {
        const char* end;
        std::vector<std::string> flight;
        std::string sweep;  // Tetta, degrees
    };
    const Case cases[] = {
        {"stopped", {"--max-evaluations", "100000", "--discret", "8"}, "0"},
        {"radius", {"--model", "variable", "--radius-end", "7e6"}, "180"},
        {"fuel", {"--model", "variable", "--ve", "500", "--dmdt", "0.02", "--radius-end", "1e7"}, "180"},
        {"time", {"--accuracy", "3", "--discret", "10"}, "90"},
    };
    for (const Case& c : cases) {
        // A sweep of one flight over Tetta, and the same flight alone.
        std::vector<std::string> sweep = c.flight;
        sweep.insert(sweep.end(), {"--sweep", "tetta=" + c.sweep + ":" + c.sweep + ":1"});
        const auto rows = ReadCsv(RunFlight(sweep).out);
        std::vector<std::string> single = c.flight;
        single.insert(single.end(), {"--tetta", c.sweep, "--format", "csv", "--output", "-"});
        const Result flown = RunFlight(single);
        const auto points = ReadCsv(flown.out);
        const auto summary = Fields(flown.err);
        ASSERT_EQ(rows.size(), 2u) << c.end;
        ASSERT_GT(points.size(), 2u) << c.end;
        auto at = [](const std::vector<std::vector<std::string>>& table, std::size_t row, const std::string& column) {
            const auto& header = table.front();
            const auto found = std::find(header.begin(), header.end(), column);
            EXPECT_NE(found, header.end()) << column;
            return found == header.end() ? std::string() : table[row][static_cast<std::size_t>(found - header.begin())];
        };
        EXPECT_EQ(at(rows, 1, "end"), c.end);
        std::size_t moment = 0;
        while (moment + 1 < points.size() && at(points, moment, "time_s") != at(rows, 1, "flight_s")) ++moment;
        ASSERT_EQ(at(points, moment, "time_s"), at(rows, 1, "flight_s")) << c.end << ": a row of the CSV";
        for (const char* column : {"radius_m", "mass_kg", "propellant_kg", "a_m", "e", "dv_m_s"})
            EXPECT_EQ(at(rows, 1, column), at(points, moment, column)) << c.end << " " << column;
        for (const char* column : {"a_m", "e", "dv_m_s", "propellant_kg"})
            EXPECT_EQ(sim::NumberToText(Number(at(rows, 1, column)), '.'), summary.at(column))
                << c.end << " " << column;
        const std::string crossing = c.end == std::string("radius") ? "target_s"
                                     : c.end == std::string("fuel") ? "fuel_s"
                                                                    : "";
        if (!crossing.empty()) {
            EXPECT_EQ(at(rows, 1, "flight_s"), at(rows, 1, crossing)) << c.end;
            EXPECT_LT(Number(at(rows, 1, "flight_s")), Number(summary.at("seconds"))) << c.end;
            EXPECT_EQ(Number(at(rows, 1, "mass_kg")) + Number(at(rows, 1, "propellant_kg")), 10000) << c.end;
        } else {
            EXPECT_EQ(at(rows, 1, "flight_s"), at(points, points.size() - 1, "time_s")) << c.end << ": the last point";
        }
    }
}

TEST(FlightSweep, AnOutputThatCannotBeWrittenIsStatus6) {
    Folder dir;
    const std::string file = (dir / "grid.csv").string();
    const Fault faults[] = {
        {"full disk", {.args = {"-o", "/dev/full"}}, 6, "No space left on device"},
        {"file size limit", {.args = {"-o", file}, .fileSizeLimit = 100}, 6, "File too large"},
        {"missing folder", {.args = {"-o", (dir / "no" / "grid.csv").string()}}, 6, "No such file or directory"},
        {"stdout full", {.stdoutPath = "/dev/full"}, 6, "No space left on device"},
    };
    for (const Fault& f : faults) {
        WriteAll(file, "older\n");
        Launch launch = f.launch;
        launch.args.insert(launch.args.end(), {"--sweep", "tetta=170:190:3", "--max-evaluations", "1000"});
        const Result r = RunFlight(launch);
        EXPECT_EQ(r.status, f.status) << f.what;
        EXPECT_NE(r.err.find(f.message), std::string::npos) << f.what << ": " << r.err;
        EXPECT_EQ(ReadAll(file), "older\n") << f.what;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"grid.csv"}) << f.what;
    }
}

// Rows of every end, a year among them, and the file still replaced only whole.
TEST(FlightSweep, OutputFileWrittenWhole) {
    Folder dir;
    WriteAll(dir / "grid.csv", "older\n");
    const Result r = RunFlight({"--sweep", "acceleration=0:0.002:3", "--radius-end", "6700000", "--discret", "10",
                                "--accuracy", "4", "-o", (dir / "grid.csv").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = ReadCsv(ReadAll(dir / "grid.csv"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1], "time");
    EXPECT_EQ(rows[2][1], "radius");
    EXPECT_EQ(rows[3][1], "radius");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"grid.csv"});
}

// ---------------------------------------------------------------------------------------
// Sweeps that survive their process: the journal, --resume, shards and their merge, lists
// of cases. Flights out to 8000 km take about 15 ms each, long enough to be caught between
// rows.

const std::vector<std::string> StudySweep = {"--sweep", "tetta=170:190:24", "--radius-end", "8000000", "--jobs", "2"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A start the transfer's equations cannot take is a run error of the flight, as the window's
// is, on either integrator and in every format; in a sweep it is a row.
TEST(FlightCli, ATransferStartOutOfRangeIsARunError) {
    const std::vector<std::string> starts[] = {
        {"--radius-bgn", "0", "--j2"},
        {"--v", "0", "--steering", "prograde"},
        {"--model", "variable", "--m0", "0", "--shadow"},
        {"--radius-bgn", "1e308", "--inclination", "10"},
    };
    for (const std::vector<std::string>& start : starts) {
        for (const char* integrator : {"merson", "dop853"}) {
            for (const char* format : {"summary", "csv"}) {
                const Result r = RunFlight(With(start, {"--integrator", integrator, "--format", format}));
                EXPECT_EQ(r.status, 1) << start[0] << " " << start[1] << " " << integrator << " " << format;
                EXPECT_NE(r.err.find("run error"), std::string::npos) << r.err;
            }
        }
    }
    const Result sweep =
        RunFlight({"--sweep", "v=0:7784.255659:2", "--steering", "prograde", "--radius-end", "6600000"});
    EXPECT_EQ(sweep.status, 0) << sweep.err;
    const auto rows = ReadCsv(sweep.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1], "fault");
    EXPECT_EQ(rows[2][1], "radius");
}

// The study integrator ends each flight as the window's Merson does, at the same output
// point, its crossings within both's errors at accuracy 10, for a tenth of the evaluations.
TEST(FlightCli, TheStudyIntegratorEndsEveryFlightAsMersonDoes) {
    const StatusCase cases[] = {
        {"example flight", {}, 0},
        {"variable model", {"--model", "variable"}, 0},
        {"small fuel", {"--model", "variable", "--ve", "1000", "--dmdt", "0.01"}, 3},
        {"fuel out between output points", FuelOutBetweenPoints, 3},
        {"below the surface", {"--tetta", "0", "--surface-radius", "6378137"}, 7},
        {"a cheap year", {"--acceleration", "0", "--discret", "10"}, 4},
        {"radius 0", {"--radius-bgn", "0"}, 1},
    };
    for (const StatusCase& c : cases) {
        const std::vector<std::string> args = With(c.args, {"--accuracy", "10"});
        const Result merson = RunFlight(args);
        const Result dop853 = RunFlight(With(args, {"--integrator", "dop853"}));
        EXPECT_EQ(dop853.status, c.status) << c.what;
        EXPECT_EQ(merson.status, c.status) << c.what;
        const auto m = Fields(merson.out), d = Fields(dop853.out);
        EXPECT_EQ(d.at("end"), m.at("end")) << c.what;
        if (c.status == 1) continue;
        // An end between output points is at its crossing.
        EXPECT_NEAR(Number(d.at("seconds")), Number(m.at("seconds")), 2e-4) << c.what;
        EXPECT_EQ(d.at("points"), m.at("points")) << c.what;
        EXPECT_EQ(d.at("backward"), "0") << c.what;
        EXPECT_LT(Number(d.at("evaluations")), Number(m.at("evaluations")) / 5) << c.what;
        for (const char* crossing : {"target_s", "fuel_s"}) {
            EXPECT_EQ(d.at(crossing) == "n/a", m.at(crossing) == "n/a") << c.what << " " << crossing;
            if (m.at(crossing) != "n/a") {
                EXPECT_NEAR(Number(d.at(crossing)), Number(m.at(crossing)), 2e-4) << c.what;
            }
        }
        EXPECT_NEAR(Number(d.at("min_radius_m")) / Number(m.at("min_radius_m")), 1, 1e-9) << c.what;
    }
    // A sweep over the tolerance: each row flies its own, the finer with more evaluations.
    const auto rows =
        ReadCsv(RunFlight({"--integrator", "dop853", "--radius-end", "7e6", "--sweep", "rtol=1e-9:1e-11:2"}).out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "rtol");
    EXPECT_EQ(rows[0][6], "evaluations");
    EXPECT_LT(Number(rows[1][6]), Number(rows[2][6]));
    // The CSV: the same columns, and as many rows, the crossing among them.
    const std::vector<std::string> csv = {"--format", "csv", "--radius-end", "7e6"};
    const auto m = ReadCsv(RunFlight(csv).out), d = ReadCsv(RunFlight(With(csv, {"--integrator", "dop853"})).out);
    ASSERT_EQ(d.size(), m.size());
    EXPECT_EQ(d.front(), m.front());
}

// The rows a journal holds: its lines after the eight of its head.
std::size_t JournalRows(const fs::path& journal) {
    const std::string text = ReadAll(journal);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return lines > 8 ? lines - 8 : 0;
}

// The sweep flown in one go, into dir/whole.csv.
std::string Uninterrupted(const Folder& dir, const std::vector<std::string>& sweep) {
    const Result r = RunFlight(With(sweep, {"-o", (dir / "whole.csv").string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadAll(dir / "whole.csv");
}

// A run of sweep into dir/grid.csv that gets `signal` once its journal holds `rows`.
Result SignalledAfterRows(const Folder& dir, const std::vector<std::string>& sweep, int signal, std::size_t rows) {
    const fs::path journal = dir / "grid.csv.journal";
    return RunFlight(Launch{.args = With(sweep, {"-o", (dir / "grid.csv").string()}),
                            .signal = signal,
                            .signalWhen = [=] { return fs::exists(journal) && JournalRows(journal) >= rows; }});
}

TEST(FlightJournal, KilledAtThreeMomentsThenResumedGivesTheUninterruptedBytes) {
    Folder dir;
    // One flight at a time, the last one long: killed once 23 rows are kept, the 24th is
    // still in the air, however late the kill comes on a loaded machine.
    std::string list = "tetta,radius-end,accuracy\n";
    for (int k = 0; k < 23; ++k) list += std::to_string(170 + k) + ",8000000,8\n";
    list += "180,42000000,10\n";
    WriteAll(dir / "list.csv", list);
    const std::vector<std::string> sweep = {"--cases", (dir / "list.csv").string(), "--jobs", "1"};
    const std::string whole = Uninterrupted(dir, sweep);
    for (const std::size_t rows : {std::size_t{0}, std::size_t{9}, std::size_t{23}}) {
        SCOPED_TRACE(rows);
        WriteAll(dir / "grid.csv", "older\n");
        const Result killed = SignalledAfterRows(dir, sweep, SIGKILL, rows);
        ASSERT_EQ(killed.status, 128 + SIGKILL);
        EXPECT_EQ(ReadAll(dir / "grid.csv"), "older\n");
        EXPECT_GE(JournalRows(dir / "grid.csv.journal"), rows);

        const Result resumed = RunFlight(With(sweep, {"-o", (dir / "grid.csv").string(), "--resume"}));
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_EQ(ReadAll(dir / "grid.csv"), whole);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"grid.csv", "list.csv", "whole.csv"}));
    }
}

// A row being written when the process ended is flown again; a journal that holds every
// row (killed before the output was replaced) gives the output without a flight.
TEST(FlightJournal, TornLastLineDroppedAndAWholeJournalWrittenOut) {
    Folder dir;
    const std::string whole = Uninterrupted(dir, StudySweep);
    ASSERT_EQ(SignalledAfterRows(dir, StudySweep, SIGKILL, 5).status, 128 + SIGKILL);
    const std::size_t rows = JournalRows(dir / "grid.csv.journal");
    std::ofstream(dir / "grid.csv.journal", std::ios::binary | std::ios::app) << "23,190,rad";
    // The resumed run cuts the torn line off before it appends: killed again, its journal
    // still resumes.
    ASSERT_EQ(SignalledAfterRows(dir, With(StudySweep, {"--resume"}), SIGKILL, rows + 3).status, 128 + SIGKILL);
    Result r = RunFlight(With(StudySweep, {"-o", (dir / "grid.csv").string(), "--resume"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(dir / "grid.csv"), whole);
    EXPECT_GE(rows, 5u);

    const Result part = RunFlight(With(StudySweep, {"--shard", "0/1", "-o", (dir / "part.csv").string()}));
    ASSERT_EQ(part.status, 0) << part.err;
    std::string journal = ReadAll(dir / "part.csv");
    journal.replace(0, journal.find('\n'), "# veldarin-flight sweep journal");
    WriteAll(dir / "grid.csv.journal", journal);
    fs::remove(dir / "grid.csv");
    r = RunFlight(With(StudySweep, {"-o", (dir / "grid.csv").string(), "--resume", "--max-evaluations", "1"}));
    EXPECT_EQ(r.status, 2);  // the limit is part of what the rows were flown with
    r = RunFlight(With(StudySweep, {"-o", (dir / "grid.csv").string(), "--resume"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(dir / "grid.csv"), whole);
}

TEST(FlightJournal, InterruptKeepsTheFinishedRowsAndSaysHowToGoOn) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Folder dir;
        const std::string whole = Uninterrupted(dir, StudySweep);
        const Result r = SignalledAfterRows(dir, StudySweep, signal, 7);
        ASSERT_EQ(r.status, 128 + signal) << r.err;  // ended by the signal, after its cleanup
        EXPECT_TRUE(r.signaled);
        const std::size_t kept = JournalRows(dir / "grid.csv.journal");
        ASSERT_GE(kept, 7u);
        const std::string output = (dir / "grid.csv").string();
        EXPECT_EQ(r.err, "veldarin-flight: interrupted by signal " + std::to_string(signal) + " after " +
                             std::to_string(kept) + " of 24 flights; " + std::to_string(kept) + " rows kept in " +
                             output + ".journal: the same command with --resume flies the other " +
                             std::to_string(24 - kept) + "; " + output + " left as it was\n");
        EXPECT_FALSE(fs::exists(dir / "grid.csv"));
        EXPECT_EQ(RunFlight(With(StudySweep, {"-o", output, "--resume"})).status, 0);
        EXPECT_EQ(ReadAll(dir / "grid.csv"), whole);
    }
}

// A disk that fills up part way through a row: the sweep stops, says what it kept, and
// the torn row is flown again on --resume.
TEST(FlightJournal, AFullDiskStopsTheSweepAndKeepsTheRowsWritten) {
    Folder dir;
    const std::string whole = Uninterrupted(dir, StudySweep);
    const std::string output = (dir / "grid.csv").string();
    const Result r = RunFlight(Launch{.args = With(StudySweep, {"-o", output}), .fileSizeLimit = 1200});
    EXPECT_EQ(r.status, 6);
    const std::size_t kept = JournalRows(dir / "grid.csv.journal");
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 24u);
    EXPECT_EQ(r.err.rfind("veldarin-flight: cannot write " + output + ".journal: File too large; ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("--resume flies the other"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(dir / "grid.csv.journal").size(), 1200u);  // the last row torn
    const Result resumed = RunFlight(With(StudySweep, {"-o", output, "--resume"}));
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(ReadAll(dir / "grid.csv"), whole);

    // A device is written in place, with no journal beside it.
    const Result full = RunFlight({"--sweep", "tetta=170:180:2", "--radius-end", "6600000", "-o", "/dev/full"});
    EXPECT_EQ(full.status, 6);
    EXPECT_FALSE(fs::exists("/dev/full.journal"));
    EXPECT_EQ(full.err.find("left as it was"), std::string::npos) << full.err;
}

// Every row in the journal and the output not written: the resume has nothing left to fly.
TEST(FlightJournal, AWholeJournalWhoseOutputFailsSaysSo) {
    Folder dir;
    const std::string whole = Uninterrupted(dir, StudySweep);
    const Result part = RunFlight(With(StudySweep, {"--shard", "0/1", "-o", (dir / "part.csv").string()}));
    ASSERT_EQ(part.status, 0) << part.err;
    std::string journal = ReadAll(dir / "part.csv");
    journal.replace(0, journal.find('\n'), "# veldarin-flight sweep journal");
    WriteAll(dir / "grid.csv.journal", journal);
    const std::string output = (dir / "grid.csv").string();
    const Result r = RunFlight(Launch{.args = With(StudySweep, {"-o", output, "--resume"}), .fileSizeLimit = 2048});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err, "veldarin-flight: cannot write " + output + ": File too large; 24 rows kept in " + output +
                         ".journal, every flight's: the same command with --resume writes the output without a "
                         "flight; " +
                         output + " left as it was\n");
    const Result resumed = RunFlight(With(StudySweep, {"-o", output, "--resume"}));
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(ReadAll(dir / "grid.csv"), whole);
}

struct Refusal {
    const char* what;
    std::vector<std::string> args;                  // in place of the sweep's
    std::function<void(std::string& journal)> edit;  // of the journal, before the resume
    std::string message;                             // after "veldarin-flight: ", JOURNAL for its path
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST(FlightJournal, ResumeRefusesRowsOfAnotherRunOrADamagedJournal) {
    auto edited = [](std::string from, std::string to) {
        return [=](std::string& journal) { journal = Replaced(journal, from, to); };
    };
    auto sweep = [](std::vector<std::string> more) { return With(StudySweep, more); };
    const Refusal refusals[] = {
        {"another grid",
         {"--sweep", "tetta=170:190:25", "--radius-end", "8000000"},
         {},
         "--resume: JOURNAL is of another grid (tetta=170:190:24, not tetta=170:190:25)"},
        {"other options",
         sweep({"--v", "7800"}),
         {},
         "--resume: JOURNAL is of other flight options (v=7784.255659, not v=7800)"},
        {"another limit",
         sweep({"--max-evaluations", "900"}),
         {},
         "--resume: JOURNAL is of other flight options (max-evaluations=none, not max-evaluations=900)"},
        {"another integrator",
         sweep({"--integrator", "dop853"}),
         {},
         "--resume: JOURNAL is of other flight options (integrator=merson, not integrator=dop853)"},
        {"another model",
         sweep({"--model", "variable"}),
         {},
         "--resume: JOURNAL is of the constant model, not variable"},
        {"another share", sweep({"--shard", "1/2"}), {}, "--resume: JOURNAL is of --shard 0/1, not 1/2"},
        {"another version", StudySweep, edited("# version=1.1", "# version=1.0"),
         "--resume: JOURNAL is of veldarin-flight 1.0, not 1.1"},
        {"a row damaged", StudySweep, edited(",radius,", ",rad,ius,"),
         "--resume: JOURNAL is damaged at line 9: not the row of flight "},
        {"a row of another flight", StudySweep, edited("\n0,170,", "\n0,171,"),
         "--resume: JOURNAL is damaged at line "},
        {"a head damaged", StudySweep, edited("# flights=", "# flight="), "--resume: JOURNAL is damaged in its head"},
        {"other columns", StudySweep, edited(",evaluations,", ",evaluation_count,"),
         "--resume: JOURNAL is of a veldarin-flight with other columns"},
        {"not a journal", StudySweep, [](std::string& j) { j = "tetta,end\r\n"; },
         "--resume: JOURNAL is not a journal of a veldarin-flight sweep"},
    };
    Folder dir;
    const fs::path journal = dir / "grid.csv.journal";
    ASSERT_EQ(SignalledAfterRows(dir, StudySweep, SIGKILL, 12).status, 128 + SIGKILL);
    const std::string kept = ReadAll(journal);
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        std::string text = kept;
        if (c.edit) c.edit(text);
        WriteAll(journal, text);
        const Result r = RunFlight(With(c.args, {"-o", (dir / "grid.csv").string(), "--resume"}));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("veldarin-flight: " + Replaced(c.message, "JOURNAL", journal.string()), 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ReadAll(journal), text);
        EXPECT_FALSE(fs::exists(dir / "grid.csv"));
    }
    // Nor does a new run start over a journal.
    WriteAll(journal, kept);
    const Result fresh = RunFlight(With(StudySweep, {"-o", (dir / "grid.csv").string()}));
    EXPECT_EQ(fresh.status, 2);
    EXPECT_NE(fresh.err.find("add --resume to continue it"), std::string::npos) << fresh.err;
    EXPECT_EQ(ReadAll(journal), kept);
    // Without a journal --resume has every flight to fly, as a job script that always
    // gives it expects.
    fs::remove(journal);
    const Result all = RunFlight(With(StudySweep, {"-o", (dir / "grid.csv").string(), "--resume"}));
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(ReadCsv(ReadAll(dir / "grid.csv")).size(), 25u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"grid.csv"});
}

// ---------------------------------------------------------------------------------------

const std::vector<std::string> ShardSweep = {"--sweep", "tetta=170:190:11", "--sweep", "accuracy=6:8:2",
                                             "--radius-end", "6600000"};

// Shares 0..N-1 of sweep into dir/part-K.csv; their names.
std::vector<std::string> Shards(const Folder& dir, const std::vector<std::string>& sweep, unsigned n,
                                const std::string& prefix = "part") {
    std::vector<std::string> parts;
    for (unsigned k = 0; k < n; ++k) {
        parts.push_back((dir / (prefix + "-" + std::to_string(k) + ".csv")).string());
        const Result r = RunFlight(With(sweep, {"--shard", std::to_string(k) + "/" + std::to_string(n), "-o", parts.back()}));
        EXPECT_EQ(r.status, 0) << r.err;
    }
    return parts;
}

Result Merge(const Folder& dir, const std::vector<std::string>& parts) {
    return RunFlight(With(With({"--merge"}, parts), {"-o", (dir / "merged.csv").string()}));
}

TEST(FlightShards, SharesMergedAreTheUnshardedBytes) {
    Folder dir;
    const std::string whole = Uninterrupted(dir, ShardSweep);
    for (const unsigned n : {1u, 3u, 7u}) {
        SCOPED_TRACE(n);
        std::vector<std::string> parts = Shards(dir, ShardSweep, n);
        std::reverse(parts.begin(), parts.end());  // in any order
        const Result r = Merge(dir, parts);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadAll(dir / "merged.csv"), whole);
    }
    // A share is interleaved: every third flight of the grid from K on.
    const auto rows = ReadCsv(ReadAll(dir / "whole.csv"));
    const std::string part = ReadAll(dir / "part-2.csv");
    EXPECT_NE(part.find("# share=2/7\n"), std::string::npos);
    EXPECT_NE(part.find("\n9," + rows[10][0] + "," + rows[10][1] + ","), std::string::npos);
    EXPECT_NE(part.find("\n16," + rows[17][0] + "," + rows[17][1] + ","), std::string::npos);
}

TEST(FlightShards, MergeRefusesPartsThatAreNotEveryShareOfOneSweepOnce) {
    Folder dir;
    const std::vector<std::string> parts = Shards(dir, ShardSweep, 7);
    const std::vector<std::string> three = Shards(dir, ShardSweep, 3, "three");
    const std::vector<std::string> other = Shards(dir, With(ShardSweep, {"--v", "7800"}), 7, "other");
    const std::vector<std::string> variable = Shards(dir, With(ShardSweep, {"--model", "variable"}), 7, "variable");
    auto without = [&](std::vector<std::size_t> gone) {
        std::vector<std::string> kept;
        for (std::size_t k = 0; k < parts.size(); ++k)
            if (std::find(gone.begin(), gone.end(), k) == gone.end()) kept.push_back(parts[k]);
        return kept;
    };
    // Share 3 holds flights 3, 10 and 17; the line of flight 10 is line 10 of its file.
    auto damaged = [&](const std::string& name, const std::function<void(std::string&)>& edit) {
        std::string text = ReadAll(parts[3]);
        edit(text);
        WriteAll(dir / name, text);
        std::vector<std::string> list = parts;
        list[3] = (dir / name).string();
        return list;
    };
    auto line10 = [](std::string& text) -> std::string::size_type { return text.find("\n10,") + 1; };
    WriteAll(dir / "plain.csv", ReadAll(parts[0]).substr(ReadAll(parts[0]).find("tetta,")));
    struct Case {
        const char* what;
        std::vector<std::string> parts;
        std::string message;  // after "veldarin-flight: --merge: "
    };
    const Case cases[] = {
        {"one missing", without({4}), "share 4 of 7 is missing (--shard 4/7)"},
        {"three missing", without({0, 2, 6}), "shares 0, 2, 6 of 7 are missing"},
        {"one twice", With(parts, {parts[5]}), parts[5] + " and " + parts[5] + " both hold share 5/7"},
        {"another grid's share", With(without({1}), {other[1]}),
         other[1] + " is of other flight options (v=7800, not v=7784.255659) of " + parts[0]},
        {"another model's share", With(without({1}), {variable[1]}), variable[1] + " is of the variable model, not constant of " + parts[0]},
        {"shares of another split", With(without({1}), {three[1]}), three[1] + " is a share of 3, " + parts[0] + " of 7"},
        {"a row lost", damaged("lost.csv", [&](std::string& t) { t.erase(line10(t), t.find('\n', line10(t)) + 1 - line10(t)); }),
         (dir / "lost.csv").string() + " is damaged at line 10: flight 17 where flight 10 belongs"},
        {"a row cut", damaged("cut.csv", [&](std::string& t) { t.erase(t.find(",radius,", line10(t)), 7); }),
         (dir / "cut.csv").string() + " is damaged at line 10: not a row of the sweep"},
        {"a row too many", damaged("more.csv", [&](std::string& t) { t += t.substr(line10(t)); }),
         (dir / "more.csv").string() + " holds more rows than its share"},
        {"a part cut short", damaged("short.csv", [&](std::string& t) { t.erase(line10(t)); }),
         (dir / "short.csv").string() + " ends before flight 10 of its share: it is not whole"},
        {"not a part", With({(dir / "plain.csv").string()}, without({0})),
         (dir / "plain.csv").string() + " is not a part of a veldarin-flight sweep (made with --shard)"},
        {"a missing file", With(parts, {(dir / "none.csv").string()}), "cannot read " + (dir / "none.csv").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(dir / "merged.csv", "older\n");
        const Result r = Merge(dir, c.parts);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("veldarin-flight: --merge: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ReadAll(dir / "merged.csv"), "older\n");
    }
}

// ---------------------------------------------------------------------------------------

TEST(FlightCases, RowsInTheFilesOrderWithItsColumns) {
    Folder dir;
    // The grid of ShardSweep as a list: the same bytes as the sweep.
    std::string list = "tetta,accuracy\n";
    for (int i = 0; i < 11; ++i)
        for (int a = 6; a <= 8; a += 2) list += sim::ShortestText(170 + 2.0 * i) + "," + std::to_string(a) + "\r\n";
    WriteAll(dir / "grid-list.csv", list);
    const std::string whole = Uninterrupted(dir, ShardSweep);
    const std::vector<std::string> cases = {"--cases", (dir / "grid-list.csv").string(), "--radius-end", "6600000"};
    Result r = RunFlight(With(cases, {"--jobs", "3"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, whole);
    const Result merged = Merge(dir, Shards(dir, cases, 3));
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(ReadAll(dir / "merged.csv"), whole);

    // A design made elsewhere: its own columns in its own order, rows unsorted, numbers
    // as numpy writes them, the sweep's column names accepted.
    WriteAll(dir / "design.csv", "radius_end,v\n7.0e+06,7784.255659\n6.6e6,7800\n6700000,+7790.5\n");
    r = RunFlight({"--cases", (dir / "design.csv").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = ReadCsv(r.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], "radius_end");
    EXPECT_EQ(rows[0][1], "v");
    EXPECT_EQ(rows[0][2], "end");
    const std::vector<std::pair<double, std::string>> values{{7e6, "7784.255659"}, {6.6e6, "7800"}, {6.7e6, "7790.5"}};
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(rows[i + 1][0], sim::ShortestText(values[i].first));  // as a sweep writes its values
        EXPECT_EQ(rows[i + 1][1], values[i].second);
        const auto single =
            Fields(RunFlight({"--radius-end", sim::NumberToText(values[i].first, '.'), "--v", values[i].second}).out);
        EXPECT_EQ(rows[i + 1][7], single.at("evaluations"));
    }
}

TEST(FlightCases, ResumedAfterAKill) {
    Folder dir;
    std::string list = "tetta\n";
    for (int i = 23; i >= 0; --i) list += std::to_string(170 + i) + "\n";
    WriteAll(dir / "list.csv", list);
    const std::vector<std::string> cases = {"--cases", (dir / "list.csv").string(), "--radius-end", "8000000",
                                            "--jobs", "2"};
    const std::string whole = Uninterrupted(dir, cases);
    ASSERT_EQ(SignalledAfterRows(dir, cases, SIGKILL, 10).status, 128 + SIGKILL);
    EXPECT_EQ(RunFlight(With(cases, {"-o", (dir / "grid.csv").string(), "--resume"})).status, 0);
    EXPECT_EQ(ReadAll(dir / "grid.csv"), whole);
    // Another list is another grid.
    ASSERT_EQ(SignalledAfterRows(dir, cases, SIGKILL, 3).status, 128 + SIGKILL);
    WriteAll(dir / "list.csv", Replaced(list, "\n181\n", "\n181.5\n"));
    const Result r = RunFlight(With(cases, {"-o", (dir / "grid.csv").string(), "--resume"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is of another grid (cases=tetta values="), std::string::npos) << r.err;
}

TEST(FlightCases, BadFilesRefusedWithTheLineNumber) {
    const struct {
        const char* text;
        std::string message;  // after "--cases FILE "
    } bad[] = {
        {"tetta,speed\n1,2\n", "line 1: 'speed' is not a flight option"},
        {"tetta,accuracy\n170,8\n175,8.5\n", "line 3: --accuracy takes a whole number from 0 to 10"},
        {"tetta,accuracy\n170,8\n175,8\n180\n", "line 4: 1 values, not 2"},
        {"tetta\n170\n17O\n", "line 3: tetta is not a number: '17O'"},
        {"tetta\n170\n-5\n", "line 3: --tetta takes a non-negative number, not '-5'"},
        {"tetta\n170\n\n175\n", "line 3: an empty line"},
        {"tetta,tetta\n1,2\n", "line 1: 'tetta' is named twice"},
        {"model,tetta\nconstant,1\n", "line 1: the model is not a column: give --model, one list for each model"},
        {"tetta\n", "line 2: no flights after the header"},
        {"", "line 1: no header of flight options"},
    };
    Folder dir;
    const std::string file = (dir / "cases.csv").string();
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        WriteAll(file, c.text);
        const Result r = RunFlight({"--cases", file, "-o", (dir / "out.csv").string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "veldarin-flight: --cases " + file + " " + c.message + "\n");
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"cases.csv"});
    }
    WriteAll(file, "dmdt\n0.002\n");
    const Result r = RunFlight({"--cases", file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "veldarin-flight: --cases: dmdt is not an option of the constant model\n");
    EXPECT_EQ(RunFlight({"--cases", file, "--sweep", "tetta=1:2:2"}).status, 2);
    WriteAll(file, "radius_end,tetta\n7e6,170\n");
    const Result fixedToo = RunFlight({"--cases", file, "--tetta", "180"});
    EXPECT_EQ(fixedToo.status, 2);
    EXPECT_EQ(fixedToo.err, "veldarin-flight: --cases: tetta is a column of the list and also given as --tetta\n");
    // A column that changes none of its flights, or some of them.
    WriteAll(file, "sun_angle\n0\n90\n");
    EXPECT_EQ(RunFlight({"--cases", file}).err, "veldarin-flight: --sun-angle goes with --shadow\n");
    WriteAll(file, "shadow,sun_angle\n1,0\n0,90\n");
    EXPECT_EQ(RunFlight({"--cases", file}).err,
              "veldarin-flight: --sun-angle goes with --shadow at shadow=0, sun-angle=90\n");
}

// ---------------------------------------------------------------------------------------

TEST(FlightReference, ExampleFlightsCloseToEdelbaum) {
    for (const char* model : {"constant", "variable"}) {
        const auto f = Fields(RunFlight({"--model", model}).out);
        EXPECT_LT(std::abs(Number(f.at("reference_error"))), 2e-4) << model;
        EXPECT_GT(Number(f.at("reference_error")), 0) << model;  // the spiral is a little slower
    }
    const auto f = Fields(RunFlight(std::vector<std::string>{}).out);
    EXPECT_NEAR(Number(f.at("reference_seconds")), 4711696, 1);
}

TEST(FlightReference, NotApplicableOffTangentialThrust) {
    const auto f = Fields(RunFlight({"--tetta", "90", "--radius-end", "7000000", "--discret", "10"}).out);
    EXPECT_EQ(f.at("reference_seconds"), "n/a");
    EXPECT_EQ(f.at("reference_error"), "n/a");
}

// Where the spiral does not hold: thrust against gravity, too few revolutions, a start
// off the circle.
TEST(FlightReference, NotApplicableOutsideASlowSpiral) {
    const std::vector<std::vector<std::string>> cases = {
        {"--acceleration", "0.1"},
        {"--acceleration", "0.003"},
        {"--model", "variable", "--ve", "4000", "--dmdt", "0.0025"},
        {"--radius-end", "6578150"},
        {"--v", "100"},
        {"--v", "7600"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c;
        args.insert(args.end(), {"--max-evaluations", "20000"});
        const auto f = Fields(RunFlight(args).out);
        EXPECT_EQ(f.at("reference_seconds"), "n/a") << c[1];
    }
    EXPECT_NE(Fields(RunFlight({"--acceleration", "0.002", "--max-evaluations", "20000"}).out).at("reference_seconds"),
              "n/a");
    std::string help = RunFlight({"--help-all"}).out;
    for (std::size_t at; (at = help.find("\n  ")) != std::string::npos;) help.replace(at, 3, " ");
    EXPECT_NE(help.find("at most 1 % of the gravity at the target radius"), std::string::npos);
    EXPECT_NE(help.find("eccentricity times the circular speed is at most 0.1 % of dv"), std::string::npos);
}

}  // namespace

// A part's head names the transfer physics only when it is set, so that the heads of sweeps
// without it (and their journals) stay as they were.
TEST(FlightJournal, HeadNamesTheTransferPhysicsOnlyWhenSet) {
    Folder dir;
    auto optionsLine = [&](const std::vector<std::string>& more) {
        const fs::path part = dir / "part.csv";
        const Result r =
            RunFlight(With({"--sweep", "radius-end=7e6:7.1e6:2", "--shard", "0/1", "-o", part.string()}, more));
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string text = ReadAll(part);
        const std::size_t at = text.find("# options=");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    const std::string plain = optionsLine({});
    for (const char* name : {"steering", "j2", "shadow", "sun-angle", "target-a"})
        EXPECT_EQ(plain.find(name), std::string::npos) << plain;
    const std::string shadowed = optionsLine({"--shadow", "--sun-angle", "40", "--steering", "prograde"});
    EXPECT_NE(shadowed.find(" steering=prograde "), std::string::npos) << shadowed;
    EXPECT_NE(shadowed.find(" shadow=1 sun-angle=40 "), std::string::npos) << shadowed;
    EXPECT_EQ(shadowed.find("j2"), std::string::npos) << shadowed;
    EXPECT_EQ(plain, optionsLine({"--steering", "radial-angle"}));  // the default is not named
}
