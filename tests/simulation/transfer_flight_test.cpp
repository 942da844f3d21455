// SPDX-License-Identifier: GPL-3.0-or-later
// Whole flights of the transfer physics against answers known from outside the program:
// the apsidal precession of J2, the shadow's arc of a circle, an escape flown by a plain
// Runge-Kutta, the error's fall with the accuracy slider, a sweep against its flights.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#include "example_params.h"
#include "flight.h"
#include "flight_run.h"
#include "kept_flight.h"
#include "orbit.h"
#include "recording_window.h"
#include "sweep.h"
#include "transfer_dynamics.h"

namespace {

constexpr double Mu = sim::EarthMu;
constexpr double Pi = std::numbers::pi;

using kept::Flown;
using kept::FlyAll;
using kept::FlyKeeping;
using kept::Point;

// An unpowered craft at rp moving along +y with the speed of the point mass's orbit of
// eccentricity e, its periapsis there.
study::FlightSetup Coast(double rp, double e, int accuracy) {
    study::FlightSetup s;
    s.inputs.Acceleration = 0;
    s.inputs.RadiusBgn = rp;
    s.inputs.V = std::sqrt(Mu * (1 + e) / rp);
    s.inputs.RadiusEnd = 1e12;
    s.inputs.Accuracy = accuracy;
    s.discret = 3;
    s.physics.steering = sim::Steering::Prograde;
    return s;
}

double Energy(const sim::StateVector& s) {
    return (s[sim::VelX] * s[sim::VelX] + s[sim::VelY] * s[sim::VelY]) / 2 -
           Mu / std::hypot(s[sim::PosX], s[sim::PosY]);
}

// An equatorial orbit's periapsis turns at (3/2) n J2 (R/p)^2 under J2: the polar angles of
// twenty successive periapses (each the vertex of a parabola through the smallest radii)
// fall on a line of that slope.
TEST(TransferFlight, J2CoastTurnsItsPeriapsisAtTheKnownRate) {
    const double rp = 7e6, e = 0.1, a = rp / (1 - e), p = a * (1 - e * e);
    const double n = std::sqrt(Mu / (a * a * a)), period = 2 * Pi / n;
    study::FlightSetup setup = Coast(rp, e, 10);
    setup.physics.j2 = true;
    const Flown f = FlyKeeping(setup, [&](double t, const sim::StateVector&) { return t > 20.5 * period; });

    std::vector<double> times, angles;
    double unwrap = 0, previous = 0;
    for (std::size_t i = 1; i + 1 < f.points.size(); ++i) {
        auto r = [&](std::size_t k) { return std::hypot(f.points[k].state[sim::PosX], f.points[k].state[sim::PosY]); };
        if (!(r(i) < r(i - 1) && r(i) <= r(i + 1))) continue;
        // Vertex of the parabola through three radii, then the angle there.
        const double h = f.points[i + 1].time - f.points[i].time;
        const double shift = h * (r(i - 1) - r(i + 1)) / (2 * (r(i - 1) - 2 * r(i) + r(i + 1)));
        const sim::StateVector& s = f.points[i].state;
        double angle = std::atan2(s[sim::PosY], s[sim::PosX]) + shift * std::hypot(s[sim::VelX], s[sim::VelY]) / r(i);
        if (!angles.empty() && angle + unwrap < previous - Pi) unwrap += 2 * Pi;
        previous = angle + unwrap;
        times.push_back(f.points[i].time + shift);
        angles.push_back(previous);
    }
    ASSERT_GE(angles.size(), 20u);
    // Least-squares slope.
    double mt = 0, ma = 0;
    for (std::size_t k = 0; k < times.size(); ++k) mt += times[k], ma += angles[k];
    mt /= static_cast<double>(times.size());
    ma /= static_cast<double>(times.size());
    double num = 0, den = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        num += (times[k] - mt) * (angles[k] - ma);
        den += (times[k] - mt) * (times[k] - mt);
    }
    const double known = 1.5 * n * sim::EarthJ2 * (sim::EarthRadius / p) * (sim::EarthRadius / p);
    EXPECT_NEAR(num / den / known, 1, 0.01) << "measured " << num / den << " rad/s, known " << known;

    // Without J2 the periapsis stays.
    setup.physics.j2 = false;
    const Flown still = FlyKeeping(setup, [&](double t, const sim::StateVector&) { return t > 3 * period; });
    EXPECT_LT(std::fabs(still.result.endRow[study::CsvColumn("e")] - e), 1e-6);
}

