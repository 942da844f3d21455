// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <stop_token>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <pybind11/numpy.h>

#include "flight_csv.h"
#include "flight_params.h"

namespace veldarin_python {

namespace py = pybind11;

constexpr std::size_t PointColumnCount = std::size(sim::FlightCsvColumns);

// A column that grows without ever being copied: pages mapped from the system, the
// mapping enlarged (and moved, if need be) by the kernel when full, and handed to numpy as
// it is. Its memory is the pages of its values.
class GrowingColumn {
public:
    GrowingColumn() = default;
    GrowingColumn(const GrowingColumn&) = delete;
    GrowingColumn& operator=(const GrowingColumn&) = delete;
    ~GrowingColumn() {
        if (data_) munmap(data_, bytes_);
    }

    void Push(double value) {
        if (size_ == bytes_ / sizeof(double)) Grow();
        data_[size_++] = value;
    }

    // A numpy array over the values, which owns the pages from then on.
    py::array_t<double> Release() {
        struct Mapping {
            void* data;
            std::size_t bytes;
        };
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t used = (size_ * sizeof(double) + page - 1) / page * page;
        if (used < bytes_) munmap(reinterpret_cast<char*>(data_) + used, bytes_ - used);
        auto* mapping = new Mapping{data_, used};
        const py::capsule owner(mapping, [](void* m) {
            auto* mapping = static_cast<Mapping*>(m);
            if (mapping->bytes) munmap(mapping->data, mapping->bytes);
            delete mapping;
        });
        py::array_t<double> array(static_cast<py::ssize_t>(size_), size_ ? data_ : nullptr, owner);
        data_ = nullptr;
        bytes_ = size_ = 0;
        return array;
    }

private:
    void Grow() {
        const std::size_t bytes = bytes_ ? 2 * bytes_ : std::size_t{1} << 20;
        void* data = data_ ? mremap(data_, bytes_, bytes, MREMAP_MAYMOVE)
                           : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<double*>(data);
        bytes_ = bytes;
    }

    double* data_ = nullptr;
    std::size_t bytes_ = 0, size_ = 0;
};

// The CSV's rows of a flight, kept as the flight makes them. The flight's thread stores
// only what a row is made of, the time and the state, in chunks; a helper follows it,
// makes the columns (the orbit of every point costs about a sixth of the flight) and
// gives each chunk back once used up. So keeping the points costs the flight next to
// nothing, nothing is copied, and the memory is about the result's at any moment.
class PointKeeper {
public:
    explicit PointKeeper(const sim::FlightParams& fp) : fp_(fp), helper_([this](std::stop_token s) { Follow(s); }) {}

    // On the flight's thread.
    void Keep(double time, const sim::StateVector& state, const sim::PointSample& sample) {
        if (count_ % ChunkPoints == 0) {
            const std::lock_guard lock(mutex_);
            // A chunk the helper has used up, when there is one: its pages are already there.
            Chunk chunk;
            if (!spare_.empty()) {
                chunk = std::move(spare_.back());
                spare_.pop_back();
            } else {
                chunk.reset(new double[ChunkPoints * KeptCount]);
            }
            current_ = chunk.get();
            kept_.push_back(std::move(chunk));
        }
        double* row = current_ + (count_ % ChunkPoints) * KeptCount;
        *row++ = time;
        for (const int c : KeptComponents) *row++ = state[static_cast<std::size_t>(c)];
        *row++ = sample.ux;
        *row++ = sample.uy;
        *row++ = sample.uz;
        *row++ = sample.throttle;
        published_.store(++count_, std::memory_order_release);
    }

    // After the flight: the columns the flight's CSV shows, in its order.
    py::list Columns() {
        helper_.request_stop();
        helper_.join();
        py::list columns;
        for (std::size_t k = 0; k < PointColumnCount; ++k)
            if (sim::Shown(sim::FlightCsvColumns[k], fp_)) columns.append(made_[k].Release());
        return columns;
    }

private:
    static constexpr std::size_t ChunkPoints = 8192;
    // The time thrusting too, which the transfer physics' velocity change is made of, and
    // the 3-D model's z and vz.
    static constexpr int KeptComponents[] = {sim::Mass, sim::VelX,       sim::VelY, sim::PosX,
                                             sim::PosY, sim::ThrustTime, sim::PosZ, sim::VelZ};
    // The time, the components, then the run's thrust state: direction and throttle.
    static constexpr std::size_t KeptCount = 1 + std::size(KeptComponents) + 4;
    using Chunk = std::unique_ptr<double[]>;

    void Follow(std::stop_token stop) {
        for (;;) {
            // Every row published before the stop is made after it.
            const bool last = stop.stop_requested();
            MakeRows(published_.load(std::memory_order_acquire));
            if (last) return;
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, stop, std::chrono::milliseconds(1), [] { return false; });
        }
    }

    void MakeRows(std::size_t upTo) {
        for (std::size_t row = madeRows_; row < upTo; ++row) {
            const std::size_t c = row / ChunkPoints, i = row % ChunkPoints;
            if (i == 0) {
                const std::lock_guard lock(mutex_);
                reading_ = kept_[c].get();
            }
            const double* kept = reading_ + i * KeptCount;
            sim::StateVector state{};
            for (std::size_t k = 0; k < std::size(KeptComponents); ++k)
                state[static_cast<std::size_t>(KeptComponents[k])] = kept[1 + k];
            const double* thrust = kept + 1 + std::size(KeptComponents);
            const sim::PointSample sample{thrust[0], thrust[1], thrust[2], thrust[3]};
            const sim::FlightCsvValues values = sim::FlightCsvRow(fp_, kept[0], state, sample);
            for (std::size_t k = 0; k < PointColumnCount; ++k) made_[k].Push(values[k]);
            if (i + 1 == ChunkPoints) {
                const std::lock_guard lock(mutex_);
                spare_.push_back(std::move(kept_[c]));
            }
        }
        madeRows_ = upTo;
    }

    const sim::FlightParams& fp_;
    std::mutex mutex_;  // the list of kept chunks, which both threads change
    std::condition_variable_any wake_;
    std::vector<Chunk> kept_;
    std::vector<Chunk> spare_;  // used up, for the flight's next chunk
    // The flight's thread and the helper each on a cache line of its own: a point a
    // microsecond would otherwise pull the line back and forth.
    alignas(64) double* current_ = nullptr;  // the flight's chunk
    std::size_t count_ = 0;                  // rows kept
    std::atomic<std::size_t> published_{0};
    alignas(64) std::array<GrowingColumn, PointColumnCount> made_;  // the helper's until it has ended
    const double* reading_ = nullptr;
    std::size_t madeRows_ = 0;
    std::jthread helper_;  // last: it starts once the rest is there
};

}  // namespace veldarin_python
