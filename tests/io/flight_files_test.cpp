// SPDX-License-Identifier: GPL-3.0-or-later
// The plain C++ pieces of the flight's files: CSV number texts, the safe file, the
// analytic reference.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "example_params.h"
#include "flight_csv.h"
#include "older_target.h"
#include "orbit.h"
#include "reference.h"
#include "safe_file.h"

#include "scratch_files.h"

namespace fs = std::filesystem;

namespace {

TEST(ShortestText, ReadsBackTheSameFloat64) {
    const double values[] = {0.1, 1.0 / 3, 6578140.101203035, 7784.319536677118, 1e-300, 5e-324, -2.5,
                             std::numeric_limits<double>::max(), 1e21, 123456789012345678.0, 0.0};
    for (double value : values) {
        const std::string text = sim::ShortestText(value);
        double back = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
        EXPECT_EQ(back, value) << text;
        EXPECT_EQ(text.find(','), std::string::npos) << text;
    }
    EXPECT_EQ(sim::ShortestText(64), "64");
    EXPECT_EQ(sim::ShortestText(0.1), "0.1");
}

std::vector<double> RowValues(const std::string& row) {
    std::vector<double> values;
    std::istringstream in(row.substr(0, row.size() - 2));
    for (std::string field; std::getline(in, field, ',');) values.push_back(std::stod(field));
    return values;
}

TEST(FlightCsvRow, ColumnsInHeaderOrderEndingInCrlf) {
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolFalse;
    fp.Mass0 = 10000;
    fp.ExhaustVel = 3000;
    sim::StateVector state{};
    state[sim::Mass] = 9999.5;
    state[sim::VelX] = -1.25;
    state[sim::VelY] = 7000;
    state[sim::PosX] = 3000000.25;
    state[sim::PosY] = 4000000.5;
    std::string row;
    sim::AppendFlightCsvRow(row, fp, 64, state, {});
    ASSERT_EQ(row.substr(0, 47), "64,3000000.25,4000000.5,-1.25,7000,9999.5,50000");
    const std::vector<double> v = RowValues(row);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[6], std::hypot(3000000.25, 4000000.5));
    ASSERT_EQ(row.substr(row.size() - 6), ",0.5\r\n");
    EXPECT_EQ(v[7], std::sqrt(1.25 * 1.25 + 7000.0 * 7000));  // the speed
    const sim::OrbitElements orbit = sim::Osculating(state);
    EXPECT_EQ(v[8], orbit.semiMajorAxis);
    EXPECT_EQ(v[9], orbit.eccentricity);
    EXPECT_DOUBLE_EQ(v[10], 3000 * std::log(10000 / 9999.5));
    EXPECT_EQ(sim::FlightCsvHeader(fp),
              "time_s,x_m,y_m,vx_m_s,vy_m_s,mass_kg,radius_m,speed_m_s,a_m,e,dv_m_s,propellant_kg\r\n");
}

TEST(FlightCsvRow, StartRowIsTheStartStateAtTimeZero) {
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolTrue;
    fp.Mass0 = 10000;
    fp.Acceleration = 0.001;
    fp.RadiusBgn = 6578140;
    fp.VelY0 = 7784.255659;
    std::string text;
    sim::AppendFlightCsvStart(text, fp);
    const std::string header = sim::FlightCsvHeader(fp);
    ASSERT_EQ(text.substr(0, header.size()), header);
    const std::string row = text.substr(header.size());
    EXPECT_EQ(row.substr(0, 38), "0,6578140,0,0,7784.255659,10000,657814");
    const std::vector<double> v = RowValues(row);
    EXPECT_EQ(v[6], 6578140);
    EXPECT_NEAR(v[8], 6578140, 1);  // nearly circular
    EXPECT_LT(v[9], 1e-7);
    EXPECT_EQ(v[10], 0);
    EXPECT_EQ(v[11], 0);
}

