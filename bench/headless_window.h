#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "flight_params.h"
#include "number_text.h"
#include "run_window.h"

// A window without a screen for the headless tools: keeps the result texts, hands each
// output point to an optional callback and remembers the end message.
class HeadlessWindow : public sim::RunWindow {
public:
    explicit HeadlessWindow(int discret) : discret_(discret) {}

    void (*onPoint)(const HeadlessWindow&) = nullptr;
    std::string text[3];
    std::string endMessage;

    int DiscretValue() override { return discret_; }
    char DecimalSeparator() override { return '.'; }
    void SetResultText(int index, std::string_view value) override { text[index].assign(value); }
    void GrafDraw(bool IsGraf, double, double) override {
        if (IsGraf && onPoint) onPoint(*this);
    }
    void SetStartCaption(std::string_view) override {}
    void SetStartEnabled(bool) override {}
    void SetStopEnabled(bool) override {}
    void ShowMessage(std::string_view message, std::string_view, sim::MessageIcon) override {
        endMessage.assign(message);
    }
    bool ProcessEvents() override { return true; }
    void Unload() override {}

private:
    int discret_;
};
