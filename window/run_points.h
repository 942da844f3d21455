// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "flight_params.h"
#include "flight_run.h"

// The numbers of every output point of the latest run, kept as the run makes them so
// that a finished flight can be saved or charted. Storage grows a chunk at a time:
// adding a point allocates once per chunk and never moves the points already kept.
class RunPoints {
public:
    struct Point {
        double time;  // s
        double x, y, vx, vy, mass;  // m, m/s, kg: the accepted state
        double radius, speed;  // m, m/s, as the result fields show them
    };

    static constexpr std::size_t ChunkPoints = 1 << 15;  // 2 MiB

    void Add(double time, const sim::StateVector& s, double radius, double speed) {
        if (size_ % ChunkPoints == 0 && size_ / ChunkPoints == chunks_.size())
            chunks_.push_back(std::make_unique_for_overwrite<Point[]>(ChunkPoints));
        chunks_[size_ / ChunkPoints][size_ % ChunkPoints] =
            Point{time, s[sim::PosX], s[sim::PosY], s[sim::VelX], s[sim::VelY], s[sim::Mass], radius, speed};
        ++size_;
    }
    // Forgets the points but keeps the first chunk for the next run of the flight fp.
    void Clear(const sim::FlightParams& fp = {}) {
        if (chunks_.size() > 1) chunks_.resize(1);
        size_ = 0;
        flight_ = fp;
        end_.reset();
    }
    // The crossing the run ended on between output points, if it ended on one.
    void SetEnd(const sim::Crossing* end) {
        if (end) end_ = *end;
    }
    const sim::FlightParams& Flight() const { return flight_; }
    const std::optional<sim::Crossing>& End() const { return end_; }

    std::size_t size() const { return size_; }
    std::size_t BytesReserved() const { return chunks_.size() * ChunkPoints * sizeof(Point); }
    bool empty() const { return size_ == 0; }
    const Point& operator[](std::size_t i) const { return chunks_[i / ChunkPoints][i % ChunkPoints]; }

    template <class F>
    void ForEach(F&& f) const {
        for (std::size_t i = 0; i < size_; ++i) f((*this)[i]);
    }

private:
    std::vector<std::unique_ptr<Point[]>> chunks_;
    std::size_t size_ = 0;
    sim::FlightParams flight_;
    std::optional<sim::Crossing> end_;
};
