// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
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

// A column that grows without ever being copied once large: its first values in a small
// block of the heap, which a short flight's few points fill without a system call; from
// then on, pages mapped from the system, the mapping enlarged (and moved, if need
// be) by the kernel when full. Handed to numpy as it is.
class GrowingColumn {
public:
    GrowingColumn() = default;
    GrowingColumn(const GrowingColumn&) = delete;
    GrowingColumn& operator=(const GrowingColumn&) = delete;
    ~GrowingColumn() { Free(data_, bytes_, mapped_); }

    void Push(double value) {
        if (size_ == bytes_ / sizeof(double)) Grow();
        data_[size_++] = value;
    }

    // A numpy array over the values, which owns their memory from then on.
    py::array_t<double> Release() {
        struct Memory {
            void* data;
            std::size_t bytes;
            bool mapped;
        };
        std::size_t used = size_ * sizeof(double);
        if (mapped_) {
            const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            used = (used + page - 1) / page * page;
            if (used < bytes_) munmap(reinterpret_cast<char*>(data_) + used, bytes_ - used);
        }
        auto* memory = new Memory{data_, mapped_ ? used : bytes_, mapped_};
        const py::capsule owner(memory, [](void* m) {
            auto* memory = static_cast<Memory*>(m);
            Free(memory->data, memory->bytes, memory->mapped);
            delete memory;
        });
        py::array_t<double> array(static_cast<py::ssize_t>(size_), size_ ? data_ : nullptr, owner);
        data_ = nullptr;
        bytes_ = size_ = 0;
        mapped_ = false;
        return array;
    }

private:
    // Mapped from 64 KiB: the values copied out of the heap once, and no more than that.
    static constexpr std::size_t FirstBytes = 512, MappedBytes = std::size_t{64} << 10;

    static void Free(void* data, std::size_t bytes, bool mapped) {
        if (!data) return;
        if (mapped)
            munmap(data, bytes);
        else
            std::free(data);
    }

    void Grow() {
        const std::size_t bytes = bytes_ ? 2 * bytes_ : FirstBytes;
        void* data = nullptr;
        if (bytes < MappedBytes) {
            data = std::realloc(data_, bytes);
            if (!data) throw std::bad_alloc();
        } else if (!mapped_) {
            data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (data == MAP_FAILED) throw std::bad_alloc();
            std::memcpy(data, data_, size_ * sizeof(double));
            std::free(data_);
            mapped_ = true;
        } else {
            data = mremap(data_, bytes_, bytes, MREMAP_MAYMOVE);
            if (data == MAP_FAILED) throw std::bad_alloc();
        }
        data_ = static_cast<double*>(data);
        bytes_ = bytes;
    }

    double* data_ = nullptr;
    std::size_t bytes_ = 0, size_ = 0;
    bool mapped_ = false;
};

// The CSV's rows of a flight, kept as the flight makes them. The first rows are made on
// the flight's thread, as the command line makes them: a short flight pays no thread and
// no mapping. A long one's thread then stores only what a row is made of, the time and
// the state, in chunks; a helper follows it, makes the columns (the orbit of every point
// costs about a sixth of the flight) and gives each chunk back once used up. So keeping
// the points costs a long flight next to nothing, nothing is copied, and the memory is
// about the result's at any moment.
class PointKeeper {
public:
    explicit PointKeeper(const sim::FlightParams& fp) : fp_(fp) {}
    PointKeeper(const PointKeeper&) = delete;
    PointKeeper& operator=(const PointKeeper&) = delete;
    // A flight cut short (Ctrl-C, a failure) needs no columns: the helper makes no more.
    ~PointKeeper() { abandoned_.store(true, std::memory_order_relaxed); }

