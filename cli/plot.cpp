// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <dlfcn.h>

#include "number_text.h"

namespace cli {

namespace {

std::string Inputs(const Options& o) {
    std::string parts;
    for (const study::FlightOption& option : study::FlightOptions)
        if (option.kind == study::OptionKind::Number && option.UsedIn(o.flight.constant))
            parts += std::string(option.name) + " " + sim::NumberToText(o.flight.inputs.*option.number, '.') + ", ";
    return parts + "accuracy " + std::to_string(o.flight.inputs.Accuracy) + ", discret " +
           std::to_string(o.flight.discret);
}

std::string Ending(const study::FlightResult& r) {
    char days[64];
    std::snprintf(days, sizeof days, "%.2f days", r.flightTime / charts::DaySeconds);
    switch (r.end) {
    case sim::RunEnd::TargetRadius: return std::string("target radius reached after ") + days;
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

}  // namespace

bool DrawFlight(const Options& o, const sim::FlightParams& fp, const study::FlightResult& result,
                charts::PointReduction points, std::string& bytes, std::string& error) {
    const std::string path = ModulePath().string();
    // Never closed: Qt keeps threads and statics until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = std::string("cannot load the plotting module: ") + dlerror();
        return false;
    }
    const auto draw = reinterpret_cast<charts::DrawPictureFunction>(dlsym(module, charts::DrawPictureSymbol));
    if (!draw) {
        error = "cannot load the plotting module: " + path + " has no " + charts::DrawPictureSymbol;
        return false;
    }

    charts::FlightPicture picture;
    picture.title = std::string(o.flight.constant ? "constant acceleration" : "variable acceleration") + " — " +
                    Inputs(o) + " — " + Ending(result);
    picture.radiusBgn = fp.RadiusBgn;
    picture.radiusEnd = fp.RadiusEnd;
    picture.titles = {"time, days", "x, km", "y, km", {"radius, km", "speed, km/s", "mass, kg", "semi-major axis, km", "eccentricity"}};
    picture.points = std::move(points);
    if (!draw(picture, o.plotFormat, bytes)) {
        error = "cannot draw the picture";
        return false;
    }
    return true;
}

}  // namespace cli
