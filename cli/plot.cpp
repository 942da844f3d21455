// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
#include "signals.h"

namespace cli {

namespace {

// The inputs the flight's model uses, in the options' order: "radius-bgn 6578140, ...".
std::string Inputs(const Options& o) {
    std::string parts;
    const study::FlightOption* model = study::FindFlightOption("model");
    for (const study::FlightOption& option : study::FlightOptions) {
        // The model is said before; the physics options only where set, so that a flight of
        // the window's physics keeps its title.
        if (!option.UsedIn(o.flight.constant) || &option == model || !study::IsSet(o.flight, option)) continue;
        const double value = study::OptionValue(o.flight, option);
        if (option.kind == study::OptionKind::Switch && value == 0) continue;
        if (!parts.empty()) parts += ", ";
        parts += option.name;
        if (option.kind == study::OptionKind::Number) parts += ' ' + sim::NumberToText(value, '.');
        if (option.kind == study::OptionKind::Slider) parts += ' ' + std::to_string(static_cast<int>(value));
        if (option.kind == study::OptionKind::Choice)
            parts += ' ' + study::ChoiceWord(option, static_cast<std::size_t>(value));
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

// Beside the program in the build tree, under lib/ once installed.
std::filesystem::path ModulePath() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    const std::filesystem::path beside = folder / VELDARIN_PLOT_MODULE_NAME;
    if (std::filesystem::exists(beside, error)) return beside;
    return folder / VELDARIN_PLOT_MODULE_FROM_BINDIR / VELDARIN_PLOT_MODULE_NAME;
}

// Loaded once, before the flight, and never closed.
charts::DrawPictureFunction drawPicture = nullptr;

enum ChildEnd : int { Drawn = 0, NotDrawn = 1, NoMemory = 2, PipeBroken = 3 };

// In the drawing process: the picture's bytes into `fd`, and how it went as the status.
[[noreturn]] void DrawInChild(const charts::FlightPicture& picture, const std::string& format, int fd) {
    int end = Drawn;
    try {
        std::string bytes;
        if (!drawPicture(picture, format, bytes)) end = NotDrawn;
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

void ThrustTrack::Add(double time, double radians, bool on, bool dark) {
    double degrees = std::fmod(radians * (180 / std::numbers::pi), 360.0);
    if (degrees < 0) degrees += 360;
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
    if (!on) {
        offSinceSample_ = true;
        return;
    }
    const Sample sample{time, degrees, offSinceSample_};
    offSinceSample_ = false;
    if (!b.hasSample) {
        b.hasSample = true;
        b.first = b.low = b.high = b.last = sample;
        return;
    }
    b.broken = b.broken || sample.breakBefore;
    b.last = sample;
    if (sample.degrees < b.low.degrees) b.low = sample;
    if (sample.degrees > b.high.degrees) b.high = sample;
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
        if (!b.hasSample) continue;
        if (!m.hasSample) {
            const long long keep = m.index;
            const std::size_t lit = m.lit, dark = m.dark;
            const double from = m.firstTime;
            m = b;
            m.index = keep;
            m.lit = lit;
            m.dark = dark;
            m.firstTime = from;
            continue;
        }
        m.broken = m.broken || b.first.breakBefore || b.broken;
        m.last = b.last;
        if (b.low.degrees < m.low.degrees) m.low = b.low;
        if (b.high.degrees > m.high.degrees) m.high = b.high;
    }
    buckets_ = std::move(merged);
}

void ThrustTrack::Into(charts::FlightPicture& picture) const {
    constexpr double Gap = std::numeric_limits<double>::quiet_NaN();
    std::optional<double> previous;
    for (const Bucket& b : buckets_) {
        if (!b.hasSample) continue;
        Sample kept[] = {b.first, b.low, b.high, b.last};
        std::sort(std::begin(kept) + 1, std::begin(kept) + 3,
                  [](const Sample& x, const Sample& y) { return x.time < y.time; });
        // A break inside a bucket whose place is lost goes before its last sample.
        kept[3].breakBefore = kept[3].breakBefore || b.broken;
        double shownTime = -1;
        for (const Sample& s : kept) {
            if (s.time == shownTime) continue;
            shownTime = s.time;
            // A line across a wrap from 360 to 0 or across a stretch without thrust would
            // draw a direction the thrust never had.
            if (previous && (s.breakBefore || std::abs(s.degrees - *previous) > 180))
                picture.thrustAngle.emplace_back(s.time, Gap);
            picture.thrustAngle.emplace_back(s.time, s.degrees);
            previous = s.degrees;
        }
    }
    // Each bucket's share in the shadow, in sixteenths, as one stretch with its neighbours
    // of the same share; a bucket reaches to the next one's start.
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const Bucket& b = buckets_[i];
        const double share = std::round(16.0 * static_cast<double>(b.dark) / static_cast<double>(b.lit + b.dark)) / 16;
        const double to = i + 1 < buckets_.size() ? buckets_[i + 1].firstTime : b.lastTime;
        if (share == 0) continue;
        if (!picture.shadow.empty() && picture.shadow.back().share == share && picture.shadow.back().to == b.firstTime)
            picture.shadow.back().to = to;
        else
            picture.shadow.push_back({b.firstTime, to, share});
    }
}

bool LoadPlotModule(std::string& error) {
    if (drawPicture) return true;
    const std::string path = ModulePath().string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = std::string("cannot load the plotting module: ") + dlerror();
        return false;
    }
    drawPicture = reinterpret_cast<charts::DrawPictureFunction>(dlsym(module, charts::DrawPictureSymbol));
    if (!drawPicture) {
        error = "cannot load the plotting module: " + path + " has no " + charts::DrawPictureSymbol;
        return false;
    }
    return true;
}

ExitStatus DrawFlight(const Options& o, const sim::FlightParams& fp, const study::FlightResult& result,
                      charts::PointReduction points, std::string& bytes, std::string& error,
                      const ThrustTrack* thrust) {
    if (!LoadPlotModule(error)) return ExitStatus::Write;
    charts::FlightPicture picture;
    picture.title = std::string(o.flight.constant ? "constant acceleration" : "variable mass") + " — " + Inputs(o) +
                    " — " + Ending(result);
    picture.radiusBgn = fp.RadiusBgn;
    picture.radiusEnd = fp.RadiusEnd;
    picture.titles = {"time, days", "x, km", "y, km", {"radius, km", "speed, km/s", "mass, kg", "semi-major axis, km", "eccentricity"}};
    picture.points = std::move(points);
    if (thrust && !thrust->empty()) {
        thrust->Into(picture);
        picture.thrustTitle = "thrust angle from +x, °";
    }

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
        DrawInChild(picture, o.plotFormat, ends[1]);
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

}  // namespace cli
