// SPDX-License-Identifier: GPL-3.0-or-later
// Tunings of a short Q-law transfer (9000 km, e 0.2, in about two days; 10 to 40 thousand
// evaluations a flight): the front they give, the same at any number of threads, and a state
// read back from its text going on as the run that wrote it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flight_setup.h"
#include "tuning.h"

namespace {

void Set(study::FlightSetup& setup, const char* name, const char* text) {
    ASSERT_EQ(study::SetFlightOption(setup, *study::FindFlightOption(name), text, text), "") << name;
}

// The effectivity trades time for propellant; beyond about 0.7 the flights need more than
// 30 000 evaluations and are stopped, so that some do not reach their orbit.
tune::Tuning ShortTransfer(unsigned jobs) {
    tune::Tuning t;
    for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{{"model", "variable"},
                                                                                     {"dmdt", "0.01"},
                                                                                     {"steering", "qlaw"},
                                                                                     {"target-a", "9000000"},
                                                                                     {"target-e", "0.2"},
                                                                                     {"integrator", "dop853"}})
        Set(t.base, name, text);
    std::vector<const study::FlightOption*> chosen{study::FindFlightOption("target-a")};
    study::EndOnTheTargetOrbit(t.base, chosen);
    t.control.maxEvaluations = 30000;
    t.ranges = {{study::FindFlightOption("qlaw-effectivity"), 0, 0.9}, {study::FindFlightOption("dmdt"), 0.008, 0.012}};
    t.population = 12;
    t.seed = 7;
    t.jobs = jobs;
    return t;
}

tune::State Tuned(const tune::Tuning& t, unsigned generations) {
    tune::State state;
    EXPECT_TRUE(tune::Begin(t, state));
    while (state.generation < generations) EXPECT_TRUE(tune::Evolve(t, state));
    return state;
}

tune::Member Read(const tune::Tuning& t, const std::string& row) {
    tune::Member m;
    EXPECT_EQ(tune::ReadMember(t, row, m), "") << row;
    return m;
}

bool Dominates(const tune::Member& a, const tune::Member& b) {
    return a.f[0] <= b.f[0] && a.f[1] <= b.f[1] && (a.f[0] < b.f[0] || a.f[1] < b.f[1]);
}

TEST(Tuning, TheFrontIsTheReachedMembersNoneDominatesSortedByTime) {
    const tune::Tuning t = ShortTransfer(4);
    const tune::State state = Tuned(t, 5);
    EXPECT_EQ(state.rows.size(), 12u);
    EXPECT_EQ(state.flights, 12u * 6);
    // The evaluation limit leaves some flights short of the orbit, and they are counted.
    ASSERT_TRUE(state.unreached.contains("stopped"));
    std::uint64_t unreached = 0;
    for (const auto& [end, count] : state.unreached) unreached += count;
    EXPECT_EQ(unreached, state.unreached.at("stopped"));

    const std::vector<std::string> front = tune::Front(t, state);
    ASSERT_GE(front.size(), 3u);
    std::vector<tune::Member> members;
    for (const std::string& row : front) members.push_back(Read(t, row));
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_TRUE(members[i].reached) << front[i];
        EXPECT_NE(front[i].find(",orbit,"), std::string::npos) << front[i];
        if (i > 0) {
            EXPECT_LE(members[i - 1].f[0], members[i].f[0]);
        }
        for (const tune::Member& other : members) EXPECT_FALSE(Dominates(other, members[i])) << front[i];
    }
    // Every member left out is dominated by one of the front, or did not reach its orbit.
    for (const std::string& row : state.rows) {
        const tune::Member m = Read(t, row);
        if (std::find(front.begin(), front.end(), row) != front.end()) continue;
        bool dominated = !m.reached;
        for (const tune::Member& f : members) dominated = dominated || Dominates(f, m) || f.f == m.f;
        EXPECT_TRUE(dominated) << row;
    }
}

TEST(Tuning, TheSameSeedGivesTheSameGenerationsAtAnyJobsAnotherSeedOthers) {
    const tune::State one = Tuned(ShortTransfer(1), 3), four = Tuned(ShortTransfer(4), 3);
    EXPECT_EQ(tune::StateText(one, ""), tune::StateText(four, ""));
    tune::Tuning other = ShortTransfer(4);
    other.seed = 8;
    EXPECT_NE(tune::StateText(Tuned(other, 3), ""), tune::StateText(four, ""));
}

