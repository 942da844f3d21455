// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "exit_status.h"
#include "flight.h"
#include "flight_point.h"
#include "options.h"

namespace cli {

// The drawing lives in a module of its own, loaded only for a picture, so that a flight
// without one loads no Qt GUI library; loaded before the flight, so that a broken install
// fails at once. False with the reason when it cannot be loaded.
bool LoadPlotModule(std::string& error);

// What the picture shows of the thrust with the transfer physics: its direction against
// time and the share of each stretch in the shadow, per bucket of time (the first, smallest,
// largest and last angle while the thrust is on), the bucket widening as the flight grows,
// so that the memory stays bounded.
class ThrustTrack {
public:
    static constexpr std::size_t MaxBuckets = 4096;

    // The thrust's direction (rad from +x counter-clockwise), whether it is on and whether
    // the point is in the shadow, at each output point in time order.
    void Add(double time, double radians, bool on, bool dark);
    bool empty() const { return buckets_.empty(); }
    void Into(charts::FlightPicture& picture) const;

private:
    struct Sample {
        double time = 0, degrees = 0;
        bool breakBefore = false;  // the thrust was off since the sample before
    };
    struct Bucket {
        long long index = 0;
        double firstTime = 0, lastTime = 0;
        std::size_t lit = 0, dark = 0;  // output points outside and inside the shadow
        bool hasSample = false;
        bool broken = false;  // the thrust was off somewhere after the first sample
        Sample first, low, high, last;
    };
    void Merge();

    double width_ = 1;  // s
    bool offSinceSample_ = false;
    std::vector<Bucket> buckets_;
};

// The radius of the picture's outer circle: the radius end, or for a target orbit without
// one the target's apoapsis a(1+e).
double PictureRadiusEnd(const sim::FlightParams& fp);

// The flight's picture in options.plotFormat. Otherwise the status and the reason: Write
// when it cannot be drawn, RunError when the drawing ran out of memory or failed, and
// RunError with no reason once a signal was caught.
// With the transfer physics, `thrust` adds the thrust angle's chart and the shadow to it.
ExitStatus DrawFlight(const Options& options, const sim::FlightParams& fp, const study::FlightResult& result,
                      charts::PointReduction points, std::string& bytes, std::string& error,
                      const ThrustTrack* thrust = nullptr);

}  // namespace cli
