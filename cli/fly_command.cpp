// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

#include "commands.h"
#include "flight_csv.h"
#include "outputs.h"
#include "plot.h"
#include "point_writers.h"
#include "signals.h"
#include "transfer_dynamics.h"

namespace cli {

namespace {

// The flight time and the radius so far on stderr, five times a second, while a flight
// flies; the last line stays.
class FlightProgress {
public:
    explicit FlightProgress(double radiusEnd) : radiusEnd_(radiusEnd) {
        thread_ = std::jthread([this](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            while (!wake.wait_for(lock, stop, std::chrono::milliseconds(200), [&stop] { return stop.stop_requested(); }))
                Show();
            Show();
            std::fputc('\n', stderr);
        });
    }
    ~FlightProgress() {
        thread_.request_stop();
        thread_.join();
    }
    void Point(double time, double radius) {
        time_.store(time, std::memory_order_relaxed);
        radius_.store(radius, std::memory_order_relaxed);
    }

private:
    void Show() const {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        const double day = time_.load(std::memory_order_relaxed) / 86400;
        const double km = radius_.load(std::memory_order_relaxed) / 1000;
        // A flight to a target orbit has no radius end unless given.
        if (std::isfinite(radiusEnd_))
            std::fprintf(stderr, "\rday %.2f, radius %.0f of %.0f km, %.1f s elapsed  ", day, km, radiusEnd_ / 1000,
                         elapsed);
        else
            std::fprintf(stderr, "\rday %.2f, radius %.0f km, %.1f s elapsed  ", day, km, elapsed);
        std::fflush(stderr);
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start_ = Clock::now();
    const double radiusEnd_;
    std::atomic<double> time_{0}, radius_{0};
    std::jthread thread_;
};

}  // namespace

void Say(const std::string& message) { std::fprintf(stderr, "veldarin-flight: %s\n", message.c_str()); }

ExitStatus FlyOne(const Options& o) {
    sim::FlightParams fp;
    if (!study::MakeParams(o.flight, fp)) {
        Say("the thrust is beyond the float64 range");
        return ExitStatus::Usage;
    }

    if (SameOutputs(o)) {
        Say("--plot and --output name the same file");
        return ExitStatus::Usage;
    }
    if (std::string error; !o.plot.empty() && !LoadPlotModule(error)) {
        Say(error + Untouched(o));
        return ExitStatus::Write;
    }
    FlightOutputs outputs(o);
    if (!outputs.Open()) {
        Say(outputs.Error());
        return ExitStatus::Write;
    }
    sim::SafeFile& out = outputs.Data();
    PointWriters writers(o, fp, out);
    if (std::string error = writers.Start(); !error.empty()) {
        outputs.Discard();
        Say(error + outputs.Untouched());
        return ExitStatus::Usage;
    }

    charts::PointReduction points(std::max(fp.RadiusBgn, PictureRadiusEnd(fp)));
    const study::PointSink write = writers.Points();
    study::PointSink sink = write;
    ThrustTrack thrust;
    const bool showsThrust = fp.physics.ChangesDynamics();
    // In 3-D: the inclination and the thrust out of the plane, reduced as the time charts are.
    charts::PointReduction plane = charts::PointReduction::TimeOnly();
    const bool showsPlane = fp.physics.Spatial();
    // Out of the equator, the path seen from above the start's plane too.
    const sim::StartPlane start(fp.physics);
    const bool tilted = showsPlane && std::abs(start.n[2]) < 1;
    charts::PointReduction inStartPlane(std::max(fp.RadiusBgn, PictureRadiusEnd(fp)));
    charts::PointReduction power = charts::PointReduction::TimeOnly();
    const bool showsPower = fp.physics.supply.on;
    if (!o.plot.empty())
        sink = [&](double time, const sim::StateVector& state, const sim::PointSample& sample, double radius,
                   double speed) {
            if (write) write(time, state, sample, radius, speed);
            points.Add(charts::MakePoint(time, state, radius, speed));
            // In 3-D the angle in the orbit's plane from the velocity (the CSV's thrust_in_deg), which
            // in the plane is the x-y angles' difference.
            const sim::FlightCsvPoint p =
                showsPlane ? sim::MakeFlightCsvPoint(fp, time, state, sample) : sim::FlightCsvPoint{};
            if (showsThrust)
                thrust.Add(time,
                           showsPlane ? p.thrustIn
                                      : AngleFromVelocity(std::atan2(sample.uy, sample.ux), state[sim::VelX],
                                                          state[sim::VelY]),
                           sample.throttle, sample.shadowed);
            if (showsPlane) {
                charts::FlightPoint angles{time, 0, 0, {}};
                angles.value[PlaneInclination] = p.orientation.inclination;
                angles.value[PlaneThrustOut] = sample.throttle > 0 ? p.thrustOut : NAN;
                plane.Add(angles);
            }
            if (tilted) {
                const double x = state[sim::PosX], y = state[sim::PosY], z = state[sim::PosZ];
                inStartPlane.Add({time,
                                  x * start.p[0] + y * start.p[1] + z * start.p[2],
                                  x * start.q[0] + y * start.q[1] + z * start.q[2],
                                  {}});
            }
            if (showsPower) {
                charts::FlightPoint drawn{time, 0, 0, {}};
                drawn.value[PowerOfPoint] = sample.power;
                power.Add(drawn);
            }
        };
    // The summary line goes to stdout, unless the data is there: then CSV and OEM leave it to
    // stderr, and text ends with its own summary line.
    const bool dataOnStdout = o.output.empty();
    const bool summaryIsData = o.format == Format::Summary;

    std::optional<FlightProgress> progress;
    const bool pointsOnTerminal = dataOnStdout && !summaryIsData && isatty(STDOUT_FILENO);
    if (isatty(STDERR_FILENO) && !pointsOnTerminal) {
        progress.emplace(fp.RadiusEnd);
        sink = [&progress, inner = sink](double time, const sim::StateVector& state, const sim::PointSample& sample,
                                         double radius, double speed) {
            progress->Point(time, radius);
            if (inner) inner(time, state, sample, radius, speed);
        };
    }
    const study::FlightResult result =
        study::Fly(o.flight, {o.maxEvaluations, &Interruption(), o.surfaceRadius, {}}, sink, writers.Crossings());
    progress.reset();

    FILE* summary = summaryIsData ? nullptr : !dataOnStdout ? stdout : o.format != Format::Text ? stderr : nullptr;
    auto showSummary = [&](std::string& error) {
        if (summary) std::fprintf(summary, "%s\n", study::SummaryLine(result).c_str());
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
        error = std::string("cannot write stdout: ") + std::strerror(errno);
        return false;
    };
    auto finish = [&](ExitStatus status) {
        std::string error;
        if (showSummary(error)) return status;
        Say(error);
        return ExitStatus::Write;
    };
    auto interrupted = [&](int signal) {
        outputs.Discard();
        Say("interrupted by signal " + std::to_string(signal) + outputs.Untouched());
        return finish(ExitStatus::RunError);
    };

    if (const int signal = Interrupted()) return interrupted(signal);
    if (o.format == Format::Text) out.Write(study::CountsLine(result) + "\n");
    if (summaryIsData) out.Write(study::SummaryLine(result) + "\n");
    if (result.end == sim::RunEnd::Fault) {
        // What stdout has shown stays shown; a file keeps its older contents.
        if (dataOnStdout) out.Commit();
        else out.Discard();
        outputs.Picture().Discard();
        Say(study::RunErrorText(result) + outputs.Untouched());
        return finish(ExitStatus::RunError);
    }
    if (std::string error = writers.Finish(); !error.empty()) {
        outputs.Discard();
        Say(error + outputs.Untouched());
        return finish(ExitStatus::RunError);
    }

    if (!o.plot.empty()) {
        std::string picture, error;
        const ExitStatus drawn =
            DrawFlight(o, fp, result, std::move(points), picture, error, &thrust, showsPlane ? &plane : nullptr,
                       showsPower ? &power : nullptr, tilted ? &inStartPlane : nullptr);
        if (const int signal = Interrupted()) return interrupted(signal);
        if (drawn != ExitStatus::Success) {
            outputs.Discard();
            Say(error + outputs.Untouched());
            return drawn;
        }
        outputs.Picture().Write(picture);
    }
    // Every output written and on the disk before any is replaced, the summary shown only
    // once nothing but the renames is left: all are replaced, or none.
    std::string error;
    if (!outputs.Finish()) {
        Say(outputs.Error());
        return ExitStatus::Write;
    }
    if (!showSummary(error)) {
        outputs.Discard();
        Say(error + outputs.Untouched());
        return ExitStatus::Write;
    }
    if (const int signal = Interrupted()) {
        outputs.Discard();
        Say("interrupted by signal " + std::to_string(signal) + outputs.Untouched());
        return ExitStatus::RunError;
    }
    if (!outputs.Commit()) {
        Say(outputs.Error());
        return ExitStatus::Write;
    }
    return FlightStatus(result);
}

}  // namespace cli
