// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight.h"

#include <charconv>
#include <cstdint>

#include "number_text.h"
#include "reference.h"

namespace study {

namespace {

// Keeps the last point's radius and mass, hands every point on, and stops the run on
// the evaluation limit or the stop flag.
class Watcher final : public sim::RunObserver {
public:
    Watcher(const FlyControl& control, const PointSink& sink)
        : stop_(control.stop), sink_(sink), limit_(control.maxEvaluations ? control.maxEvaluations : UINT64_MAX) {}

    bool havePoint = false;
    bool interrupted = false;
    double lastRadius = 0, lastMass = 0;

    void OutputPoint(double time, const sim::StateVector& state, double radius, double speed) override {
        havePoint = true;
        lastRadius = radius;
        lastMass = state[sim::Mass];
        if (sink_) sink_(time, state, radius, speed);
    }
    bool Poll() override {
        if (stop_ && stop_->load(std::memory_order_relaxed) != 0) interrupted = true;
        return interrupted || ++evaluations_ >= limit_;
    }

private:
    const std::atomic<int>* stop_;
    const PointSink& sink_;
    const std::uint64_t limit_;
    std::uint64_t evaluations_ = 0;
};

}  // namespace

std::string SetMaxEvaluations(std::uint64_t& limit, std::string_view text, std::string_view shown) {
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, limit);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || limit == 0)
        return "--max-evaluations takes a whole number above 0, not " + std::string(shown);
    return {};
}

FlightResult Fly(const sim::FlightParams& params, int discret, const FlyControl& control, const PointSink& sink) {
    Watcher watcher(control, sink);
    sim::FlightRun run(params, discret, watcher);
    FlightResult result;
    result.end = run.MainCalculation();
    result.interrupted = watcher.interrupted;
    result.counts = run.Counts();
    result.flightTime = run.FlightTime();
    result.mass0 = params.Mass0;
    result.radius = watcher.havePoint ? watcher.lastRadius : params.RadiusBgn;
    result.mass = watcher.havePoint ? watcher.lastMass : params.Mass0;
    result.reference = sim::EdelbaumSeconds(params);
    return result;
}

const char* EndName(sim::RunEnd end) {
    switch (end) {
    case sim::RunEnd::OutOfFuel: return "fuel";
    case sim::RunEnd::TargetRadius: return "radius";
    case sim::RunEnd::TimeLimit: return "time";
    case sim::RunEnd::Fault: return "fault";
    case sim::RunEnd::Stopped: return "stopped";
    }
    return "?";
}

std::string CountsLine(const FlightResult& r) {
    const sim::RunCounts& c = r.counts;
    return std::string("end=") + EndName(r.end) + " points=" + std::to_string(c.points) +
           " steps=" + std::to_string(c.steps) + " rejected=" + std::to_string(c.rejected) +
           " backward=" + std::to_string(c.backward) + " evaluations=" + std::to_string(c.evaluations) +
           " seconds=" + sim::NumberToText(r.flightTime, '.');
}

std::string SummaryLine(const FlightResult& r) {
    std::string line = CountsLine(r);
    if (!r.reference) return line + " reference_seconds=n/a reference_error=n/a";
    line += " reference_seconds=" + sim::NumberToText(*r.reference, '.');
    // Only a flight that reached its target has a flight time to compare.
    if (r.end != sim::RunEnd::TargetRadius) return line + " reference_error=n/a";
    line += " reference_error=" + sim::NumberToText((r.flightTime - *r.reference) / *r.reference, '.');
    return line;
}

std::string RunErrorText(const FlightResult& r) {
    return "run error after " + std::to_string(r.counts.evaluations) +
           " evaluations: a value left the float64 range (a division by zero, an overflow or an invalid "
           "operation)";
}

}  // namespace study
