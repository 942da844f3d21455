// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "flight_params.h"
#include "flight_run.h"
#include "options.h"
#include "run_window.h"

namespace cli {

// The window of a flight without a screen: keeps the result texts, hands every output
// point on, and stops the run after a number of evaluations or on a signal.
class FlightWindow : public sim::RunWindow {
public:
    using PointSink = std::function<void(const FlightWindow&, double time, const sim::StateVector& state,
                                         double radius, double speed)>;

    FlightWindow(sim::FlightParams& fp, int discret, std::uint64_t maxEvaluations, PointSink sink)
        : fp_(fp), discret_(discret), maxEvaluations_(maxEvaluations), sink_(std::move(sink)) {}

    std::string text[3];  // the time, radius and speed texts of the latest point
    bool havePoint = false;
    double lastRadius = 0, lastMass = 0;  // at the latest output point
    bool interrupted = false;

    int DiscretValue() override { return discret_; }
    char DecimalSeparator() override { return '.'; }
    void SetResultText(int index, std::string_view value) override { text[index].assign(value); }
    void GrafDraw(bool, double, double) override {}
    void OutputValues(double time, const sim::StateVector& state, double radius, double speed) override;
    void SetStartCaption(std::string_view) override {}
    void SetStartEnabled(bool) override {}
    void SetStopEnabled(bool) override {}
    void ShowEndMessage(sim::RunEnd) override {}
    bool ProcessEvents() override;
    void Unload() override {}

private:
    sim::FlightParams& fp_;
    int discret_;
    std::uint64_t maxEvaluations_;
    std::uint64_t evaluations_ = 0;
    PointSink sink_;
};

struct FlightResult {
    sim::RunEnd end = sim::RunEnd::Fault;
    bool interrupted = false;  // stopped by a signal, not by the evaluation limit
    sim::RunCounts counts;
    double flightTime = 0;     // s, at the end
    double radius = 0;         // m, shown at the last output point (the start radius before one)
    double mass = 0;           // kg, at the last output point (the start mass before one)
    double mass0 = 0;          // kg
    std::optional<double> reference;  // s, Edelbaum's flight time where it applies
};

// Fills the flight parameters as the window's Read does; false when the thrust leaves
// the float64 range.
bool ReadFlight(const FlightSetup& setup, sim::FlightParams& fp);

FlightResult Fly(sim::FlightParams& fp, int discret, std::uint64_t maxEvaluations,
                 FlightWindow::PointSink sink);

const char* EndName(sim::RunEnd end);

// How the flight ended, as the program's exit status (see --help).
int ExitStatus(const FlightResult& result);

// end=... points=... steps=... rejected=... backward=... evaluations=... seconds=...
std::string CountsLine(const FlightResult& result);
// The same with reference_seconds= and reference_error= after it.
std::string SummaryLine(const FlightResult& result);

// SIGINT, SIGTERM and SIGHUP end the flights at their next evaluation instead of the
// process, so no temporary file is left behind. Interrupted() names the signal, 0 before one.
void CatchInterrupts();
int Interrupted();

}  // namespace cli
