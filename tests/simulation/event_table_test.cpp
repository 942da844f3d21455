// SPDX-License-Identifier: GPL-3.0-or-later
// The event table's Restart rows, through a dynamics of the test's own: the thrust of the
// example flight switches off at a moment between output points, and the run must land on
// that moment, go on with the new equations from there and keep its output cadence.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "example_params.h"
#include "flight_run_impl.h"
#include "orbit.h"
#include "recording_window.h"

namespace {

// The example flight's equations until `off`, a coast after it.
struct SwitchedOff {
    sim::FixedAngleDynamics thrusting, coasting;
    double off = 0;  // s
    bool on = true;
    double Radius = 0;
    std::vector<double>* switches = nullptr;

    SwitchedOff(const sim::FlightParams& fp, double offTime)
        : thrusting(fp), coasting(Coast(fp)), off(offTime) {}
    static sim::FlightParams Coast(sim::FlightParams fp) {
        fp.Thrust = 0;
        fp.MassFlow = 0;
        return fp;
    }

    void Eval(double time, const sim::StateVector& state, sim::StateVector& deriv) {
        sim::FixedAngleDynamics& d = on ? thrusting : coasting;
        d.Eval(time, state, deriv);
        Radius = d.Radius;
    }
    void AddEvents(sim::EventTable& table) const {
        table.Add({sim::EventKind::Other, sim::EventAction::Restart, 0, true, 1, false, 1, sim::RunEnd::Fault, false});
    }
    double G(const sim::EventRow&, double time, const sim::StateVector&) const { return time - off; }
    void OnEvent(const sim::EventRow&, double time, const sim::StateVector&) {
        on = false;
        if (switches) switches->push_back(time);
    }
};

struct Switched {
    RecordingObserver window;
    std::vector<double> switches;
    sim::RunEnd end{};
    sim::RunEvents events;
    sim::RunCounts counts;

    Switched(double off, int discret, int accuracy = 8) {
        sim::FlightParams fp = ExampleParams(true, accuracy);
        fp.RadiusEnd = 1e9;  // a coast never gets there
        SwitchedOff dynamics(fp, off);
        dynamics.switches = &switches;
        window.keepTexts = false;
        sim::FlightRunOf<SwitchedOff> run(fp, dynamics, discret, window);
        window.onEvents = [&] { return window.points.size() >= 40; };
        end = run.MainCalculation();
        events = run.Events();
        counts = run.Counts();
    }
    double Energy(std::size_t point) const {
        const sim::StateVector& s = window.points[point].state;
        return (s[sim::VelX] * s[sim::VelX] + s[sim::VelY] * s[sim::VelY]) / 2 -
               sim::EarthMu / std::hypot(s[sim::PosX], s[sim::PosY]);
    }
};

TEST(EventTable, ARestartRowLandsOnItsMomentAndTheFlightGoesOnWithTheNewEquations) {
    // Inside a step, on an output time, and inside the overshoot of a step past an output time.
    for (const double off : {1000.3, 1024.0, 1090.0}) {
        Switched flight(off, 6);
        ASSERT_EQ(flight.switches.size(), 1u) << off;
        EXPECT_NEAR(flight.switches[0], off, 1e-6 * off) << off;
        EXPECT_EQ(flight.events.restarts, 1u);
        ASSERT_GE(flight.window.points.size(), 40u);
        // The output cadence is kept: every point on its multiple of 64 s.
        for (std::size_t k = 0; k < flight.window.points.size(); ++k)
            ASSERT_EQ(flight.window.points[k].flightTime, 64.0 * static_cast<double>(k + 1)) << off;
        // Thrusting before the switch, a Kepler coast after it: the energy rises, then stays.
        const std::size_t first = static_cast<std::size_t>(off / 64) + 1;
        EXPECT_LT(flight.Energy(0), flight.Energy(first - 1));
        for (std::size_t k = first; k < flight.window.points.size(); ++k)
            EXPECT_NEAR(flight.Energy(k), flight.Energy(first), 1e-7 * std::fabs(flight.Energy(first))) << off;
    }
}

TEST(EventTable, TheSwitchedFlightsErrorFallsWithTheToleranceAsASmoothOnes) {
    // The state at 40 output points, against the same flight at accuracy 11.
    const Switched fine(1000.3, 6, 11);
    double previous = 0;
    for (const int accuracy : {6, 7, 8, 9}) {
        const Switched flight(1000.3, 6, accuracy);
        const sim::StateVector& a = flight.window.points.back().state;
        const sim::StateVector& b = fine.window.points.back().state;
        const double error = std::hypot(a[sim::PosX] - b[sim::PosX], a[sim::PosY] - b[sim::PosY]);
        if (previous > 0) {
            EXPECT_LT(error, previous / 3) << "accuracy " << accuracy;
        }
        previous = error;
    }
}

}  // namespace
