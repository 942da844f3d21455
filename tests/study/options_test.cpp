// SPDX-License-Identifier: GPL-3.0-or-later
// The flight options' rows: each sets its own value, an option a flight would fly without is
// refused by its row's rule (given, swept or a column), a target orbit the flight cannot
// reach is refused, and the study integrator's tolerances reach it within their bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "flight.h"
#include "flight_setup.h"
#include "physics.h"
#include "sweep.h"

namespace {

const study::FlightOption& Option(const char* name) {
    const study::FlightOption* option = study::FindFlightOption(name);
    EXPECT_NE(option, nullptr) << name;
    return *option;
}

// A value the row takes that is not its default.
double OtherValue(const study::FlightOption& option) {
    const double standard = option.get(study::FlightSetup{});
    switch (option.kind) {
    case study::OptionKind::Choice: return standard == 0 ? 1 : 0;
    case study::OptionKind::Switch: return standard == 0 ? 1 : 0;
    case study::OptionKind::Slider: return standard == 3 ? 4 : 3;
    case study::OptionKind::Pair: return 7;  // the period of "2/7"
    case study::OptionKind::Number: break;
    }
    for (const double value : {0.5, 2.0, 1e-4, 7e6, 42.0}) {
        study::FlightSetup probe;
        if (value != standard && study::SetFlightOption(probe, option, value, "").empty()) return value;
    }
    ADD_FAILURE() << option.name << " takes none of the values tried";
    return standard;
}

// Every row sets its own value and no other's: --target-a-tol a's tolerance, not e's.
TEST(FlightOptions, EachRowSetsItsOwnValueOnly) {
    const study::FlightSetup standard;
    for (const study::FlightOption& option : study::FlightOptions) {
        study::FlightSetup setup;
        const double value = OtherValue(option);
        // A choice is set by its word; its index is what the word sets.
        if (option.kind == study::OptionKind::Choice)
            option.set(setup, value);
        else if (option.kind == study::OptionKind::Pair)
            ASSERT_EQ(study::SetFlightOption(setup, option, std::string_view("2/7"), "x"), "") << option.name;
        else
            ASSERT_EQ(study::SetFlightOption(setup, option, value, "x"), "") << option.name;
        EXPECT_EQ(option.get(setup), value) << option.name;
        for (const study::FlightOption& other : study::FlightOptions)
            if (&other != &option)
                EXPECT_EQ(other.get(setup), other.get(standard)) << option.name << " sets " << other.name;
    }
}

// The rows whose use depends on another option: without the partner each is refused with the
// reason, with it each is used. Every row with a rule is here.
TEST(FlightOptions, AnOptionWithoutWhatUsesItIsRefusedByItsRow) {
    struct Case {
        const char* option;
        void (*without)(study::FlightSetup&);  // from the default flight
        const char* message;
        void (*with)(study::FlightSetup&);  // from `without`: used again
    };
    const Case cases[] = {
        {"tetta", [](study::FlightSetup& s) { s.physics.steering = sim::Steering::Prograde; },
         "--tetta is not used with --steering prograde, which thrusts along the velocity",
         [](study::FlightSetup& s) { s.physics.steering = sim::Steering::Inertial; }},
        {"tetta", [](study::FlightSetup& s) { s.physics.steering = sim::Steering::Retrograde; },
         "--tetta is not used with --steering retrograde, which thrusts against the velocity",
         [](study::FlightSetup& s) { s.physics.steering = sim::Steering::RadialAngle; }},
        {"tetta", [](study::FlightSetup& s) { s.physics.steering = sim::Steering::QLaw; },
         "--tetta is not used with --steering qlaw, which chooses the direction",
         [](study::FlightSetup& s) { s.physics.steering = sim::Steering::RadialAngle; }},
        {"v", [](study::FlightSetup& s) { s.physics.circularStart = true; },
         "--v is not used with --circular-start, which starts on the circular speed",
         [](study::FlightSetup& s) { s.physics.circularStart = false; }},
        {"accuracy",
         [](study::FlightSetup& s) {
             s.integration.integrator = study::Integrator::Dop853;
             s.integration.rtol = 1e-9;
         },
         "--accuracy is not used with --integrator dop853 and --rtol, which sets its tolerance",
         [](study::FlightSetup& s) { s.integration.rtol = 0; }},
        {"qlaw-effectivity", [](study::FlightSetup&) {}, "--qlaw-effectivity goes with --steering qlaw",
         [](study::FlightSetup& s) { s.physics.steering = sim::Steering::QLaw; }},
        {"qlaw-weight-a", [](study::FlightSetup&) {}, "--qlaw-weight-a goes with --steering qlaw",
         [](study::FlightSetup& s) { s.physics.steering = sim::Steering::QLaw; }},
        {"qlaw-weight-e", [](study::FlightSetup&) {}, "--qlaw-weight-e goes with --steering qlaw",
         [](study::FlightSetup& s) { s.physics.steering = sim::Steering::QLaw; }},
        {"qlaw-weight-i", [](study::FlightSetup& s) { s.physics.steering = sim::Steering::QLaw; },
         "--qlaw-weight-i goes with --target-i", [](study::FlightSetup& s) { s.physics.targetI = 0; }},
        {"target-i", [](study::FlightSetup&) {}, "--target-i goes with --target-a",
         [](study::FlightSetup& s) { s.physics.targetA = 9e6; }},
        {"target-i-tol", [](study::FlightSetup& s) { s.physics.targetA = 9e6; }, "--target-i-tol goes with --target-i",
         [](study::FlightSetup& s) { s.physics.targetI = 0; }},
        // Edelbaum's target is a circle, and his law ends on its velocity change.
        {"target-e",
         [](study::FlightSetup& s) {
             s.physics.targetA = 9e6;
             s.physics.steering = sim::Steering::Edelbaum;
         },
         "--target-e does not go with --steering edelbaum",
         [](study::FlightSetup& s) { s.physics.steering = sim::Steering::QLaw; }},
        {"sun-angle", [](study::FlightSetup&) {}, "--sun-angle goes with --shadow",
         [](study::FlightSetup& s) { s.physics.shadow = true; }},
        {"sun-turning", [](study::FlightSetup&) {}, "--sun-turning goes with --shadow",
         [](study::FlightSetup& s) { s.physics.shadow = true; }},
        {"obliquity", [](study::FlightSetup&) {}, "--obliquity goes with --shadow",
         [](study::FlightSetup& s) { s.physics.shadow = true; }},
        {"target-e", [](study::FlightSetup&) {}, "--target-e goes with --target-a",
         [](study::FlightSetup& s) { s.physics.targetA = 9e6; }},
        {"shadow-model", [](study::FlightSetup&) {}, "--shadow-model goes with --shadow",
         [](study::FlightSetup& s) { s.physics.shadow = true; }},
        {"target-a-tol", [](study::FlightSetup&) {}, "--target-a-tol goes with --target-a",
         [](study::FlightSetup& s) { s.physics.targetA = 9e6; }},
        {"target-e-tol", [](study::FlightSetup&) {}, "--target-e-tol goes with --target-a",
         [](study::FlightSetup& s) { s.physics.targetA = 9e6; }},
        {"rtol", [](study::FlightSetup&) {}, "--rtol and --atol go with --integrator dop853",
         [](study::FlightSetup& s) { s.integration.integrator = study::Integrator::Dop853; }},
        {"atol", [](study::FlightSetup&) {}, "--rtol and --atol go with --integrator dop853",
         [](study::FlightSetup& s) { s.integration.integrator = study::Integrator::Dop853; }},
    };
    std::vector<std::string> covered;
    for (const Case& c : cases) {
        study::FlightSetup setup;
        c.without(setup);
        EXPECT_EQ(study::UnusedText(Option(c.option), setup), c.message) << c.option;
        c.with(setup);
        EXPECT_EQ(study::UnusedText(Option(c.option), setup), "") << c.option;
        covered.push_back(c.option);
    }
    for (const study::FlightOption& option : study::FlightOptions)
        if (option.unused)
            EXPECT_NE(std::find(covered.begin(), covered.end(), option.name), covered.end()) << option.name;
    // The example flight uses every window option its model has, as the window does.
    for (const char* name : {"tetta", "v", "accuracy"})
        EXPECT_EQ(study::UnusedText(Option(name), study::FlightSetup{}), "") << name;
    EXPECT_EQ(study::UnusedText(Option("dmdt"), study::FlightSetup{}), "--dmdt is not an option of the constant model");
}

study::Sweep Swept(const char* name, std::vector<double> values) { return {&Option(name), std::move(values)}; }

// Over a grid: a fixed option is refused when no flight uses it, a varying one when a flight
// does not (its rows would repeat), with that flight where others use it.
TEST(FlightOptions, AGridRefusesAnOptionThatChangesNoneOfItsFlights) {
    struct Case {
        const char* what;
        study::Grid grid;
        std::vector<const study::FlightOption*> given;
        std::string message;
        std::size_t at;  // SIZE_MAX for grid.size()
    };
    study::FlightSetup prograde, dop853, shadow, withRtol;
    withRtol.integration = {study::Integrator::Dop853, 1e-9, 0};
    prograde.physics.steering = sim::Steering::Prograde;
    dop853.integration.integrator = study::Integrator::Dop853;
    shadow.physics.shadow = true;
    const Case cases[] = {
        {"a fixed angle with the shadow swept", {{}, {Swept("shadow", {0, 1})}}, {&Option("sun-angle")}, "", 0},
        {"an angle swept with the shadow swept",
         {{}, {Swept("shadow", {0, 1}), Swept("sun-angle", {0, 90})}},
         {},
         "--sun-angle goes with --shadow",
         0},
        {"an angle swept without the shadow",
         {{}, {Swept("sun-angle", {0, 90})}},
         {},
         "--sun-angle goes with --shadow",
         SIZE_MAX},
        {"an angle swept with it", {shadow, {Swept("sun-angle", {0, 90})}}, {}, "", 0},
        {"tetta swept with prograde steering",
         {prograde, {Swept("tetta", {170, 180})}},
         {},
         "--tetta is not used with --steering prograde, which thrusts along the velocity",
         SIZE_MAX},
        {"the accuracy with rtol swept through 0", {dop853, {Swept("rtol", {1e-9, 0})}}, {&Option("accuracy")}, "", 0},
        // Whatever share of the grid flies, as a Dask chunk does: one without the shadow.
        {"a fixed angle with a column that can switch the shadow on",
         {{}, {}, {{&Option("shadow")}, {0, 0}}},
         {&Option("sun-angle")},
         "",
         0},
        {"the accuracy with a fixed rtol",
         {withRtol, {Swept("tetta", {170, 180})}},
         {&Option("accuracy")},
         "--accuracy is not used with --integrator dop853 and --rtol, which sets its tolerance",
         SIZE_MAX},
        {"a speed with the circular start swept", {{}, {Swept("circular-start", {0, 1})}}, {&Option("v")}, "", 0},
        {"another model's",
         {{}, {Swept("tetta", {170, 180})}},
         {&Option("dmdt")},
         "--dmdt is not an option of the constant model",
         SIZE_MAX},
        {"the cases' column",
         {{}, {}, {{&Option("sun-turning")}, {1, 0}}},
         {},
         "--sun-turning goes with --shadow",
         SIZE_MAX},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        EXPECT_EQ(c.grid.UnusedError(c.given, at), c.message) << c.what;
        if (!c.message.empty()) EXPECT_EQ(at, c.at == SIZE_MAX ? c.grid.size() : c.at) << c.what;
    }
}

// A target orbit inside the surface is refused: the Earth's, or the flight's own.
TEST(FlightOptions, ATargetOrbitInsideTheSurfaceIsRefused) {
    struct Case {
        double a, e, surface;
        std::string message;
    };
    const Case cases[] = {
        {7e6, 0.99, 0,
         "--target-a 7000000 with --target-e 0.99: the target's periapsis a(1-e), 70000.0000000001 m, lies below the "
         "Earth's radius 6378137 m"},
        {5, 0, 0,
         "--target-a 5 with --target-e 0: the target's periapsis a(1-e), 5 m, lies below the Earth's radius 6378137 m"},
        {7e6, 0, 7.1e6,
         "--target-a 7000000 with --target-e 0: the target's periapsis a(1-e), 7000000 m, lies below --surface-radius "
         "7100000 m"},
        {6.2e6, 0, 6e6, ""},  // a surface below the Earth's radius is the flight's own
        {7e6, 0.05, 0, ""},
        {3e7, 0.5, 0, ""},
    };
    for (const Case& c : cases) {
        study::FlightSetup setup;
        setup.physics.targetA = c.a;
        setup.physics.targetE = c.e;
        EXPECT_EQ(study::TargetError(setup, c.surface), c.message) << c.a << " " << c.e;
    }
    EXPECT_EQ(study::TargetError(study::FlightSetup{}, 0), "");
}

// With a target orbit the radius end applies only when chosen: the Q-law to an orbit whose
// apoapsis lies beyond the window's radius end reaches it, where it used to end at that radius.
TEST(FlightOptions, ATargetOrbitsFlightHasTheRadiusEndOnlyWhenChosen) {
    const std::vector<const study::FlightOption*> target = {&Option("target-a"), &Option("target-e")};
    std::vector<const study::FlightOption*> both = target;
    both.push_back(&Option("radius-end"));
    study::FlightSetup setup;
    setup.physics.steering = sim::Steering::QLaw;
    setup.physics.targetA = 3e7;
    setup.physics.targetE = 0.5;
    study::FlightSetup given = setup;
    study::EndOnTheTargetOrbit(given, both);
    EXPECT_EQ(given.inputs.RadiusEnd, sim::example::RadiusEnd);
    EXPECT_EQ(study::Fly(given, {}, {}).end, sim::RunEnd::TargetRadius);
    study::FlightSetup none = setup;
    study::EndOnTheTargetOrbit(none, target);
    EXPECT_EQ(none.inputs.RadiusEnd, INFINITY);
    const study::FlightResult r = study::Fly(none, {}, {});
    EXPECT_EQ(r.end, sim::RunEnd::TargetOrbit);
    EXPECT_GT(r.events.minRadius, 6578139);
    // Without a target orbit the radius end is the window's, chosen or not.
    study::FlightSetup window;
    study::EndOnTheTargetOrbit(window, {});
    EXPECT_EQ(window.inputs.RadiusEnd, sim::example::RadiusEnd);
}

// --atol reaches DOP853: at its bound the steps grow, and the crossing stays within its
// share of the truth; beyond the bound it is refused.
TEST(FlightOptions, TheAbsoluteToleranceReachesTheIntegratorWithinItsBound) {
    study::FlightSetup setup;
    setup.inputs.RadiusEnd = 7e6;
    setup.integration = {study::Integrator::Dop853, 1e-12, 0};
    const study::FlightResult tight = study::Fly(setup, {}, {});
    setup.integration.atol = 1e-3;
    const study::FlightResult loose = study::Fly(setup, {}, {});
    ASSERT_TRUE(tight.events.target && loose.events.target);
    EXPECT_LT(loose.counts.evaluations, tight.counts.evaluations * 3 / 5);
    EXPECT_NEAR(loose.events.target->time, tight.events.target->time, 0.01);
    // The control's own tolerances, as a grid's flights take them.
    study::FlyControl control;
    control.integration = setup.integration;
    sim::FlightParams fp;
    ASSERT_TRUE(study::MakeParams(setup, fp));
    EXPECT_EQ(study::Fly(fp, setup.discret, control, {}).counts.evaluations, loose.counts.evaluations);

    for (const double atol : {1e308, 2e-3, -1.0, 1e6}) {
        study::FlightSetup probe;
        EXPECT_EQ(study::SetFlightOption(probe, Option("atol"), atol, "x"),
                  "--atol takes a number from 0 to 1e-3, not x")
            << atol;
        EXPECT_EQ(probe.integration.atol, 0);
    }
    for (const double atol : {0.0, 1e-300, 1e-3}) {
        study::FlightSetup probe;
        EXPECT_EQ(study::SetFlightOption(probe, Option("atol"), atol, "x"), "") << atol;
    }
}

// A text that is no number is refused in the words of the option's own range.
TEST(FlightOptions, ANumbersMessageSaysItsRange) {
    study::FlightSetup setup;
    EXPECT_EQ(study::SetFlightOption(setup, Option("sun-angle"), "abc", "'abc'"),
              "--sun-angle takes a number, not 'abc'");
    EXPECT_EQ(study::SetFlightOption(setup, Option("sun-angle"), "-1", "'-1'"), "");
    EXPECT_EQ(setup.physics.sunAngle, -1);
    EXPECT_EQ(study::SetFlightOption(setup, Option("v"), "abc", "'abc'"), "--v takes a non-negative number, not 'abc'");
}

// Edelbaum's spiral is a point-mass field's: withheld with J2 as with the shadow or a target.
TEST(FlightOptions, TheReferenceIsWithheldForJ2) {
    struct Case {
        const char* what;
        void (*change)(study::FlightSetup&);
        bool given;
    };
    const Case cases[] = {
        {"the window's law", [](study::FlightSetup&) {}, true},
        {"prograde", [](study::FlightSetup& s) { s.physics.steering = sim::Steering::Prograde; }, true},
        {"j2", [](study::FlightSetup& s) { s.physics.j2 = true; }, false},
        {"j2 prograde",
         [](study::FlightSetup& s) {
             s.physics.j2 = true;
             s.physics.steering = sim::Steering::Prograde;
         },
         false},
        {"shadow", [](study::FlightSetup& s) { s.physics.shadow = true; }, false},
        {"inertial", [](study::FlightSetup& s) { s.physics.steering = sim::Steering::Inertial; }, false},
    };
    for (const Case& c : cases) {
        study::FlightSetup setup;
        setup.inputs.RadiusEnd = 7e6;
        c.change(setup);
        const study::FlightResult r = study::Fly(setup, {}, {});
        EXPECT_EQ(r.end, sim::RunEnd::TargetRadius) << c.what;
        EXPECT_EQ(r.reference.has_value(), c.given) << c.what;
    }
}

}  // namespace
