// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <numbers>
#include <optional>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "number_text.h"
#include "orbit.h"
#include "signals.h"

namespace cli {

namespace {

// The inputs the flight's model uses, in the options' order: "radius-bgn 6578140, ...".
std::string Inputs(const Options& o) {
    std::string parts;
    const study::FlightOption* model = study::FindFlightOption("model");
    for (const study::FlightOption& option : study::FlightOptions) {
        // The model is said before; the physics options only where set, so that a flight of
        // the window's physics keeps its title; an input the flight flies without is not one.
        if (!study::UnusedText(option, o.flight).empty() || &option == model || !study::IsSet(o.flight, option))
            continue;
        const double value = study::OptionValue(o.flight, option);
        if (option.kind == study::OptionKind::Switch && value == 0) continue;
        if (!parts.empty()) parts += ", ";
        parts += option.name;
        if (option.kind == study::OptionKind::Number)
            parts += ' ' + (std::isfinite(value) ? sim::NumberToText(value, '.') : std::string("none"));
        if (option.kind == study::OptionKind::Slider) parts += ' ' + std::to_string(static_cast<int>(value));
        if (option.kind == study::OptionKind::Choice)
            parts += ' ' + study::ChoiceWord(option, static_cast<std::size_t>(value));
        if (option.kind == study::OptionKind::Pair) parts += ' ' + option.text(o.flight);
    }
    return parts;
}

std::string Ending(const study::FlightResult& r) {
    char days[64];
    std::snprintf(days, sizeof days, "%.2f days", r.flightTime / charts::DaySeconds);
    switch (r.end) {
    case sim::RunEnd::TargetRadius: return std::string("target radius reached after ") + days;
    case sim::RunEnd::TargetOrbit: return std::string("target orbit reached after ") + days;
    case sim::RunEnd::LawEnd: return std::string("Edelbaum's velocity change flown after ") + days;
    case sim::RunEnd::OutOfFuel: return std::string("out of fuel after ") + days;
    case sim::RunEnd::TimeLimit: return std::string("time limit reached after ") + days;
    case sim::RunEnd::Stopped:
        return "stopped after " + std::to_string(r.counts.evaluations) + " evaluations, " + days;
    case sim::RunEnd::Surface: return std::string("below the surface radius after ") + days;
    case sim::RunEnd::Fault: break;
    }
    return std::string("run error after ") + days;
}

// The target orbit of the flight. The target names no orientation: its periapsis goes toward
// the flight's end's osculating one, and in 3-D its line of nodes is the end's too, its
// inclination the target's (the end's where the flight has none).
std::optional<charts::TargetOrbit> TargetOf(const Options& o, const study::FlightResult& r) {
    const sim::Physics& physics = o.flight.physics;
    if (!(physics.targetA > 0)) return std::nullopt;
    const auto& row = r.endRow;
    const double x = row[study::CsvColumn("x_m")], y = row[study::CsvColumn("y_m")];
    const double vx = row[study::CsvColumn("vx_m_s")], vy = row[study::CsvColumn("vy_m_s")];
    if (physics.Spatial()) {
        sim::StateVector end{};
        end[sim::PosX] = x, end[sim::PosY] = y, end[sim::VelX] = vx, end[sim::VelY] = vy;
        end[sim::PosZ] = row[study::CsvColumn("z_m")], end[sim::VelZ] = row[study::CsvColumn("vz_m_s")];
        const sim::OrbitAngles angles = sim::Orientation(end);
        // Edelbaum's law without a target inclination keeps the start's.
        const double inclination = physics.HasTargetI()                          ? physics.targetI
                                   : physics.steering == sim::Steering::Edelbaum ? physics.inclination
                                                                                 : angles.inclination;
        constexpr double Radians = std::numbers::pi / 180;
        return charts::TargetOrbit{physics.targetA, physics.targetE, angles.argp * Radians, inclination * Radians,
                                   angles.raan * Radians};
    }
    const double radius = std::hypot(x, y), rv = x * vx + y * vy;
    const double k = vx * vx + vy * vy - sim::EarthMu / radius;
    const double ex = k * x - rv * vx, ey = k * y - rv * vy;
    return charts::TargetOrbit{physics.targetA, physics.targetE, ex == 0 && ey == 0 ? 0 : std::atan2(ey, ex)};
}

// Loaded once, before the flight, and never closed.
charts::DrawPictureFunction drawPicture = nullptr;

enum ChildEnd : int { Drawn = 0, NotDrawn = 1, NoMemory = 2, PipeBroken = 3 };

charts::DrawFrontFunction drawFront = nullptr;

// In the drawing process: the picture's bytes into `fd`, and how it went as the status.
[[noreturn]] void DrawInChild(const std::function<bool(std::string&)>& draw, int fd) {
    int end = Drawn;
    try {
        std::string bytes;
        if (!draw(bytes)) end = NotDrawn;
        for (std::size_t done = 0; end == Drawn && done < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno != EINTR) end = PipeBroken;
            if (n > 0) done += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        end = NoMemory;
    }
    _exit(end);
}

}  // namespace

double AngleFromVelocity(double thrustRadians, double vx, double vy) {
    if (vx == 0 && vy == 0) return 0;
    double degrees = (thrustRadians - std::atan2(vy, vx)) * (180 / std::numbers::pi);
    degrees = std::remainder(degrees, 360.0);
    return degrees == -180 ? 180 : degrees;
}

void ThrustTrack::Envelope::Take(const Sample& s) {
    if (!has) {
        has = true;
        first = low = high = last = s;
        return;
    }
    last = s;
    if (s.value < low.value) low = s;
    if (s.value > high.value) high = s;
}

void ThrustTrack::Envelope::Join(const Envelope& later) {
    if (!later.has) return;
    if (!has) {
        *this = later;
        return;
    }
    last = later.last;
    if (later.low.value < low.value) low = later.low;
    if (later.high.value > high.value) high = later.high;
}

void ThrustTrack::Add(double time, double degrees, double throttle, bool dark) {
    const long long index = static_cast<long long>(std::floor(time / width_));
    if (buckets_.empty() || buckets_.back().index != index) {
        buckets_.push_back({});
        buckets_.back().index = index;
        buckets_.back().firstTime = time;
        if (buckets_.size() > MaxBuckets) Merge();
    }
    Bucket& b = buckets_.back();
    b.lastTime = time;
    ++(dark ? b.dark : b.lit);
    b.throttle.Take({time, throttle, false});
    throttled_ = throttled_ || (throttle > 0 && throttle < 1);
    if (!(throttle > 0)) {
        offSinceSample_ = true;
        return;
    }
    const Sample sample{time, degrees, offSinceSample_};
    offSinceSample_ = false;
    b.broken = b.broken || (b.angle.has && sample.breakBefore);
    b.angle.Take(sample);
}

void ThrustTrack::Merge() {
    width_ *= 2;
    std::vector<Bucket> merged;
    for (const Bucket& b : buckets_) {
        const long long index = static_cast<long long>(std::floor(b.firstTime / width_));
        if (merged.empty() || merged.back().index != index) {
            merged.push_back(b);
            merged.back().index = index;
            continue;
        }
        Bucket& m = merged.back();
        m.lastTime = b.lastTime;
        m.lit += b.lit;
        m.dark += b.dark;
        m.broken = m.broken || b.broken || (m.angle.has && b.angle.has && b.angle.first.breakBefore);
        m.angle.Join(b.angle);
        m.throttle.Join(b.throttle);
    }
    buckets_ = std::move(merged);
}

void ThrustTrack::Into(charts::FlightPicture& picture) const {
    constexpr double Gap = std::numeric_limits<double>::quiet_NaN();
    // The first, least, largest and last sample of each bucket in time order.
    auto inOrder = [](const Envelope& e) {
        std::array<Sample, 4> kept = {e.first, e.low, e.high, e.last};
        std::sort(kept.begin() + 1, kept.begin() + 3, [](const Sample& x, const Sample& y) { return x.time < y.time; });
        return kept;
    };
    std::optional<double> previous;
    for (const Bucket& b : buckets_) {
        if (!b.angle.has) continue;
        std::array<Sample, 4> kept = inOrder(b.angle);
        // A break inside a bucket whose place is lost goes before its last sample.
        kept[3].breakBefore = kept[3].breakBefore || b.broken;
        double shownTime = -1;
        for (const Sample& s : kept) {
            if (s.time == shownTime) continue;
            shownTime = s.time;
            // A line across the wrap at ±180° or across a stretch without thrust would
            // draw a direction the thrust never had.
            if (previous && (s.breakBefore || std::abs(s.value - *previous) > 180))
                picture.thrustAngle.emplace_back(s.time, Gap);
            picture.thrustAngle.emplace_back(s.time, s.value);
            previous = s.value;
        }
    }
    if (throttled_)
        for (const Bucket& b : buckets_) {
            double shownTime = -1;
            for (const Sample& s : inOrder(b.throttle)) {
                if (s.time == shownTime) continue;
                shownTime = s.time;
                picture.throttle.emplace_back(s.time, s.value);
            }
        }
    // Each bucket's share in the shadow, in sixteenths rounded up, so that a bucket with any
    // shadow shows, as one stretch with its neighbours of the same share; a bucket reaches
    // to the next one's start.
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const Bucket& b = buckets_[i];
        const double share = std::ceil(16.0 * static_cast<double>(b.dark) / static_cast<double>(b.lit + b.dark)) / 16;
        const double to = i + 1 < buckets_.size() ? buckets_[i + 1].firstTime : b.lastTime;
        if (share == 0) continue;
        if (!picture.shadow.empty() && picture.shadow.back().share == share && picture.shadow.back().to == b.firstTime)
            picture.shadow.back().to = to;
        else
            picture.shadow.push_back({b.firstTime, to, share});
    }
}

