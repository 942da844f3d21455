// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_point.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "orbit.h"

namespace charts {

namespace {

// The trajectory's width in the picture is some 800 px: a step of a part of one.
constexpr double PathStepsAcross = 2000;

double Distance(const std::pair<double, double>& a, double x, double y) {
    return std::hypot(x - a.first, y - a.second);
}

}  // namespace

FlightPoint MakePoint(double time, const sim::StateVector& s, double radius, double speed) {
    const sim::OrbitElements orbit = sim::Osculating(s);
    return {time, s[sim::PosX], s[sim::PosY], {radius, speed, s[sim::Mass], orbit.semiMajorAxis, orbit.eccentricity}};
}

PointReduction::PointReduction(double extent, double bucketSeconds, double origin)
    : origin_(origin),
      width_(bucketSeconds > 0 ? bucketSeconds : 1),
      step_(extent > 0 ? 2 * PathMargin * extent / PathStepsAcross : 0) {}

PointReduction PointReduction::TimeOnly(double bucketSeconds, double origin) {
    PointReduction points(0, bucketSeconds, origin);
    points.keepsPath_ = false;
    return points;
}

void PointReduction::Add(const FlightPoint& p) {
    last_ = p;
    ++count_;

    auto index = [&] { return std::max(0LL, static_cast<long long>(std::floor((p.time - origin_) / width_))); };
    long long at = index();
    while (at >= static_cast<long long>(MaxBuckets)) {
        Merge();
        at = index();
    }
    if (buckets_.empty() || at > buckets_.back().index) {
        Bucket& b = buckets_.emplace_back();
        b.index = at;
        b.firstTime = p.time;
        b.first = p.value;
        for (int q = 0; q < QuantityCount; ++q) {
            const double v = p.value[q];
            const bool finite = std::isfinite(v);
            b.min[q] = {p.time, finite ? v : INFINITY};
            b.max[q] = {p.time, finite ? v : -INFINITY};
        }
    }
    Bucket& b = buckets_.back();
    b.lastTime = p.time;
    b.last = p.value;
    for (int q = 0; q < QuantityCount; ++q) {
        const double v = p.value[q];
        if (v < b.min[q].value) b.min[q] = {p.time, v};
        if (v > b.max[q].value) b.max[q] = {p.time, v};
    }

    auto movedOn = [&] { return path_.empty() || Distance(path_.back(), p.x, p.y) >= step_; };
    if (!keepsPath_) return;
    if (movedOn() && path_.size() == MaxPathPoints) Thin();
    if (movedOn()) path_.emplace_back(p.x, p.y);
}

// Buckets twice as wide: each pair of neighbours becomes one.
void PointReduction::Merge() {
    width_ *= 2;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        Bucket b = buckets_[i];
        b.index /= 2;
        if (kept > 0 && buckets_[kept - 1].index == b.index) {
            Bucket& into = buckets_[kept - 1];
            into.lastTime = b.lastTime;
            into.last = b.last;
            for (int q = 0; q < QuantityCount; ++q) {
                if (b.min[q].value < into.min[q].value) into.min[q] = b.min[q];
                if (b.max[q].value > into.max[q].value) into.max[q] = b.max[q];
            }
        } else {
            buckets_[kept++] = b;
        }
    }
    buckets_.resize(kept);
}

// A path too long for its step keeps every other point or so at twice the step.
void PointReduction::Thin() {
    if (step_ <= 0) {
        double extent = 0;
        for (const auto& [x, y] : path_) extent = std::max({extent, std::abs(x), std::abs(y)});
        step_ = 2 * PathMargin * extent / PathStepsAcross;
    }
    // A path that never left one spot keeps its first point alone.
    step_ = std::max(2 * step_, std::numeric_limits<double>::min());
    std::size_t kept = 1;
    for (std::size_t i = 1; i < path_.size(); ++i)
        if (Distance(path_[kept - 1], path_[i].first, path_[i].second) >= step_) path_[kept++] = path_[i];
    path_.resize(kept);
}

std::vector<std::pair<double, double>> PointReduction::Series(Quantity q) const {
    std::vector<std::pair<double, double>> series;
    series.reserve(4 * buckets_.size());
    auto add = [&series](double time, double value) {
        if (!std::isfinite(value) || (!series.empty() && series.back().first == time)) return;
        series.emplace_back(time, value);
    };
    for (const Bucket& b : buckets_) {
        add(b.firstTime, b.first[q]);
        Sample low = b.min[q], high = b.max[q];
        if (high.time < low.time) std::swap(low, high);
        add(low.time, low.value);
        add(high.time, high.value);
        add(b.lastTime, b.last[q]);
    }
    return series;
}

std::vector<std::pair<double, double>> PointReduction::Path() const {
    std::vector<std::pair<double, double>> path = path_;
    if (!path.empty() && path.back() != std::pair(last_.x, last_.y)) path.emplace_back(last_.x, last_.y);
    return path;
}

std::size_t PointReduction::BytesReserved() const {
    return buckets_.capacity() * sizeof(Bucket) + path_.capacity() * sizeof(path_[0]);
}

}  // namespace charts
