// SPDX-License-Identifier: GPL-3.0-or-later
// Whole flights of the 3-D transfer model against what is known from outside it: the planar
// flight it must be in the equator, J2's turn of the node and the periapsis of an inclined
// orbit, the eclipse seasons of a geostationary orbit under the ecliptic's Sun, the start's
// plane kept by a thrust in it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "flight.h"
#include "kept_flight.h"
#include "orbit.h"
#include "transfer_dynamics.h"

namespace {

constexpr double Mu = sim::EarthMu;
constexpr double Pi = std::numbers::pi;

using kept::Point;

// The output points of a flight of setup, up to `until` s.
std::vector<Point> FlyUntil(const study::FlightSetup& setup, double until, study::FlightResult* result = nullptr) {
    kept::Flown flown = kept::FlyKeeping(setup, [&](double time, const sim::StateVector&) { return time >= until; });
    if (result) *result = flown.result;
    return std::move(flown.points);
}

// An unpowered craft at its periapsis rp (the ascending node) with eccentricity e.
study::FlightSetup Coast(double rp, double e, double inclination) {
    study::FlightSetup s;
    s.inputs.Acceleration = 0;
    s.inputs.RadiusBgn = rp;
    s.inputs.V = std::sqrt(Mu * (1 + e) / rp);
    s.inputs.RadiusEnd = 1e12;
    s.inputs.Accuracy = 10;
    s.discret = 6;
    s.physics.steering = sim::Steering::Prograde;
    s.physics.inclination = inclination;
    return s;
}

// The least-squares slope of y(x), y unwrapped across full turns (degrees).
double Slope(const std::vector<double>& x, std::vector<double> y) {
    for (std::size_t k = 1; k < y.size(); ++k) y[k] -= 360 * std::round((y[k] - y[k - 1]) / 360);
    double mx = 0, my = 0;
    for (std::size_t k = 0; k < x.size(); ++k) mx += x[k], my += y[k];
    mx /= static_cast<double>(x.size());
    my /= static_cast<double>(x.size());
    double num = 0, den = 0;
    for (std::size_t k = 0; k < x.size(); ++k) num += (x[k] - mx) * (y[k] - my), den += (x[k] - mx) * (x[k] - mx);
    return num / den;
}

// In the equator the 3-D model is the planar one turned by the RAAN: a spiral with J2 and the
// shadow (the Sun turned with it) crosses its target at the planar flight's time, to the
// rounding of the steps.
TEST(SpatialFlight, InTheEquatorItIsThePlanarFlightTurned) {
    study::FlightSetup planar;
    planar.physics.steering = sim::Steering::Prograde;
    planar.physics.j2 = true;
    planar.physics.shadow = true;
    planar.physics.sunAngle = 40;
    planar.inputs.RadiusEnd = 7.5e6;
    study::FlightSetup turned = planar;
    turned.physics.raan = 90;
    turned.physics.sunAngle = 130;
    const study::FlightResult a = study::Fly(planar, {}, {}), b = study::Fly(turned, {}, {});
    ASSERT_EQ(a.end, sim::RunEnd::TargetRadius);
    ASSERT_EQ(b.end, sim::RunEnd::TargetRadius);
    EXPECT_NEAR(b.events.target->time / a.events.target->time, 1, 1e-9);
    EXPECT_NEAR(*b.shadowSeconds / *a.shadowSeconds, 1, 1e-9);
    EXPECT_EQ(b.events.target->state[sim::PosZ], 0);
    EXPECT_EQ(b.endRow[study::CsvColumn("i_deg")], 0);
}

// J2 turns an inclined orbit's node at -(3/2) n J2 (R/p)^2 cos i and its periapsis at
// (3/4) n J2 (R/p)^2 (5 cos^2 i - 1): slopes over twenty revolutions of the osculating
// angles, whose short-period wobble is a small part of the drift.
TEST(SpatialFlight, J2TurnsTheNodeAndThePeriapsisAtTheKnownRates) {
    const double rp = 7e6, e = 0.1, a = rp / (1 - e), p = a * (1 - e * e);
    const double n = std::sqrt(Mu / (a * a * a)), period = 2 * Pi / n;
    const double k = n * sim::EarthJ2 * (sim::EarthRadius / p) * (sim::EarthRadius / p) * 180 / Pi;  // deg/s
    for (const double inclination : {28.5, 50.0, 97.0}) {
        study::FlightSetup setup = Coast(rp, e, inclination);
        setup.physics.j2 = true;
        const std::vector<Point> points = FlyUntil(setup, 20 * period);
        std::vector<double> t, raan, argp;
        for (const Point& q : points) {
            const sim::OrbitAngles o = sim::Orientation(q.state);
            t.push_back(q.time);
            raan.push_back(o.raan);
            argp.push_back(o.argp);
        }
        const double ci = std::cos(inclination * Pi / 180);
        ASSERT_GT(points.size(), 1000u);
        RecordProperty("node" + std::to_string(inclination), std::to_string(Slope(t, raan) / (-1.5 * k * ci)));
        RecordProperty("periapsis" + std::to_string(inclination),
                       std::to_string(Slope(t, argp) / (0.75 * k * (5 * ci * ci - 1))));
        EXPECT_NEAR(Slope(t, raan) / (-1.5 * k * ci), 1, 0.01) << inclination;
        EXPECT_NEAR(Slope(t, argp) / (0.75 * k * (5 * ci * ci - 1)), 1, 0.03) << inclination;
        EXPECT_NEAR(sim::Orientation(points.back().state).inclination, inclination, 0.05) << inclination;
    }
}

// A geostationary coast under a Sun on the ecliptic (obliquity 23.44 degrees) turning once a
// year from the equinox: the shadow comes in two seasons of some 45 days around the equinoxes,
// at most the cylinder's 2 asin(R/r)/n a day, and none at the solstices.
TEST(SpatialFlight, AnEclipseSeasonComesOutOfTheObliquity) {
    const double r = 42164e3, n = std::sqrt(Mu / (r * r * r));
    study::FlightSetup setup = Coast(r, 0, 0);
    setup.inputs.RadiusEnd = 5e7;
    setup.inputs.Accuracy = 8;
    setup.discret = 8;
    setup.physics.shadow = true;
    setup.physics.sunTurning = true;
    setup.physics.obliquity = 23.44;
    const std::vector<Point> points = FlyUntil(setup, 366 * 86400.0);
    std::vector<double> perDay(367, 0);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto day = static_cast<std::size_t>(points[i].time / 86400);
        perDay[day] += points[i].state[sim::ShadowTime] - points[i - 1].state[sim::ShadowTime];
    }
    int shadowedDays = 0;
    double most = 0;
    for (std::size_t day = 0; day < 365; ++day) {
        shadowedDays += perDay[day] > 0;
        most = std::max(most, perDay[day]);
        const bool nearEquinox = day < 25 || (day > 157 && day < 208) || day > 340;
        if (!nearEquinox) {
            EXPECT_EQ(perDay[day], 0) << "day " << day;
        }
    }
    EXPECT_GT(shadowedDays, 80);
    EXPECT_LT(shadowedDays, 100);
    EXPECT_NEAR(most / (2 * std::asin(sim::EarthRadius / r) / n), 1, 0.01);
}

