// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flight_params.h"

// The example flight's parameters as Read makes them from the example texts.
inline sim::FlightParams ExampleParams(bool constant, int accuracy = sim::example::AccuracySlider) {
    sim::FlightParams fp;
    fp.ConstAccelMode = constant ? sim::BoolTrue : sim::BoolFalse;
    sim::Read(fp, sim::ExampleInputTexts('.'), accuracy, '.');
    return fp;
}