// The time in shadow of a circular coast, up to each output point, is the circle's
// arcs behind the Earth: asin(R/r)/pi of every period.
TEST(TransferFlight, ShadowOfACircularCoastIsTheCylindersArc) {
    const double r = 7e6, omega = std::sqrt(Mu / (r * r * r)), period = 2 * Pi / omega;
    const double half = std::asin(sim::EarthRadius / r);
    for (const double sunDegrees : {0.0, 100.0}) {
        study::FlightSetup setup = Coast(r, 0, 10);
        setup.physics.shadow = true;
        setup.physics.sunAngle = sunDegrees;
        const Flown f = FlyKeeping(setup, [&](double t, const sim::StateVector&) { return t > 5 * period; });
        // The shadow [pi - half, pi + half] from the Sun, in time from the start at angle 0.
        const double sun = sunDegrees * Pi / 180;
        auto shadowUpTo = [&](double t) {
            double total = 0;
            for (int k = -1; k < 8; ++k) {
                const double in = (sun + Pi - half) / omega + k * period, out = in + 2 * half / omega;
                total += std::max(0.0, std::min(t, out) - std::max(0.0, in));
            }
            return total;
        };
        ASSERT_GT(f.points.size(), 100u);
        double worst = 0;
        for (const Point& p : f.points) {
            worst = std::max(worst, std::fabs(p.state[sim::ShadowTime] - shadowUpTo(p.time)));
            EXPECT_NEAR(p.state[sim::ThrustTime] + p.state[sim::ShadowTime], p.time, 1e-6 * p.time);
        }
        EXPECT_LT(worst, 1e-3) << "s, sun at " << sunDegrees;
        EXPECT_NEAR(f.result.shadowSeconds.value() / f.result.flightTime,
                    shadowUpTo(f.result.flightTime) / f.result.flightTime, 1e-6);
        EXPECT_NEAR(shadowUpTo(period * 4) / (period * 4), half / Pi, 1e-12);
    }
}

