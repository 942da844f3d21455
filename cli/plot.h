// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "flight.h"
#include "flight_point.h"
#include "options.h"
#include "tuning.h"

namespace cli {

// The drawing lives in a module of its own, loaded only for a picture, so that a flight
// without one loads no Qt GUI library; loaded before the flight, so that a broken install
// fails at once. False with the reason when it cannot be loaded.
bool LoadPlotModule(std::string& error);
// A module of the program's: beside it in the build tree, under lib/ once installed.
std::filesystem::path ModulePath(const char* name);

// The thrust's direction (rad from +x) against the velocity's, in degrees on (-180, 180],
// counter-clockwise positive: 0 prograde, 180 retrograde, 90 outward on a counter-clockwise
// orbit. Unlike the angle from +x it does not turn once an orbit, so a long flight's chart
// shows the steering. 0 at rest.
double AngleFromVelocity(double thrustRadians, double vx, double vy);

// What the picture shows of the thrust with the transfer physics: its direction against
// the velocity's and its throttle against time, and the share of each stretch in the
// shadow, per bucket of time (the first, smallest, largest and last angle while the thrust
// is on; the same of the throttle), the bucket widening as the flight grows, so that the
// memory stays bounded.
class ThrustTrack {
public:
    static constexpr std::size_t MaxBuckets = 4096;

    // At each output point in time order: the thrust's direction against the velocity's
    // (degrees, AngleFromVelocity), its throttle (0 off, 1 full) and whether the point is
    // in the shadow.
    void Add(double time, double degrees, double throttle, bool dark);
    bool empty() const { return buckets_.empty(); }
    // The throttle goes into the picture only when the flight throttled (a share between
    // 0 and 1 at some point).
    void Into(charts::FlightPicture& picture) const;

private:
    struct Sample {
        double time = 0, value = 0;
        bool breakBefore = false;  // the thrust was off since the sample before
    };
    struct Envelope {
        bool has = false;
        Sample first, low, high, last;
        void Take(const Sample& s);
        void Join(const Envelope& later);
    };
    struct Bucket {
        long long index = 0;
        double firstTime = 0, lastTime = 0;
        std::size_t lit = 0, dark = 0;  // output points outside and inside the shadow
        bool broken = false;            // the thrust was off somewhere after the first angle
        Envelope angle, throttle;
    };
    void Merge();

    double width_ = 1;  // s
    bool offSinceSample_ = false;
    bool throttled_ = false;
    std::vector<Bucket> buckets_;
};

// Where the plane's reduction keeps its two angles among a point's quantities.
inline constexpr charts::Quantity PlaneInclination = charts::Radius, PlaneThrustOut = charts::Speed;
// And the power's reduction its one value.
inline constexpr charts::Quantity PowerOfPoint = charts::Radius;

// The radius of the picture's outer circle: the radius end, or for a target orbit without
// one the target's apoapsis a(1+e).
double PictureRadiusEnd(const sim::FlightParams& fp);

// The flight's picture in options.plotFormat. Otherwise the status and the reason: Write
// when it cannot be drawn, RunError when the drawing ran out of memory or failed, and
// RunError with no reason once a signal was caught.
// With the transfer physics, `thrust` adds the thrust angle's chart and the shadow to it; in
// 3-D, `plane` (the inclination and the thrust out of the plane, PlaneInclination and
// PlaneThrustOut) the plane's chart, and where the start is out of the equator `inStartPlane`
// (the path seen from above the start's plane) a second trajectory panel; with the power
// model `power` (PowerOfPoint, W) the power's chart.
ExitStatus DrawFlight(const Options& options, const sim::FlightParams& fp, const study::FlightResult& result,
                      charts::PointReduction points, std::string& bytes, std::string& error,
                      const ThrustTrack* thrust = nullptr, const charts::PointReduction* plane = nullptr,
                      const charts::PointReduction* power = nullptr,
                      const charts::PointReduction* inStartPlane = nullptr);

// A tuning's front (its rows) in options.plotFormat: the second objective against the first,
// with DrawFlight's statuses.
ExitStatus DrawFront(const Options& options, const tune::Tuning& tuning, const std::vector<std::string>& front,
                     std::string& bytes, std::string& error);

// `draw` in a process of its own, its bytes handed back; DrawFlight's statuses.
ExitStatus DrawApart(const std::function<bool(std::string&)>& draw, std::string& bytes, std::string& error);

}  // namespace cli
