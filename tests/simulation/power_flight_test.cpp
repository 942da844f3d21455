// SPDX-License-Identifier: GPL-3.0-or-later
// Flights of the power model, the conical shadow and the duty cycle against answers found
// apart from the model: the mass-flow model where they must agree, the disks' overlap
// integrated across the Sun's disk, the duty cycle's share of the time, the arrays' decay
// in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "flight.h"
#include "flight_csv.h"
#include "flight_setup.h"
#include "kept_flight.h"
#include "transfer_dynamics.h"

namespace {

constexpr double Mu = sim::EarthMu;
constexpr double Pi = std::numbers::pi;
constexpr double Year = 365.25 * 86400;

using kept::Flown;
using kept::FlyAll;
using kept::FlyKeeping;
using kept::Point;

// The README's craft: 1200 kg, 5 kW, Isp 1800 s, eta 0.55, from the window's start radius
// out to a radius, thrusting along the velocity.
study::FlightSetup Craft(double radiusEnd) {
    study::FlightSetup s;
    s.constant = false;
    s.physics.supply.on = true;
    s.physics.supply.power = 5000;
    s.physics.supply.isp = 1800;
    s.physics.supply.efficiency = 0.55;
    s.inputs.Mass0 = 1200;
    s.inputs.RadiusEnd = radiusEnd;
    s.physics.steering = sim::Steering::Prograde;
    s.physics.circularStart = true;
    return s;
}

}  // namespace

// With the power constant the power model is the mass-flow model with its flow and exhaust
// velocity. The thrusts differ by the rounding of ve (T / ve), one ulp at most (2^-52 of
// it); that changes the acceleration by 3e-20 m/s^2, which a step adds to a speed of km/s
// whose last bit is 1e-12 m/s: a rounding it would flip about once in 10^7 additions. The
// flows are the same double. So the flights agree to the bit but for a rare flip, which the
// steps after it carry on as an error of the integrator's rounding: 1e-12 of each value.
TEST(PowerFlight, ConstantPowerFliesAsTheMassFlowModel) {
    for (const sim::Steering steering : {sim::Steering::RadialAngle, sim::Steering::Prograde}) {
        study::FlightSetup power = Craft(12e6);
        power.physics.steering = steering;
        power.physics.circularStart = false;
        power.inputs.Tetta = 180;
        sim::FlightParams fp;
        ASSERT_TRUE(study::MakeParams(power, fp));
        // 2 * 0.55 * 5000 / (9.80665 * 1800)
        EXPECT_NEAR(fp.Thrust, 0.31157995396547811, 1e-16);
        EXPECT_EQ(fp.ExhaustVel, 1800 * 9.80665);
        study::FlightSetup flow = power;
        flow.physics.supply.on = false;
        flow.inputs.MassFlow = fp.MassFlow;
        flow.inputs.ExhaustVel = fp.ExhaustVel;
        sim::FlightParams ff;
        ASSERT_TRUE(study::MakeParams(flow, ff));
        EXPECT_LE(std::fabs(ff.Thrust - fp.Thrust), std::ldexp(fp.Thrust, -52));
        EXPECT_EQ(ff.MassFlow, fp.MassFlow);
        const Flown a = FlyAll(power), b = FlyAll(flow);
        ASSERT_EQ(a.result.end, sim::RunEnd::TargetRadius);
        ASSERT_EQ(b.result.end, sim::RunEnd::TargetRadius);
        EXPECT_EQ(a.result.counts.steps, b.result.counts.steps);
        EXPECT_NEAR(a.result.events.target->time / b.result.events.target->time, 1, 1e-12);
        for (const std::size_t k : {study::CsvColumn("x_m"), study::CsvColumn("y_m"), study::CsvColumn("vx_m_s"),
                                    study::CsvColumn("vy_m_s"), study::CsvColumn("mass_kg")})
            EXPECT_NEAR(a.result.endRow[k] / b.result.endRow[k], 1, 1e-12) << sim::FlightCsvColumns[k].name;
        // The thruster's power and the propellant's energy: 5 kW all the way.
        EXPECT_NEAR(a.result.meanPower.value(), 5000, 5000 * 1e-9);
        EXPECT_FALSE(b.result.meanPower);
    }
}

