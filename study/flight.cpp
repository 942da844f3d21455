// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "number_text.h"
#include "reference.h"
#include "study_dynamics.h"
#include "study_run.h"
#include "transfer_dynamics.h"

namespace study {

namespace {

// Keeps the last point, hands every point and crossing on, and stops the run on the
// evaluation limit or the stop flag.
class Watcher final : public sim::RunObserver {
public:
    Watcher(const FlyControl& control, const PointSink& sink, const CrossingSink& crossings)
        : stop_(control.stop),
          sink_(sink),
          crossings_(crossings),
          limit_(control.maxEvaluations ? control.maxEvaluations : UINT64_MAX) {}

    bool interrupted = false;
    std::optional<sim::Crossing> Last() const {
        if (!hasLast_) return std::nullopt;
        return sim::Crossing{lastTime_, lastState_, lastSample_};
    }

    void Sample(const sim::PointSample& sample) override {
        sample_ = sample;
        sampled_ = true;
    }
    void OutputPoint(double time, const sim::StateVector& state, double radius, double speed) override {
        // Kept by parts, the sample only where the run gives one: the window's flight pays no more per point.
        hasLast_ = true;
        lastTime_ = time;
        lastState_ = state;
        if (sampled_) lastSample_ = sample_;
        if (sink_) sink_(time, state, sample_, radius, speed);
    }
    void CrossingPoint(double time, const sim::StateVector& state) override {
        if (crossings_) crossings_(time, state, sample_);
    }
    bool Poll() override {
        if (stop_ && stop_->load(std::memory_order_relaxed) != 0) interrupted = true;
        return interrupted || ++evaluations_ >= limit_;
    }
    // Without sinks only the last point is kept (for the end's row).
    bool EveryPoint() const override { return static_cast<bool>(sink_) || static_cast<bool>(crossings_); }

private:
    const std::atomic<int>* stop_;
    const PointSink& sink_;
    const CrossingSink& crossings_;
    const std::uint64_t limit_;
    std::uint64_t evaluations_ = 0;
    sim::PointSample sample_;  // of the point the run tells next
    bool sampled_ = false;
    bool hasLast_ = false;
    double lastTime_ = 0;
    sim::StateVector lastState_{};
    sim::PointSample lastSample_{};
};

}  // namespace

std::string SetMaxEvaluations(std::uint64_t& limit, std::string_view text, std::string_view shown) {
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, limit);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || limit == 0)
        return "--max-evaluations takes a whole number above 0, not " + std::string(shown);
    return {};
}

std::string SetSurfaceRadius(double& radius, std::string_view text, std::string_view shown) {
    const auto number = sim::TextToNumber(text, '.');
    if (!number || !(*number > 0)) return "--surface-radius takes a number above 0, not " + std::string(shown);
    radius = *number;
    return {};
}

namespace {

// Edelbaum's spiral is the transfer's when the thrust is along a near-circular motion in a
// point-mass field that never stops: the window's law at 180 degrees, or prograde steering
// (whose Tetta plays no part), without J2, the shadow or a target orbit.
std::optional<double> Reference(const sim::FlightParams& params) {
    const sim::Physics& ph = params.physics;
    if (ph.j2 || ph.shadow || ph.HasDuty() || ph.supply.Varies()) return std::nullopt;
    // Edelbaum's law flies his transfer, the inclination's part included.
    if (ph.steering == sim::Steering::Edelbaum) return sim::EdelbaumSeconds(params);
    if (ph.HasTarget()) return std::nullopt;
    if (ph.steering == sim::Steering::RadialAngle) return sim::EdelbaumSeconds(params);
    if (ph.steering != sim::Steering::Prograde) return std::nullopt;
    sim::FlightParams along = params;
    along.Tetta = sim::Pi;
    return sim::EdelbaumSeconds(along);
}

// The result of a run of either integrator over Dynamics.
template <class Dynamics, class Run>
FlightResult FlyOn(Run& run, const Watcher& watcher, const sim::FlightParams& params) {
    FlightResult result;
    result.end = run.MainCalculation();
    result.interrupted = watcher.interrupted;
    result.counts = run.Counts();
    result.flightTime = run.FlightTime();
    result.reference = Reference(params);
    result.events = run.Events();
    const sim::Crossing* crossing = sim::EndCrossing(result.end, result.events);
    const std::optional<sim::Crossing> last = watcher.Last();
    const sim::Crossing end = crossing ? *crossing
                              : last   ? *last
                                       : sim::Crossing{0, sim::StartState(params), sim::StartSample(params)};
    result.endRow = sim::FlightCsvRow(params, end.time, end.state, end.sample);
    if constexpr (sim::ComponentsOf<Dynamics>() > sim::CompCount) {
        result.thrustSeconds = end.state[sim::ThrustTime];
        result.shadowSeconds = end.state[sim::ShadowTime];
        if (params.physics.Conical()) result.penumbraSeconds = end.sample.penumbraSeconds;
        const sim::PowerSupply& supply = params.physics.supply;
        // The flow is 2 eta P / ve^2 at each moment: the energy drawn is the propellant's ve^2 / (2 eta).
        if (supply.on && end.state[sim::ThrustTime] > 0)
            result.meanPower = (params.Mass0 - end.state[sim::Mass]) * (params.ExhaustVel * params.ExhaustVel) /
                               (2 * supply.efficiency) / end.state[sim::ThrustTime];
    }
    result.spatial = params.physics.Spatial();
    result.power = params.physics.supply.on;
    return result;
}

}  // namespace

