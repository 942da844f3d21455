// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "flight_params.h"
#include "run_window.h"

// A window without a screen for the headless tools: keeps the result texts, hands each
// output point to an optional callback and remembers the end.
class HeadlessWindow : public sim::RunWindow {
public:
    explicit HeadlessWindow(int discret) : discret_(discret) {}

    void (*onPoint)(const HeadlessWindow&) = nullptr;
    std::string text[3];
    std::optional<sim::RunEnd> shownEnd;

    int DiscretValue() override { return discret_; }
    char DecimalSeparator() override { return '.'; }
    void SetResultText(int index, std::string_view value) override { text[index].assign(value); }
    void GrafDraw(bool, double, double) override {}
    void OutputValues(double, const sim::StateVector&, double, double) override {
        if (onPoint) onPoint(*this);
    }
    void SetStartCaption(std::string_view) override {}
    void SetStartEnabled(bool) override {}
    void SetStopEnabled(bool) override {}
    void ShowEndMessage(sim::RunEnd end) override { shownEnd = end; }
    bool ProcessEvents() override { return true; }
    void Unload() override {}

private:
    int discret_;
};