namespace {

// The Sun's disk (apparent radius a) covered by the Earth's (b) at centres c apart, by the
// chords across the Sun's disk: 1 - covered / (pi a^2). Not the lens formula.
double LightByChords(double a, double b, double c) {
    if (c >= a + b) return 1;
    constexpr int Strips = 400000;
    const double du = 2 * a / Strips;
    double covered = 0;
    for (int k = 0; k < Strips; ++k) {
        const double u = -a + (k + 0.5) * du;
        const double sun = std::sqrt(a * a - u * u);
        const double d = u - c;
        if (std::fabs(d) >= b) continue;
        covered += 2 * std::min(sun, std::sqrt(b * b - d * d)) * du;
    }
    return 1 - covered / (Pi * a * a);
}

struct Seen {
    double a, b, c;
};
// The disks as seen from p with the Sun at 1 au along +x.
Seen SeenFrom(double x, double y) {
    const double au = 149597870700, sunRadius = 696000e3, earthRadius = 6378137;
    const double sx = au - x, sy = -y, ds = std::hypot(sx, sy), dp = std::hypot(x, y);
    const double cosC = (-x * sx - y * sy) / (dp * ds);
    return {std::asin(sunRadius / ds), std::asin(earthRadius / dp), std::acos(std::clamp(cosC, -1.0, 1.0))};
}

// The time after `from` on the circle of radius r (angle n t) where f changes sign, f(from) < 0.
template <class F>
double Bisect(F f, double lo, double hi) {
    for (int k = 0; k < 200; ++k) {
        const double mid = (lo + hi) / 2;
        (f(mid) < 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

}  // namespace

// A geostationary orbit at an equinox (the Sun in its plane) passes the Earth's shadow once a
// day: an umbra between the cone's edges c = b - a and a penumbra each side out to c = a + b.
// The light at every point in it and the times in umbra and penumbra against the chords'
// overlap and the circle's crossing times, found here apart from the model. A craft so heavy
// that its 5 kW do not move it; 300 W to the bus.
TEST(PowerFlight, ConicalShadowOfAGeostationaryPassIsTheDisksOverlap) {
    const double r = 42164e3, n = std::sqrt(Mu / (r * r * r)), period = 2 * Pi / n;
    study::FlightSetup s = Craft(1e12);
    s.inputs.Mass0 = 1e12;
    s.inputs.RadiusBgn = r;
    s.inputs.Accuracy = 10;
    s.discret = 3;
    s.physics.supply.bus = 300;
    s.physics.shadow = true;
    s.physics.shadowModel = sim::ShadowModel::Conical;
    const Flown f = FlyKeeping(s, [&](double t, const sim::StateVector&) { return t >= period; });
    ASSERT_GT(f.points.size(), 10000u);

    int penumbral = 0;
    double worst = 0;
    for (const Point& p : f.points) {
        const Seen d = SeenFrom(p.state[sim::PosX], p.state[sim::PosY]);
        const double light = LightByChords(d.a, d.b, d.c);
        worst = std::max(worst, std::fabs(p.sample.light - light));
        if (light > 0 && light < 1) ++penumbral;
        EXPECT_NEAR(p.sample.power, std::max(0.0, 5000 * p.sample.light - 300), 1e-9) << p.time;
    }
    EXPECT_GT(penumbral, 20);
    EXPECT_LT(worst, 1e-6);

    auto onCircle = [&](double t) { return SeenFrom(r * std::cos(n * t), r * std::sin(n * t)); };
    const double penumbraIn = Bisect(
        [&](double t) {
            const Seen d = onCircle(t);
            return d.a + d.b - d.c;
        },
        0, period / 2);
    const double umbraIn = Bisect(
        [&](double t) {
            const Seen d = onCircle(t);
            return d.b - d.a - d.c;
        },
        0, period / 2);
    const double umbraOut = period - umbraIn, penumbraOut = period - penumbraIn;
    const double umbra = umbraOut - umbraIn, penumbra = (umbraIn - penumbraIn) + (penumbraOut - umbraOut);
    EXPECT_NEAR((umbra + penumbra) / 60, 72, 1);  // the longest eclipse of a geostationary craft
    // The flight's circle is the test's to its integration error, 1e-8 s in its phase here.
    EXPECT_NEAR(f.result.shadowSeconds.value(), umbra, 1e-6);
    EXPECT_NEAR(f.result.penumbraSeconds.value(), penumbra, 1e-6);
}

// On for ON of every PERIOD from the start: at any time t the thrust has been on for
// floor(t / PERIOD) ON + min(t mod PERIOD, ON), whatever the shadow and coasts do not take.
TEST(PowerFlight, DutyCycleThrustsItsShareOfTheTime) {
    const double on = 2400, cycle = 5880;
    auto share = [&](double t) { return std::floor(t / cycle) * on + std::min(std::fmod(t, cycle), on); };
    for (const bool power : {false, true}) {
        study::FlightSetup s = Craft(9e6);
        if (!power) {
            s = {};
            s.inputs.RadiusEnd = 9e6;
            s.physics.steering = sim::Steering::Prograde;
        }
        s.physics.dutyOn = on;
        s.physics.dutyPeriod = cycle;
        const Flown f = FlyAll(s);
        ASSERT_EQ(f.result.end, sim::RunEnd::TargetRadius);
        double worst = 0;
        for (const Point& p : f.points) worst = std::max(worst, std::fabs(p.state[sim::ThrustTime] - share(p.time)));
        EXPECT_LT(worst, 1e-6) << "power " << power;
        const double end = f.result.events.target->time;
        EXPECT_NEAR(f.result.thrustSeconds.value(), share(end), 1e-6);
        EXPECT_GT(end, 10 * cycle);
    }
}

// The arrays lose 5 % a year: P(t) = P0 0.95^(t / year) - bus at every point, the mean power
// the integral of that over the time, and below --power-min the thruster stops at the moment
// the formula says.
TEST(PowerFlight, DecayingArraysGiveTheirPowerAndStopAtTheMinimum) {
    const double p0 = 5000, bus = 300, k = std::log(0.95) / Year;
    auto powerAt = [&](double t) { return p0 * std::pow(0.95, t / Year) - bus; };
    study::FlightSetup s = Craft(20e6);
    s.physics.supply.decay = 5;
    s.physics.supply.bus = bus;
    const Flown f = FlyAll(s);
    ASSERT_EQ(f.result.end, sim::RunEnd::TargetRadius);
    for (const Point& p : f.points) ASSERT_NEAR(p.sample.power / powerAt(p.time), 1, 1e-13) << p.time;
    const double t = f.result.events.target->time;
    EXPECT_NEAR(f.result.meanPower.value() / (p0 * std::expm1(k * t) / (k * t) - bus), 1, 1e-8);

    // Off 30 days in.
    const double off = 30 * 86400;
    s.physics.supply.min = powerAt(off);
    const Flown g = FlyKeeping(s, [&](double time, const sim::StateVector&) { return time > off + 86400; });
    EXPECT_NEAR(g.result.thrustSeconds.value(), off, 1e-6);
    EXPECT_EQ(g.points.back().sample.power, 0);

    // Above the maximum the thruster takes the maximum.
    s.physics.supply.min = 0;
    s.physics.supply.max = 4000;
    const Flown h = FlyKeeping(s, [&](double time, const sim::StateVector&) { return time > 86400; });
    for (const Point& p : h.points) ASSERT_EQ(p.sample.power, 4000);
}

// The error at the output points falls with the accuracy slider through the penumbra's
// kinks, the duty cycle's switches and the decaying power: 19 km at 6, 3 m at 9, though not
// evenly (106, 1.7 and 31 times a step: the penumbra's light starts as (a + b - c)^1.5 at its
// edge, and the errors of its many passes have signs). A run that took the switches a step
// passed in the rows' order instead of the time's fell 1.2, 2.8 and 0.9 times.
TEST(PowerFlight, ConicalAndDutyCycledFlightsErrorFallsWithTheTolerance) {
    auto fly = [](int accuracy) {
        study::FlightSetup s = Craft(8e6);
        s.inputs.Mass0 = 120;
        s.inputs.Accuracy = accuracy;
        s.physics.supply.decay = 5;
        s.physics.shadow = true;
        s.physics.shadowModel = sim::ShadowModel::Conical;
        s.physics.sunAngle = 30;
        s.physics.dutyOn = 2400;
        s.physics.dutyPeriod = 5880;
        const Flown f = FlyAll(s);
        EXPECT_EQ(f.result.end, sim::RunEnd::TargetRadius);
        return f.points;
    };
    const std::vector<Point> best = fly(12);
    double previous = 0, first = 0;
    for (int accuracy = 6; accuracy <= 9; ++accuracy) {
        const std::vector<Point> points = fly(accuracy);
        const double error = kept::LargestGap(points, best);
        if (accuracy > 6) {
            EXPECT_LT(error, previous) << "accuracy " << accuracy << ": " << error << " m";
        }
        if (accuracy == 6) first = error;
        previous = error;
    }
    // A smooth flight's falls tenfold a step, a thousandfold over these three.
    EXPECT_GT(first / previous, 1000) << first << " m at 6, " << previous << " m at 9";
}