std::filesystem::path ModulePath(const char* name) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    const std::filesystem::path beside = folder / name;
    if (std::filesystem::exists(beside, error)) return beside;
    return folder / VELDARIN_MODULES_FROM_BINDIR / name;
}

bool LoadPlotModule(std::string& error) {
    if (drawPicture) return true;
    const std::string path = ModulePath(VELDARIN_PLOT_MODULE_NAME).string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = std::string("cannot load the plotting module: ") + dlerror();
        return false;
    }
    drawPicture = reinterpret_cast<charts::DrawPictureFunction>(dlsym(module, charts::DrawPictureSymbol));
    drawFront = reinterpret_cast<charts::DrawFrontFunction>(dlsym(module, charts::DrawFrontSymbol));
    if (!drawPicture || !drawFront) {
        error = "cannot load the plotting module: " + path + " has no " +
                (drawPicture ? charts::DrawFrontSymbol : charts::DrawPictureSymbol);
        drawPicture = nullptr;
        return false;
    }
    return true;
}

double PictureRadiusEnd(const sim::FlightParams& fp) {
    return std::isfinite(fp.RadiusEnd) ? fp.RadiusEnd : fp.physics.targetA * (1 + fp.physics.targetE);
}

ExitStatus DrawFlight(const Options& o, const sim::FlightParams& fp, const study::FlightResult& result,
                      charts::PointReduction points, std::string& bytes, std::string& error, const ThrustTrack* thrust,
                      const charts::PointReduction* plane, const charts::PointReduction* power,
                      const charts::PointReduction* inStartPlane) {
    if (!LoadPlotModule(error)) return ExitStatus::Write;
    charts::FlightPicture picture;
    const study::Model model = study::ModelOf(o.flight);
    picture.title = std::string(model == study::Model::Constant ? "constant acceleration"
                                : model == study::Model::Power  ? "solar-electric"
                                                                : "variable mass") +
                    " — " + Inputs(o) + " — " + Ending(result);
    picture.radiusBgn = fp.RadiusBgn;
    // Without a radius end (a target orbit's flight) no circle for it: the target orbit is
    // drawn instead, and scales the trajectory.
    picture.radiusEnd = std::isfinite(fp.RadiusEnd) ? fp.RadiusEnd : 0;
    picture.target = TargetOf(o, result);
    picture.titles = {"time, days", "x, km", "y, km", {"radius, km", "speed, km/s", "mass, kg", "semi-major axis, km", "eccentricity"}};
    picture.points = std::move(points);
    if (thrust && !thrust->empty()) {
        thrust->Into(picture);
        picture.thrustTitle = "thrust from velocity, °";
        picture.throttleTitle = "throttle";
    }
    if (plane && !plane->empty()) {
        picture.inclination = plane->Series(PlaneInclination);
        picture.thrustOut = plane->Series(PlaneThrustOut);
        picture.planeTitle = "orbit plane, °";
        picture.inclinationName = "inclination";
        picture.thrustOutName = "thrust out of the plane";
        const sim::StartPlane start(fp.physics);
        picture.startPlane = {start.p, start.q};
        picture.startName = "start circle";
        if (picture.target) picture.targetName = "target orbit (the end's line of nodes and periapsis)";
        if (inStartPlane && !inStartPlane->empty()) {
            picture.startPlanePath = *inStartPlane;
            picture.startPlaneX = "toward the start, km";
            picture.startPlaneY = "in the start's plane, km";
        }
    }
    if (power && !power->empty()) {
        picture.power = power->Series(PowerOfPoint);
        picture.powerTitle = "thruster power, kW";
    }

    return DrawApart([&](std::string& out) { return drawPicture(picture, o.plotFormat, out); }, bytes, error);
}