FlightResult Fly(const sim::FlightParams& params, int discret, const FlyControl& control, const PointSink& sink,
                 const CrossingSink& crossings) {
    Watcher watcher(control, sink, crossings);
    auto onDop853 = [&]<class Dynamics>(const Dynamics& dynamics) {
        const sim::StudyTolerances tol{Dop853Rtol(control.integration, static_cast<int>(params.Accuracy)),
                                       control.integration.atol};
        sim::StudyRunOf<Dynamics> run(params, dynamics, discret, watcher, tol, control.surfaceRadius);
        return FlyOn<Dynamics>(run, watcher, params);
    };
    auto onMerson = [&]<class Dynamics>(const Dynamics& dynamics) {
        sim::FlightRunOf<Dynamics> run(params, dynamics, discret, watcher, control.surfaceRadius);
        return FlyOn<Dynamics>(run, watcher, params);
    };
    const bool dop853 = control.integration.integrator == Integrator::Dop853;
    if (params.physics.Spatial()) {
        const sim::SpatialDynamics dynamics(params);
        return dop853 ? onDop853(dynamics) : onMerson(dynamics);
    }
    if (params.physics.ChangesDynamics()) {
        const sim::TransferDynamics dynamics(params);
        return dop853 ? onDop853(dynamics) : onMerson(dynamics);
    }
    // The window's equations; on DOP853 the same model from x/r and y/r.
    if (dop853) return onDop853(sim::StudyDynamics(params));
    sim::FlightRun run(params, discret, watcher, control.surfaceRadius);
    return FlyOn<sim::FixedAngleDynamics>(run, watcher, params);
}

FlightResult Fly(const FlightSetup& setup, const FlyControl& control, const PointSink& sink,
                 const CrossingSink& crossings) {
    sim::FlightParams params;
    MakeParams(setup, params);
    FlyControl flight = control;
    flight.integration = setup.integration;
    return Fly(params, setup.discret, flight, sink, crossings);
}

const char* EndName(sim::RunEnd end) {
    switch (end) {
    case sim::RunEnd::OutOfFuel: return "fuel";
    case sim::RunEnd::TargetRadius: return "radius";
    case sim::RunEnd::TimeLimit: return "time";
    case sim::RunEnd::Fault: return "fault";
    case sim::RunEnd::Stopped: return "stopped";
    case sim::RunEnd::Surface: return "surface";
    case sim::RunEnd::TargetOrbit: return "orbit";
    case sim::RunEnd::LawEnd: return "law";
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

namespace {

std::optional<double> TimeOf(const std::optional<sim::Crossing>& c) {
    return c ? std::optional<double>(c->time) : std::nullopt;
}

}  // namespace

std::vector<SummaryField> SummaryFields(const FlightResult& r) {
    // The spiral's time is that of the crossing, which the end's output point comes after.
    std::optional<double> error;
    if (r.reference && r.events.target) error = (r.events.target->time - *r.reference) / *r.reference;
    // Edelbaum's law: against its own end, after his velocity change.
    if (r.reference && r.end == sim::RunEnd::LawEnd && r.events.orbit)
        error = (r.events.orbit->time - *r.reference) / *r.reference;
    std::vector<SummaryField> fields = {
        {"reference_seconds", r.reference},
        {"reference_error", error},
        {"target_s", TimeOf(r.events.target)},
        {"fuel_s", TimeOf(r.events.fuel)},
        {"min_radius_m", r.events.minRadius},
        {"a_m", r.endRow[CsvColumn("a_m")]},
        {"e", r.endRow[CsvColumn("e")]},
        {"dv_m_s", r.endRow[CsvColumn("dv_m_s")]},
        {"propellant_kg", r.endRow[CsvColumn("propellant_kg")]},
    };
    if (r.thrustSeconds) {
        fields.push_back({"thrust_s", r.thrustSeconds});
        fields.push_back({"shadow_s", r.shadowSeconds});
    }
    if (r.penumbraSeconds) fields.push_back({"penumbra_s", r.penumbraSeconds});
    if (r.power) fields.push_back({"mean_power_w", r.meanPower});
    if (r.spatial) {
        fields.push_back({"i_deg", r.endRow[CsvColumn("i_deg")]});
        fields.push_back({"raan_deg", r.endRow[CsvColumn("raan_deg")]});
    }
    return fields;
}

std::string SummaryLine(const FlightResult& r) {
    std::string line = CountsLine(r);
    for (const SummaryField& field : SummaryFields(r))
        line += std::string(" ") + field.name + "=" + (field.value ? sim::NumberToText(*field.value, '.') : "n/a");
    return line;
}

std::string RunErrorText(const FlightResult& r) {
    return "run error after " + std::to_string(r.counts.evaluations) +
           " evaluations: a value left the float64 range (a division by zero, an overflow or an invalid "
           "operation)";
}

}  // namespace study
