// SPDX-License-Identifier: GPL-3.0-or-later
// What both runs (the window's Merson run, flight_run.h, and the study run on DOP853,
// study_run.h) keep and hand on: the crossings, the counts, the components a dynamics
// integrates and the thrust state it samples.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "events.h"
#include "flight_params.h"
#include "run_observer.h"

namespace sim {

// The state components a dynamics integrates: 1..5, or 1..Components of its own.
template <class Dynamics>
constexpr int ComponentsOf() {
    if constexpr (requires { Dynamics::Components; }) return Dynamics::Components;
    return CompCount;
}

// A moment of the flight between output points, found by stepping again from the start of
// the step that passed it.
struct Crossing {
    double time = 0;  // s
    StateVector state{};
    PointSample sample{};  // the run's thrust state there
};

// The thrust state a dynamics has at (time, state) with its switches as they stand; none
// for a dynamics without (the window's).
template <class Dynamics>
PointSample SampleOf(const Dynamics& dynamics, double time, const StateVector& state) {
    if constexpr (requires { dynamics.Sample(time, state); }) return dynamics.Sample(time, state);
    return {};
}
template <class Dynamics>
constexpr bool HasSamples() {
    return requires(const Dynamics& d, const StateVector& s) { d.Sample(0.0, s); };
}

// What the run notes besides its output points. A crossing is kept when the flight passed
// it before its end, or when it is the end: the target radius at its first passage, the
// fuel bound (less than a tenth of the start mass) and the surface radius.
struct RunEvents {
    std::optional<Crossing> target;
    std::optional<Crossing> fuel;
    std::optional<Crossing> surface;
    std::optional<Crossing> orbit;  // the target orbit or the law's end: the dynamics' End row
    double minRadius = 0;           // m, of the start and every accepted state
    std::uint64_t evaluations = 0;  // spent finding the crossings, not among the run's counts
    std::uint64_t restarts = 0;     // steps restarted at an event of the dynamics
};

// The crossing the flight ended on, if it ended on one.
inline const Crossing* EndCrossing(RunEnd end, const RunEvents& events) {
    const std::optional<Crossing>* c = end == RunEnd::TargetRadius  ? &events.target
                                       : end == RunEnd::OutOfFuel   ? &events.fuel
                                       : end == RunEnd::Surface     ? &events.surface
                                       : end == RunEnd::TargetOrbit ? &events.orbit
                                       : end == RunEnd::LawEnd      ? &events.orbit
                                                                    : nullptr;
    return c && *c ? &**c : nullptr;
}

// The crossings a run has found, row by row of its event table, what its end keeps of them
// and which of them the observer has been told: one book for the window's run and the study run.
struct CrossingBook {
    std::array<std::optional<Crossing>, EventTable::Capacity> found{};  // whether the end keeps them or not
    std::array<std::optional<Crossing>, EventTable::Capacity> kept{};   // what the end keeps
    std::array<bool, EventTable::Capacity> told{};
    bool any = false;      // a crossing in found: the output points have crossings to tell
    bool samples = false;  // the dynamics has a thrust state: each crossing's goes first
    double toldTime = 0;   // s, of the latest row the observer has: the start, a point, a crossing

    void Found(std::size_t row, const Crossing& crossing) {
        found[row] = crossing;
        any = true;
    }
    // At the end, at endTime of a run going in `direction` (+1 or -1): an End row's crossing is
    // the end, a noted one is kept when it was passed before the end. The kept ones go into
    // events by their rows.
    void Keep(const EventTable& table, RunEnd end, double endTime, double direction, RunEvents& events) {
        for (std::size_t i = 0; i < table.count; ++i) {
            const EventRow& row = table.rows[i];
            const std::optional<Crossing>& c = found[i];
            const bool keeps = c && (row.action == EventAction::End || end == row.end ||
                                     (direction > 0 ? c->time <= endTime : c->time >= endTime));
            kept[i] = keeps ? c : std::nullopt;
            if (row.kind == EventKind::Target) events.target = kept[i];
            if (row.kind == EventKind::Fuel) events.fuel = kept[i];
            if (row.kind == EventKind::Surface) events.surface = kept[i];
            if (row.end == RunEnd::TargetOrbit || row.end == RunEnd::LawEnd) events.orbit = kept[i];
        }
    }
    // Tells the observer, in time order, the crossings (the kept ones, or all found) up to
    // `until` not told yet. One at the time of a row the observer has or is about to get
    // (the start, an output point) is that row and is not told apart.
    void Tell(const EventTable& table, double direction, double until, bool onlyKept, RunObserver& observer) {
        if (!any) return;
        const auto& crossings = onlyKept ? kept : found;
        for (;;) {
            int next = -1;
            for (std::size_t i = 0; i < table.count; ++i) {
                const std::optional<Crossing>& c = crossings[i];
                if (told[i] || !table.rows[i].told || !c || direction * (c->time - until) > 0) continue;
                if (next < 0 || direction * (c->time - crossings[next]->time) < 0) next = static_cast<int>(i);
            }
            if (next < 0) return;
            told[next] = true;
            const Crossing& c = *crossings[next];
            if (c.time == until || c.time == toldTime) continue;
            if (samples) observer.Sample(c.sample);
            observer.CrossingPoint(c.time, c.state);
            toldTime = c.time;
        }
    }
};

struct RunCounts {
    std::uint64_t points = 0;
    std::uint64_t steps = 0;
    std::uint64_t rejected = 0;
    std::uint64_t backward = 0;
    std::uint64_t evaluations = 0;
};

// The radius of a state, of as many components as the run integrates: the window's and the
// planar transfer's by x and y alone, so that their arithmetic stays as it was.
template <int Comps>
double RadiusOf(const StateVector& s) {
    if constexpr (Comps > PlanarCompCount) return std::sqrt(s[PosX] * s[PosX] + s[PosY] * s[PosY] + s[PosZ] * s[PosZ]);
    return std::sqrt(s[PosX] * s[PosX] + s[PosY] * s[PosY]);
}
template <int Comps>
double SpeedOf(const StateVector& s) {
    if constexpr (Comps > PlanarCompCount) return std::sqrt(s[VelX] * s[VelX] + s[VelY] * s[VelY] + s[VelZ] * s[VelZ]);
    return std::sqrt(s[VelX] * s[VelX] + s[VelY] * s[VelY]);
}

}  // namespace sim
