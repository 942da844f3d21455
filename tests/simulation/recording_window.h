#pragma once

#include <functional>
#include <string>
#include <vector>

#include "example_flight.h"
#include "flight_params.h"
#include "flight_run.h"
#include "run_window.h"

// A substitute window that records what a run shows and lets a test act inside the
// event processing.
struct RecordingWindow : sim::RunWindow {
    struct Point {
        std::string time, radius, speed;
        double x = 0, y = 0, flightTime = 0;
    };
    struct Message {
        std::string text, title;
        sim::MessageIcon icon;
    };

    int discret = 6;
    char separator = '.';
    const sim::FlightRun* run = nullptr;  // to sample the flight time at each point
    std::function<bool()> onEvents;       // runs at every event processing
    std::string text[3] = {"Text1", "Text1", "Text1"};
    std::vector<Point> points;
    std::vector<Message> messages;
    std::vector<std::string> calls;  // button and unload operations in order
    long long eventPasses = 0;

    int DiscretValue() override { return discret; }
    char DecimalSeparator() override { return separator; }
    void SetResultText(int index, std::string_view value) override { text[index].assign(value); }
    void GrafDraw(bool IsGraf, double x, double y) override {
        if (!IsGraf) return;
        points.push_back({text[0], text[1], text[2], x, y, run ? run->FlightTime() : 0});
    }
    void SetStartCaption(std::string_view caption) override { calls.push_back("caption " + std::string(caption)); }
    void SetStartEnabled(bool on) override { calls.push_back(on ? "start on" : "start off"); }
    void SetStopEnabled(bool on) override { calls.push_back(on ? "stop on" : "stop off"); }
    void ShowMessage(std::string_view t, std::string_view title, sim::MessageIcon icon) override {
        messages.push_back({std::string(t), std::string(title), icon});
        calls.push_back("message");
    }
    bool ProcessEvents() override {
        ++eventPasses;
        return onEvents ? onEvents() : true;
    }
    void Unload() override { calls.push_back("unload"); }
};

inline sim::FlightParams ExampleParams(bool constant, int accuracy = 8) {
    sim::FlightParams fp;
    fp.ConstAccelMode = constant ? sim::BoolTrue : sim::BoolFalse;
    sim::Read(fp, sim::ExampleInputTexts('.'), accuracy, '.');
    return fp;
}

namespace sim {
// Reaches into one run's working storage to drive a single evaluation or step.
struct FlightRunProbe {
    FlightRun& r;
    StateVector& StateNow() { return r.StateNow; }
    StateVector& DerivNow() { return r.DerivNow; }
    double& TimeNow() { return r.TimeNow; }
    double& StepSize() { return r.StepSize; }
    double& Tolerance() { return r.Tolerance; }
    double& TimeLimit() { return r.TimeLimit; }
    double& Direction() { return r.Direction; }
    double ErrMax() const { return r.ErrMax; }
    void SetUp() { r.SetUp(); }
    void EvalDerivs() { r.EvalDerivs(); }
    void MersonStep() { r.MersonStep(); }
    std::optional<RunEnd> EndTest() const { return r.EndTest(); }
};
}  // namespace sim