ExitStatus DrawApart(const std::function<bool(std::string&)>& draw, std::string& bytes, std::string& error) {
    // Drawn by a process of its own, which a signal ends at once and whose memory, however
    // a failure takes it, is not the program's.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("cannot start drawing the picture: ") + std::strerror(errno);
        return ExitStatus::RunError;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        DrawInChild(draw, ends[1]);
    }
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        error = std::string("cannot start drawing the picture: ") + std::strerror(errno);
        return ExitStatus::RunError;
    }
    char buffer[1 << 16];
    for (;;) {
        if (Interrupted()) {
            kill(child, SIGKILL);
            break;
        }
        pollfd ready{ends[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (Interrupted()) return ExitStatus::RunError;
    if (WIFEXITED(status) && WEXITSTATUS(status) == Drawn) return ExitStatus::Success;
    if (WIFEXITED(status) && WEXITSTATUS(status) == NotDrawn) {
        error = "cannot draw the picture";
        return ExitStatus::Write;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == NoMemory) error = "out of memory while drawing the picture";
    else if (WIFSIGNALED(status)) error = "the drawing of the picture ended by signal " + std::to_string(WTERMSIG(status));
    else error = "the drawing of the picture failed";
    return ExitStatus::RunError;
}

ExitStatus DrawFront(const Options& o, const tune::Tuning& tuning, const std::vector<std::string>& front,
                     std::string& bytes, std::string& error) {
    if (!LoadPlotModule(error)) return ExitStatus::Write;
    charts::FrontPicture picture;
    picture.title = std::string(o.flight.constant ? "constant acceleration" : "variable mass") + " — tuned ";
    for (const tune::Range& r : tuning.ranges)
        picture.title += std::string(r.option->name) + " " + sim::NumberToText(r.from, '.') + " to " +
                         sim::NumberToText(r.to, '.') + (&r == &tuning.ranges.back() ? "" : ", ");
    picture.title +=
        " — the Pareto front of " + std::to_string(front.size()) + (front.size() == 1 ? " flight" : " flights");
    // Days read better than seconds; the other objectives keep their column's unit.
    auto axis = [](const tune::Objective& objective) {
        const std::string name = objective.name;
        if (name == "time") return std::pair<std::string, double>("flight time, days", 1 / charts::DaySeconds);
        if (name == "propellant") return std::pair<std::string, double>("propellant, kg", 1.0);
        return std::pair<std::string, double>("Δv, m/s", 1.0);
    };
    const auto [xTitle, xScale] = axis(*tuning.objectives[0]);
    const auto [yTitle, yScale] = axis(*tuning.objectives[1]);
    picture.xTitle = xTitle;
    picture.yTitle = yTitle;
    for (const std::string& row : front) {
        tune::Member m;
        tune::ReadMember(tuning, row, m);
        picture.points.emplace_back(m.f[0] * xScale, m.f[1] * yScale);
    }
    return DrawApart([&](std::string& out) { return drawFront(picture, o.plotFormat, out); }, bytes, error);
}

}  // namespace cli