    // On the flight's thread.
    void Keep(double time, const sim::StateVector& state, const sim::PointSample& sample) {
        if (count_ < InlineRows) {
            MakeRow(time, state, sample);
            madeRows_ = ++count_;
            return;
        }
        const std::size_t row = count_ - InlineRows;
        if (row % ChunkPoints == 0) {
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
        double* kept = current_ + (row % ChunkPoints) * KeptCount;
        *kept++ = time;
        for (const int c : KeptComponents) *kept++ = state[static_cast<std::size_t>(c)];
        *kept++ = sample.ux;
        *kept++ = sample.uy;
        *kept++ = sample.uz;
        *kept++ = sample.throttle;
        *kept++ = sample.light;
        *kept++ = sample.power;
        *kept++ = sample.thrustShare;
        published_.store(++count_, std::memory_order_release);
        if (row == 0) helper_ = std::jthread([this](std::stop_token s) { Follow(s); });
    }

    // After the flight: the columns the flight's CSV shows, in its order.
    py::list Columns() {
        if (helper_.joinable()) {
            helper_.request_stop();
            helper_.join();
        }
        py::list columns;
        for (std::size_t k = 0; k < PointColumnCount; ++k)
            if (sim::Shown(sim::FlightCsvColumns[k], fp_)) columns.append(made_[k].Release());
        return columns;
    }

private:
    // Made at once, some 160 ns each: as many as a helper's start and its chunk cost.
    static constexpr std::size_t InlineRows = 1024;
    static constexpr std::size_t ChunkPoints = 8192;
    // The time thrusting too, which the transfer physics' velocity change is made of, and
    // the 3-D model's z and vz.
    static constexpr int KeptComponents[] = {sim::Mass, sim::VelX,       sim::VelY, sim::PosX,
                                             sim::PosY, sim::ThrustTime, sim::PosZ, sim::VelZ};
    // The time, the components, then the run's thrust state: direction and throttle, the
    // light, the thruster's power and its share of the thrust.
    static constexpr std::size_t KeptCount = 1 + std::size(KeptComponents) + 7;
    using Chunk = std::unique_ptr<double[]>;

    void MakeRow(double time, const sim::StateVector& state, const sim::PointSample& sample) {
        const sim::FlightCsvValues values = sim::FlightCsvRow(fp_, time, state, sample);
        for (std::size_t k = 0; k < PointColumnCount; ++k) made_[k].Push(values[k]);
    }

    void Follow(std::stop_token stop) {
        for (;;) {
            // Every row published before the stop is made after it.
            const bool last = stop.stop_requested();
            if (!MakeRows(published_.load(std::memory_order_acquire)) || last) return;
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, stop, std::chrono::milliseconds(1), [] { return false; });
        }
    }

    // False once abandoned.
    bool MakeRows(std::size_t upTo) {
        for (std::size_t row = madeRows_; row < upTo; ++row) {
            const std::size_t c = (row - InlineRows) / ChunkPoints, i = (row - InlineRows) % ChunkPoints;
            if (i == 0) {
                if (abandoned_.load(std::memory_order_relaxed)) return false;
                const std::lock_guard lock(mutex_);
                reading_ = kept_[c].get();
            }
            const double* kept = reading_ + i * KeptCount;
            sim::StateVector state{};
            for (std::size_t k = 0; k < std::size(KeptComponents); ++k)
                state[static_cast<std::size_t>(KeptComponents[k])] = kept[1 + k];
            const double* thrust = kept + 1 + std::size(KeptComponents);
            sim::PointSample sample{thrust[0], thrust[1], thrust[2], thrust[3]};
            sample.light = thrust[4];
            sample.power = thrust[5];
            sample.thrustShare = thrust[6];
            MakeRow(kept[0], state, sample);
            madeRows_ = row + 1;
            if (i + 1 == ChunkPoints) {
                const std::lock_guard lock(mutex_);
                spare_.push_back(std::move(kept_[c]));
            }
        }
        return true;
    }

    const sim::FlightParams& fp_;
    std::mutex mutex_;  // the list of kept chunks, which both threads change
    std::condition_variable_any wake_;
    std::vector<Chunk> kept_;
    std::vector<Chunk> spare_;  // used up, for the flight's next chunk
    std::atomic<bool> abandoned_{false};
    // The flight's thread and the helper each on a cache line of its own: a point a
    // microsecond would otherwise pull the line back and forth.
    alignas(64) double* current_ = nullptr;  // the flight's chunk
    std::size_t count_ = 0;                  // rows kept
    std::atomic<std::size_t> published_{0};
    // The flight thread's until the helper starts, then the helper's until it has ended.
    alignas(64) std::array<GrowingColumn, PointColumnCount> made_;
    const double* reading_ = nullptr;
    std::size_t madeRows_ = 0;
    std::jthread helper_;  // last: joined before the rest goes
};

}  // namespace veldarin_python
