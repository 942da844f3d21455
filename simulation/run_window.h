// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "flight_params.h"

namespace sim {

// How a run ended. The first three are the flight's own ends, tested in this order
// at every output point.
enum class RunEnd { OutOfFuel, TargetRadius, TimeLimit, Stopped, Unloaded, Fault };

// What a run needs from the main window, and nothing more. The window implements it;
// tests and the headless tools use substitutes.
class RunWindow {
public:
    virtual ~RunWindow() = default;

    virtual int DiscretValue() = 0;        // position of sldDiscret
    virtual char DecimalSeparator() = 0;   // of the user's locale, for the result texts
    virtual void SetResultText(int index, std::string_view text) = 0;  // Text1(index)
    virtual void GrafDraw(bool IsGraf, double XforDraw, double YforDraw) = 0;
    // Called last at every output point, with the numbers behind the result texts:
    // the flight time (s), the accepted state, the radius shown (m) and the speed (m/s).
    virtual void OutputValues(double time, const StateVector& state, double radius, double speed) {
        (void)time, (void)state, (void)radius, (void)speed;
    }
    virtual void SetStartCaption(std::string_view caption) = 0;
    virtual void SetStartEnabled(bool enabled) = 0;
    virtual void SetStopEnabled(bool enabled) = 0;
    // The modal message of a flight's end (fuel, radius, time) or of a run fault;
    // the window words it.
    virtual void ShowEndMessage(RunEnd end) = 0;
    // Processes all pending window events; false once the window has been unloaded.
    virtual bool ProcessEvents() = 0;
    virtual void Unload() = 0;
};

}  // namespace sim