// A thrust in the start's plane keeps the plane: prograde and inertial spirals from 28.5
// degrees at a RAAN of 60 end where they began in i and RAAN, their thrust out of the plane 0.
TEST(SpatialFlight, AThrustInTheStartsPlaneKeepsIt) {
    for (const sim::Steering law : {sim::Steering::Prograde, sim::Steering::Inertial, sim::Steering::RadialAngle}) {
        study::FlightSetup setup;
        setup.physics.steering = law;
        setup.physics.inclination = 28.5;
        setup.physics.raan = 60;
        setup.inputs.Tetta = law == sim::Steering::Inertial ? 30 : 180;
        setup.inputs.RadiusEnd = 7.5e6;
        study::FlightResult result;
        const std::vector<Point> points = FlyUntil(setup, 1e9, &result);
        ASSERT_FALSE(points.empty());
        EXPECT_NEAR(result.endRow[study::CsvColumn("i_deg")], 28.5, 1e-9);
        EXPECT_NEAR(result.endRow[study::CsvColumn("raan_deg")], 60, 1e-9);
        EXPECT_NEAR(result.endRow[study::CsvColumn("thrust_out_deg")], 0, 1e-9);
        if (law == sim::Steering::Prograde) {
            EXPECT_NEAR(result.endRow[study::CsvColumn("thrust_in_deg")], 0, 1e-9);
        }
    }
}

}  // namespace