// An escape under a constant acceleration along the velocity: the time to zero energy as a
// plain fixed-step Runge-Kutta finds it.
TEST(TransferFlight, ProgradeEscapeReachesZeroEnergyWhenARungeKuttaDoes) {
    const double r0 = 7e6, accel = 0.02, v0 = std::sqrt(Mu / r0);
    study::FlightSetup setup;
    setup.inputs.Acceleration = accel;
    setup.inputs.RadiusBgn = r0;
    setup.inputs.V = v0;
    setup.inputs.RadiusEnd = 1e12;
    setup.inputs.Accuracy = 10;
    setup.discret = 2;
    setup.physics.steering = sim::Steering::Prograde;
    const Flown f = FlyKeeping(setup, [](double, const sim::StateVector& s) { return Energy(s) > 0; });
    ASSERT_GE(f.points.size(), 2u);
    const Point& after = f.points.back();
    const Point& before = f.points[f.points.size() - 2];
    const double escape =
        before.time + (after.time - before.time) * -Energy(before.state) / (Energy(after.state) - Energy(before.state));

    // The reference: RK4 at 0.5 s on x, y, vx, vy.
    std::array<double, 4> y{r0, 0, 0, v0};
    auto f4 = [&](const std::array<double, 4>& s) {
        const double r = std::hypot(s[0], s[1]), v = std::hypot(s[2], s[3]), g = Mu / (r * r * r);
        return std::array<double, 4>{s[2], s[3], -g * s[0] + accel * s[2] / v, -g * s[1] + accel * s[3] / v};
    };
    auto energy = [](const std::array<double, 4>& s) {
        return (s[2] * s[2] + s[3] * s[3]) / 2 - Mu / std::hypot(s[0], s[1]);
    };
    const double h = 0.5;
    double t = 0, reference = 0;
    for (;;) {
        const std::array<double, 4> before4 = y;
        auto add = [](const std::array<double, 4>& a, const std::array<double, 4>& k, double c) {
            return std::array<double, 4>{a[0] + c * k[0], a[1] + c * k[1], a[2] + c * k[2], a[3] + c * k[3]};
        };
        const auto k1 = f4(y), k2 = f4(add(y, k1, h / 2)), k3 = f4(add(y, k2, h / 2)), k4 = f4(add(y, k3, h));
        for (int i = 0; i < 4; ++i) y[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
        t += h;
        if (energy(y) > 0) {
            reference = t - h + h * -energy(before4) / (energy(y) - energy(before4));
            break;
        }
    }
    EXPECT_NEAR(escape / reference, 1, 1e-6) << escape << " s against " << reference << " s";
    // A slow spiral's velocity change to escape is a little below the start's circular speed.
    EXPECT_GT(escape * accel / v0, 0.7);
    EXPECT_LT(escape * accel / v0, 1);
    EXPECT_DOUBLE_EQ(f.result.thrustSeconds.value(), f.result.flightTime);
    EXPECT_EQ(f.result.shadowSeconds.value(), 0);
}

// A shadowed spiral converges with the accuracy slider as a smooth flight does: the
// switches are located inside the steps, not left to the step control. The error is the
// largest distance from the flight at accuracy 12 over the common output points.
TEST(TransferFlight, ShadowedFlightsErrorFallsTenfoldPerAccuracyStep) {
    auto fly = [](int accuracy, bool shadow) {
        study::FlightSetup s;
        s.inputs.Acceleration = 0.005;
        s.inputs.RadiusBgn = 7e6;
        s.inputs.V = std::sqrt(Mu / 7e6);
        s.inputs.RadiusEnd = 12e6;
        s.inputs.Accuracy = accuracy;
        s.physics.steering = sim::Steering::Prograde;
        s.physics.shadow = shadow;
        s.physics.sunAngle = 30;
        const Flown f = FlyAll(s);
        EXPECT_EQ(f.result.end, sim::RunEnd::TargetRadius);
        return f.points;
    };
    for (const bool shadow : {false, true}) {
        const std::vector<Point> best = fly(12, shadow);
        double previous = 0;
        for (int accuracy = 6; accuracy <= 9; ++accuracy) {
            const std::vector<Point> points = fly(accuracy, shadow);
            const double error = kept::LargestGap(points, best);
            if (accuracy > 6) {
                EXPECT_GE(previous / error, 10)
                    << "accuracy " << accuracy << ", shadow " << shadow << ": " << error << " m";
            }
            previous = error;
        }
    }
}

// A sweep over the Sun's direction flies each flight as it flies alone.
TEST(TransferFlight, SunAngleSweepRowsAreTheFlightsOneByOne) {
    study::Grid grid;
    grid.base.constant = false;
    grid.base.inputs.RadiusEnd = 8e6;
    grid.base.physics.shadow = true;
    grid.base.physics.j2 = true;
    grid.sweeps.push_back({study::FindFlightOption("sun-angle"), study::SweepValues(0, 360, 13)});
    std::atomic<std::size_t> done{0};
    const std::vector<study::FlightResult> rows = study::FlyGrid(grid, 4, {}, done);
    ASSERT_EQ(rows.size(), 13u);
    std::string swept, alone;
    const study::RowColumns columns = study::RowColumnsOf(grid);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        study::FlightSetup setup;
        ASSERT_EQ(grid.Flight(i, setup), "");
        const study::FlightResult one = study::Fly(setup, {}, {});
        EXPECT_EQ(study::SummaryLine(rows[i]), study::SummaryLine(one)) << i;
        study::AppendSweepRow(swept, grid.Values(i), rows[i], columns);
        study::AppendSweepRow(alone, grid.Values(i), one, columns);
    }
    EXPECT_EQ(swept, alone);
    // The Sun's direction matters: the rows differ.
    EXPECT_NE(study::SummaryLine(rows[0]), study::SummaryLine(rows[3]));
}

// The transfer equations with none of their terms are the window's: the same steps, the
// same evaluations and the same end, to the bit.
TEST(TransferFlight, WithNoTermsIsTheWindowsFlight) {
    for (const bool constant : {true, false}) {
        const sim::FlightParams fp = ExampleParams(constant);
        SilentObserver a, b;
        sim::FlightRun window(fp, 6, a);
        sim::FlightRunOf<sim::TransferDynamics> transfer(fp, 6, b);
        EXPECT_EQ(window.MainCalculation(), transfer.MainCalculation());
        EXPECT_EQ(window.Counts().evaluations, transfer.Counts().evaluations);
        EXPECT_EQ(window.Counts().steps, transfer.Counts().steps);
        EXPECT_EQ(window.FlightTime(), transfer.FlightTime());
        ASSERT_TRUE(window.Events().target && transfer.Events().target);
        EXPECT_EQ(window.Events().target->time, transfer.Events().target->time);
        for (int k = 1; k <= sim::CompCount; ++k)
            EXPECT_EQ(window.Events().target->state[k], transfer.Events().target->state[k]) << k;
        EXPECT_EQ(transfer.Events().target->state[sim::ThrustTime], transfer.Events().target->time);
    }
}