// thrust_deg reads 0 <= angle < 360: a direction a hair below +x is 0, not 360.
TEST(FlightCsvRow, AThrustJustBelowPlusXIsZeroDegrees) {
    sim::FlightParams fp = ExampleParams(true);
    fp.physics.j2 = true;
    sim::PointSample sample;
    sample.ux = 1;
    for (const double uy : {-1e-17, -1e-300, 0.0}) {
        sample.uy = uy;
        const sim::FlightCsvPoint p = sim::MakeFlightCsvPoint(fp, 0, sim::StartState(fp), sample);
        EXPECT_EQ(p.thrustDegrees, 0) << uy;
    }
}

class SafeFileTest : public ::testing::Test, public OlderTarget {};

TEST_F(SafeFileTest, CommitReplacesTheTargetWhole) {
    chmod(target.c_str(), 0604);
    sim::SafeFile file;
    ASSERT_TRUE(file.Open(target.string())) << file.Error();
    const std::string big(200000, 'x');  // beyond one buffer
    ASSERT_TRUE(file.Write(big));
    EXPECT_EQ(ReadAll(target), "older");  // nothing shows before the commit
    EXPECT_EQ(Entries(), 1u);              // not even a temporary, which a kill would leave
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(ReadAll(target), big);
    EXPECT_EQ(Entries(), 1u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

TEST_F(SafeFileTest, DiscardAndDestructionLeaveTheTarget) {
    {
        sim::SafeFile file;
        ASSERT_TRUE(file.Open(target.string()));
        file.Write("new");
        file.Discard();
    }
    {
        sim::SafeFile file;
        ASSERT_TRUE(file.Open(target.string()));
        file.Write("new");
    }
    EXPECT_EQ(ReadAll(target), "older");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(SafeFileTest, NewFileAndFailures) {
    sim::SafeFile file;
    ASSERT_TRUE(file.Open((dir / "new.txt").string()));
    ASSERT_TRUE(file.Write("fresh"));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(dir / "new.txt"), "fresh");
    EXPECT_EQ(file.ErrorCode(), 0);

    sim::SafeFile missing;
    EXPECT_FALSE(missing.Open((dir / "no" / "such.txt").string()));
    EXPECT_NE(missing.Error().find("no/such.txt"), std::string::npos) << missing.Error();
    EXPECT_EQ(missing.ErrorCode(), ENOENT);
    EXPECT_FALSE(missing.Write("x"));
    EXPECT_FALSE(missing.Commit());
}

TEST_F(SafeFileTest, DevicesAndPipesAreWrittenInPlace) {
    sim::SafeFile null;
    ASSERT_TRUE(null.Open("/dev/null"));
    ASSERT_TRUE(null.Write("x"));
    EXPECT_TRUE(null.Commit()) << null.Error();

    sim::SafeFile full;
    ASSERT_TRUE(full.Open("/dev/full"));
    full.Write("x");
    EXPECT_FALSE(full.Commit());
    EXPECT_NE(full.Error().find("No space left"), std::string::npos) << full.Error();
    EXPECT_EQ(full.ErrorCode(), ENOSPC);

    // A pipe by its /proc name and through a link to that: the reader gets the bytes.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string proc = "/proc/self/fd/" + std::to_string(ends[1]);
    fs::create_symlink(proc, dir / "to-pipe");
    for (const std::string& name : {proc, (dir / "to-pipe").string()}) {
        sim::SafeFile piped;
        ASSERT_TRUE(piped.Open(name)) << piped.Error();
        ASSERT_TRUE(piped.Write("through"));
        ASSERT_TRUE(piped.Commit()) << piped.Error();
        char got[16] = {};
        ASSERT_EQ(read(ends[0], got, sizeof got), 7) << name;
        EXPECT_EQ(std::string(got), "through") << name;
    }
    close(ends[0]);
    close(ends[1]);
    EXPECT_TRUE(fs::is_symlink(dir / "to-pipe"));

    // A regular file open as a descriptor of the process, as `2>> log` leaves it, is
    // written at that descriptor's offset, not replaced.
    const int log = open(target.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(log, 0);
    struct stat before {}, after {};
    stat(target.c_str(), &before);
    sim::SafeFile described;
    ASSERT_TRUE(described.Open("/dev/fd/" + std::to_string(log))) << described.Error();
    ASSERT_TRUE(described.Write(" and more"));
    ASSERT_TRUE(described.Commit()) << described.Error();
    close(log);
    stat(target.c_str(), &after);
    EXPECT_EQ(ReadAll(target), "older and more");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Entries(), 2u);
}

// The file a name ends at is the one replaced, the link left a link; names as long as a
// folder allows, and in any bytes.
TEST_F(SafeFileTest, LinksAreFollowedAndAnyLegalNameIsWritten) {
    fs::create_directory(dir / "real");
    WriteAll(dir / "real" / "data.txt", "older");
    fs::create_symlink("real/data.txt", dir / "link");
    fs::create_symlink("link", dir / "link-to-link");
    fs::create_symlink("real/fresh.txt", dir / "dangling");
    const std::string longName(255, 'n');
    struct Case {
        std::string name;     // written to
        std::string written;  // where the bytes must land
    };
    const Case cases[] = {
        {"link", "real/data.txt"},
        {"link-to-link", "real/data.txt"},
        {"dangling", "real/fresh.txt"},
        {longName, longName},
        {"caf\xe9.txt", "caf\xe9.txt"},
        {"real/" + longName.substr(1) + "\xff", "real/" + longName.substr(1) + "\xff"},
    };
    for (const Case& c : cases) {
        sim::SafeFile file;
        ASSERT_TRUE(file.Open((dir / c.name).string())) << c.name << ": " << file.Error();
        ASSERT_TRUE(file.Write("new " + c.name));
        ASSERT_TRUE(file.Commit()) << c.name << ": " << file.Error();
        EXPECT_EQ(ReadAll(dir / c.written), "new " + c.name) << c.name;
    }
    for (const char* link : {"link", "link-to-link", "dangling"}) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(Entries(), 7u);  // out.txt, real, three links, two long names
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir / "real"), {})), 3u);
}

