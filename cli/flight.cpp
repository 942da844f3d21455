// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight.h"

#include <atomic>
#include <csignal>

#include "number_text.h"
#include "reference.h"

namespace cli {

namespace {

std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) { caughtSignal.store(signal, std::memory_order_relaxed); }

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int Interrupted() { return caughtSignal.load(std::memory_order_relaxed); }

void FlightWindow::OutputValues(double time, const sim::StateVector& state, double radius, double speed) {
    havePoint = true;
    lastRadius = radius;
    lastMass = state[sim::Mass];
    if (sink_) sink_(*this, time, state, radius, speed);
}

bool FlightWindow::ProcessEvents() {
    ++evaluations_;
    if (Interrupted() != 0) interrupted = true;
    // The run honours the request right after this evaluation, as it would a confirmed Stop.
    if (interrupted || (maxEvaluations_ != 0 && evaluations_ >= maxEvaluations_)) fp_.StopRequested = sim::BoolTrue;
    return true;
}

bool ReadFlight(const FlightSetup& setup, sim::FlightParams& fp) {
    fp.ConstAccelMode = setup.constant ? sim::BoolTrue : sim::BoolFalse;
    fp.StopRequested = sim::BoolFalse;
    return sim::Read(fp, setup.texts, setup.accuracy, '.');
}

FlightResult Fly(sim::FlightParams& fp, int discret, std::uint64_t maxEvaluations, FlightWindow::PointSink sink) {
    FlightWindow window(fp, discret, maxEvaluations, std::move(sink));
    sim::FlightRun run(fp, window);
    FlightResult result;
    result.end = run.MainCalculation();
    result.interrupted = window.interrupted;
    result.counts = run.Counts();
    result.flightTime = run.FlightTime();
    result.mass0 = fp.Mass0;
    result.radius = window.havePoint ? window.lastRadius : fp.RadiusBgn;
    result.mass = window.havePoint ? window.lastMass : fp.Mass0;
    result.reference = sim::EdelbaumSeconds(fp);
    return result;
}

const char* EndName(sim::RunEnd end) {
    switch (end) {
    case sim::RunEnd::OutOfFuel: return "fuel";
    case sim::RunEnd::TargetRadius: return "radius";
    case sim::RunEnd::TimeLimit: return "time";
    case sim::RunEnd::Fault: return "fault";
    case sim::RunEnd::Stopped: return "stopped";
    case sim::RunEnd::Unloaded: return "unloaded";
    }
    return "?";
}

int ExitStatus(const FlightResult& result) {
    if (result.interrupted) return 1;
    switch (result.end) {
    case sim::RunEnd::TargetRadius: return 0;
    case sim::RunEnd::OutOfFuel: return 3;
    case sim::RunEnd::TimeLimit: return 4;
    case sim::RunEnd::Stopped: return 5;
    case sim::RunEnd::Fault:
    case sim::RunEnd::Unloaded: return 1;
    }
    return 1;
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

}  // namespace cli