// The Q-law toward an orbit ends on it, within the tolerances, with the velocity change of
// Edelbaum's circle-to-circle spiral for a circular target; with an effectivity threshold
// it coasts, spends less and takes longer.
TEST(TransferFlight, QLawEndsOnItsTargetOrbit) {
    study::FlightSetup s;
    s.inputs.RadiusEnd = 1e8;
    s.physics.steering = sim::Steering::QLaw;
    s.physics.targetA = 9e6;
    const study::FlightResult circular = study::Fly(s, {}, {});
    ASSERT_EQ(circular.end, sim::RunEnd::TargetOrbit);
    ASSERT_TRUE(circular.events.orbit);
    EXPECT_EQ(circular.flightTime, circular.events.orbit->time);
    EXPECT_LE(std::fabs(circular.endRow[study::CsvColumn("a_m")] - 9e6), s.physics.targetATol);
    EXPECT_LE(circular.endRow[study::CsvColumn("e")], s.physics.targetETol);
    const double edelbaum = std::sqrt(Mu / s.inputs.RadiusBgn) - std::sqrt(Mu / 9e6);
    EXPECT_NEAR(circular.endRow[study::CsvColumn("dv_m_s")] / edelbaum, 1, 0.01);

    // Out to the geostationary circle, where a law on Q's full partials stalls short of it.
    study::FlightSetup geo = s;
    geo.physics.targetA = 42164e3;
    const study::FlightResult far = study::Fly(geo, {}, {});
    ASSERT_EQ(far.end, sim::RunEnd::TargetOrbit);
    EXPECT_NEAR(far.endRow[study::CsvColumn("dv_m_s")] / (std::sqrt(Mu / s.inputs.RadiusBgn) - std::sqrt(Mu / 42164e3)),
                1, 0.01);

    // Already on the target: the flight ends at its start.
    study::FlightSetup there = s;
    there.physics.targetA = s.inputs.RadiusBgn;
    const study::FlightResult start = study::Fly(there, {}, {});
    EXPECT_EQ(start.end, sim::RunEnd::TargetOrbit);
    EXPECT_EQ(start.flightTime, 0);
    EXPECT_EQ(start.counts.evaluations, 0u);

    s.physics.targetE = 0.2;
    const study::FlightResult eccentric = study::Fly(s, {}, {});
    s.physics.qlawEffectivity = 0.3;
    const study::FlightResult coasting = study::Fly(s, {}, {});
    for (const study::FlightResult* r : {&eccentric, &coasting}) {
        ASSERT_EQ(r->end, sim::RunEnd::TargetOrbit);
        EXPECT_LE(std::fabs(r->endRow[study::CsvColumn("e")] - 0.2), s.physics.targetETol);
    }
    // Thrusting nearly all the way; throttled a little where the pulls of a and e cancel.
    EXPECT_LE(*eccentric.thrustSeconds, eccentric.flightTime);
    EXPECT_GT(*eccentric.thrustSeconds, 0.99 * eccentric.flightTime);
    EXPECT_LT(coasting.endRow[study::CsvColumn("dv_m_s")], 0.9 * eccentric.endRow[study::CsvColumn("dv_m_s")]);
    EXPECT_LT(*coasting.thrustSeconds, coasting.flightTime);
    EXPECT_GT(coasting.flightTime, eccentric.flightTime);
}

// A shadowed mass-flow flight runs out of fuel where the mass reaches the bound, found by
// the regula falsi now that the mass is not linear in time, and its propellant matches
// its time thrusting.
TEST(TransferFlight, ShadowedFuelBoundIsFoundWhereTheMassReachesIt) {
    study::FlightSetup s;
    s.constant = false;
    s.inputs.MassFlow = 0.05;  // 90 % of 10 000 kg in 2.1 days of thrust
    s.inputs.RadiusEnd = 1e9;
    s.physics.shadow = true;
    const study::FlightResult r = study::Fly(s, {}, {});
    ASSERT_EQ(r.end, sim::RunEnd::OutOfFuel);
    ASSERT_TRUE(r.events.fuel);
    EXPECT_NEAR(r.events.fuel->state[sim::Mass], 1000, 1e-6);
    EXPECT_NEAR(r.events.fuel->state[sim::ThrustTime], 9000 / 0.05, 1e-3);
    EXPECT_GT(r.events.fuel->time, 9000 / 0.05 + 1000);  // the shadow's part on top
    EXPECT_NEAR(r.events.fuel->state[sim::ThrustTime] + r.events.fuel->state[sim::ShadowTime], r.events.fuel->time,
                1e-6 * r.events.fuel->time);
}

}  // namespace