// Runs `probe` as the user nobody when the tests run as root, as themselves otherwise;
// its result is the errno it returns (0 for success).
int AsAnotherUser(const std::function<int()>& probe) {
    if (geteuid() != 0) return probe();
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
        _exit(probe());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int OpenError(const fs::path& path) {
    sim::SafeFile file;
    return file.Open(path.string()) ? 0 : file.ErrorCode();
}

// What `>` refuses is refused before any work, and what the rename at the end would
// refuse too.
TEST_F(SafeFileTest, RefusesAtOpenWhatCouldNotBeReplaced) {
    fs::permissions(dir, fs::perms::all);
    chmod(target.c_str(), 0444);
    if (geteuid() == 0) chown(target.c_str(), 65534, 65534);
    EXPECT_EQ(AsAnotherUser([&] { return OpenError(target); }), EACCES);
    EXPECT_EQ(ReadAll(target), "older");

    if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
    // A sticky folder as /tmp: only the file's owner may rename over it.
    chmod(dir.c_str(), 01777);
    chmod(target.c_str(), 0666);
    chown(target.c_str(), 0, 0);
    EXPECT_EQ(AsAnotherUser([&] { return OpenError(target); }), EPERM);
    EXPECT_EQ(AsAnotherUser([&] { return OpenError(dir / "free.txt"); }), 0);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(SafeFileTest, AReplacedFileKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    sim::SafeFile file;
    ASSERT_TRUE(file.Open(target.string()));
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit()) << file.Error();
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(ReadAll(target), "new");
}

TEST_F(SafeFileTest, SameFileByIdentityNotByText) {
    WriteAll(dir / "a.csv", "a");
    fs::create_hard_link(dir / "a.csv", dir / "hard.csv");
    fs::create_symlink("a.csv", dir / "soft.csv");
    fs::create_directory(dir / "sub");
    fs::create_symlink("missing.png", dir / "to-missing.png");
    const std::string d = dir.string();
    EXPECT_TRUE(sim::SameFile(d + "/a.csv", d + "/./a.csv"));
    EXPECT_TRUE(sim::SameFile(d + "/a.csv", d + "/hard.csv"));
    EXPECT_TRUE(sim::SameFile(d + "/a.csv", d + "/soft.csv"));
    EXPECT_TRUE(sim::SameFile(d + "/missing.png", d + "/sub/../missing.png"));
    EXPECT_TRUE(sim::SameFile(d + "/missing.png", d + "/to-missing.png"));
    EXPECT_FALSE(sim::SameFile(d + "/a.csv", d + "/missing.png"));
    EXPECT_FALSE(sim::SameFile(d + "/missing.png", d + "/sub/missing.png"));
    EXPECT_FALSE(sim::SameFile(d + "/a.csv", d + "/out.txt"));
}

TEST(EdelbaumReference, ExampleFlights) {
    const sim::FlightParams constant = ExampleParams(true);
    const sim::FlightParams variable = ExampleParams(false);
    // dv = sqrt(mu/6578140) - sqrt(mu/42221790) = 4711.696 m/s
    EXPECT_NEAR(*sim::EdelbaumSeconds(constant), 4711695.98, 0.01);
    EXPECT_NEAR(*sim::EdelbaumSeconds(variable), 10000 * (1 - std::exp(-4711.69598433574 / 10000)) / 0.001, 1e-3);
}

// Degrees into radians as Read turns them.
double Radians(double tetta) { return (tetta / 180) * sim::Pi; }

// From a circle, not a start speed alone: the start orbit's eccentricity times the circular
// speed at most a thousandth of dv (6.05e-4 for the example, about 3.03e-4 off the circular
// speed either way).
TEST(EdelbaumReference, OnlyForTangentialThrustFromACircle) {
    struct Case {
        const char* what;
        void (*change)(sim::FlightParams&);
        bool applies;
    };
    const Case cases[] = {
        {"the example", [](sim::FlightParams&) {}, true},
        {"Tetta 90", [](sim::FlightParams& fp) { fp.Tetta = Radians(90); }, false},
        {"Tetta 360", [](sim::FlightParams& fp) { fp.Tetta = Radians(360); }, false},
        {"Tetta 180.001", [](sim::FlightParams& fp) { fp.Tetta = Radians(180.001); }, false},
        {"Tetta 540, the same direction", [](sim::FlightParams& fp) { fp.Tetta = Radians(540); }, true},
        {"Tetta 5220, whose radians divide by Pi to a rounding off 29",
         [](sim::FlightParams& fp) { fp.Tetta = Radians(5220); }, true},
        {"Tetta -180", [](sim::FlightParams& fp) { fp.Tetta = Radians(-180); }, true},
        {"Tetta 180 + 360e6", [](sim::FlightParams& fp) { fp.Tetta = Radians(180 + 360e6); }, true},
        {"2.9e-4 too fast", [](sim::FlightParams& fp) { fp.VelY0 *= 1 + 2.9e-4; }, true},
        {"2.9e-4 too slow", [](sim::FlightParams& fp) { fp.VelY0 *= 1 - 2.9e-4; }, true},
        {"3.1e-4 too fast", [](sim::FlightParams& fp) { fp.VelY0 *= 1 + 3.1e-4; }, false},
        {"3.1e-4 too slow", [](sim::FlightParams& fp) { fp.VelY0 *= 1 - 3.1e-4; }, false},
        {"0.9 % too fast", [](sim::FlightParams& fp) { fp.VelY0 *= 1.009; }, false},
        {"2 % too slow", [](sim::FlightParams& fp) { fp.VelY0 *= 0.98; }, false},
        // The speed 5e-5 off the circular one, the orbit an ellipse of e = 0.01.
        {"a radial start velocity", [](sim::FlightParams& fp) { fp.VelX0 = 0.01 * fp.VelY0; }, false},
        {"far below circular", [](sim::FlightParams& fp) { fp.VelY0 = 100; }, false},
        {"no start speed", [](sim::FlightParams& fp) { fp.VelY0 = 0; }, false},
        {"moving the other way", [](sim::FlightParams& fp) { fp.VelY0 = -fp.VelY0; }, false},
        {"inwards", [](sim::FlightParams& fp) { fp.RadiusEnd = fp.RadiusBgn / 2; }, false},
        {"start radius 0", [](sim::FlightParams& fp) { fp.RadiusBgn = 0; }, false},
        {"no thrust", [](sim::FlightParams& fp) { fp.Acceleration = 0; }, false},
    };
    for (const Case& c : cases) {
        sim::FlightParams fp = ExampleParams(true);
        c.change(fp);
        EXPECT_EQ(sim::EdelbaumSeconds(fp).has_value(), c.applies) << c.what;
    }
    sim::FlightParams noFlow = ExampleParams(false);
    noFlow.MassFlow = 0;
    EXPECT_FALSE(sim::EdelbaumSeconds(noFlow).has_value());
}

// Thrust small against gravity over the whole flight, and many revolutions.
TEST(EdelbaumReference, OnlyForASlowSpiral) {
    struct Case {
        const char* what;
        bool constant;
        void (*change)(sim::FlightParams&);
        bool applies;
    };
    const double gravityAtTarget = sim::EarthMu / (42221790.0 * 42221790.0);  // 0.2236 m/s^2
    const Case cases[] = {
        {"the example, constant", true, [](sim::FlightParams&) {}, true},
        {"the example, mass flow", false, [](sim::FlightParams&) {}, true},
        {"0.1 m/s^2", true, [](sim::FlightParams& fp) { fp.Acceleration = 0.1; }, false},
        {"just below 1 % of gravity", true,
         [](sim::FlightParams& fp) { fp.Acceleration = 0.0099 * sim::EarthMu / (42221790.0 * 42221790.0); }, true},
        {"just above 1 % of gravity", true,
         [](sim::FlightParams& fp) { fp.Acceleration = 0.0101 * sim::EarthMu / (42221790.0 * 42221790.0); }, false},
        // 0.001 m/s^2 at the start, 3.3 times that at the end mass.
        {"a mass flow burning most of the mass", false,
         [](sim::FlightParams& fp) {
             fp.ExhaustVel = 4000;
             fp.MassFlow = 0.0025;
             fp.Thrust = 10;
         },
         false},
        {"a 10 m hop", true, [](sim::FlightParams& fp) { fp.RadiusEnd = fp.RadiusBgn + 10; }, false},
        {"a hop of 10 revolutions", true, [](sim::FlightParams& fp) { fp.RadiusEnd = fp.RadiusBgn + 100000; }, false},
        {"a hop of 30 revolutions", true, [](sim::FlightParams& fp) { fp.RadiusEnd = fp.RadiusBgn + 300000; }, true},
        // The spiral's own end mass against the fuel bound, its time against the year.
        {"a spiral burning 90.5 % of the mass", false,
         [](sim::FlightParams& fp) {
             fp.ExhaustVel = 2000;
             fp.MassFlow = 0.001;
             fp.Thrust = 2;
         },
         false},
        {"a spiral burning 89.4 % of the mass", false,
         [](sim::FlightParams& fp) {
             fp.ExhaustVel = 2100;
             fp.MassFlow = 0.001;
             fp.Thrust = 2.1;
         },
         true},
        {"a spiral of 390 days", true, [](sim::FlightParams& fp) { fp.Acceleration = 1.4e-4; }, false},
        {"a spiral of 341 days", true, [](sim::FlightParams& fp) { fp.Acceleration = 1.6e-4; }, true},
    };
    for (const Case& c : cases) {
        sim::FlightParams fp = ExampleParams(c.constant);
        c.change(fp);
        EXPECT_EQ(sim::EdelbaumSeconds(fp).has_value(), c.applies) << c.what;
    }
    EXPECT_NEAR(gravityAtTarget, 0.2236, 1e-4);
}

}  // namespace