TEST(Tuning, AStateReadBackGoesOnAsTheRunThatWroteIt) {
    const tune::Tuning t = ShortTransfer(4);
    const std::string head = "# a tuning\n";
    const tune::State whole = Tuned(t, 4);
    tune::State read;
    ASSERT_EQ(tune::ReadState(t, tune::StateText(Tuned(t, 2), head), head, read), "");
    EXPECT_EQ(read.generation, 2u);
    while (read.generation < 4) ASSERT_TRUE(tune::Evolve(t, read));
    EXPECT_EQ(tune::StateText(read, head), tune::StateText(whole, head));
    EXPECT_EQ(tune::Front(t, read), tune::Front(t, whole));
}

TEST(Tuning, AStateOfAnotherTuningOrDamagedIsRefusedAndChangesNothing) {
    const tune::Tuning t = ShortTransfer(4);
    const std::string head = "# a tuning\n";
    const std::string text = tune::StateText(Tuned(t, 1), head);
    const std::size_t firstRow = text.find('\n', text.find("# unreached=")) + 1;
    std::string outOfRange = text;
    outOfRange.replace(firstRow, outOfRange.find(',', firstRow) - firstRow, "0.95");
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"another head", "# another tuning\n" + text.substr(head.size()), "another tuning"},
        {"cut in a row", text.substr(0, text.size() - 5), "cut short"},
        {"a row missing", text.substr(0, text.rfind('\n', text.size() - 2) + 1), "damaged"},
        {"a value out of its range", outOfRange, "out of its range"},
        {"no generation", head + text.substr(text.find("# flights=")), "damaged"},
    };
    for (const auto& c : cases) {
        tune::State state;
        state.generation = 99;
        const std::string error = tune::ReadState(t, c.text, head, state);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(state.generation, 99u) << c.what;
    }
}

TEST(Tuning, TheStopFlagKeepsTheStateAsItWas) {
    tune::Tuning t = ShortTransfer(4);
    const tune::State before = Tuned(t, 1);
    const std::atomic<int> stop{2};
    t.control.stop = &stop;
    tune::State state = before;
    EXPECT_FALSE(tune::Evolve(t, state));
    EXPECT_EQ(tune::StateText(state, ""), tune::StateText(before, ""));
    tune::State none;
    EXPECT_FALSE(tune::Begin(t, none));
    EXPECT_TRUE(none.rows.empty());
}

TEST(Tuning, RangesAndObjectivesThatCannotBeTunedAreRefused) {
    const struct {
        const char* option;
        double from, to;
        const char* reason;
    } cases[] = {
        {"accuracy", 4, 8, "not a number over a range"},
        {"model", 0, 1, "not a number over a range"},
        {"j2", 0, 1, "not a number over a range"},
        {"tetta", 5, 5, "FROM is below TO"},
        {"tetta", 10, 5, "FROM is below TO"},
        {"tetta", 0, INFINITY, "float64 range"},
        {"sun-angle", -1.7e308, 1.7e308, "float64 range"},
        {"qlaw-effectivity", 0, 2, "from 0 to 1"},
        {"v", -1, 1, "non-negative"},
    };
    for (const auto& c : cases) {
        const std::string error = tune::RangeError(*study::FindFlightOption(c.option), c.from, c.to);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.option << ": " << error;
    }
    EXPECT_EQ(tune::RangeError(*study::FindFlightOption("tetta"), 170, 190), "");
    study::FlightSetup constant;
    EXPECT_NE(tune::ObjectivesError(constant, {&tune::Objectives[0], tune::FindObjective("propellant")}), "");
    EXPECT_EQ(tune::ObjectivesError(constant, {&tune::Objectives[0], tune::FindObjective("dv")}), "");
    for (unsigned n : {0u, 4u, 10u, 30u}) EXPECT_FALSE(tune::PopulationFits(n)) << n;
    for (unsigned n : {8u, 12u, 32u}) EXPECT_TRUE(tune::PopulationFits(n)) << n;
}

}  // namespace
