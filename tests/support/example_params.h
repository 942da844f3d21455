// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "example_flight.h"
#include "flight_params.h"

// The example flight's parameters as Read makes them.
inline sim::FlightParams ExampleParams(bool constant, int accuracy = sim::example::AccuracySlider) {
    sim::FlightInputs in = sim::example::Inputs;
    in.Accuracy = accuracy;
    sim::FlightParams fp;
    fp.ConstAccelMode = constant ? sim::BoolTrue : sim::BoolFalse;
    sim::Read(fp, in);
    return fp;
}

// The example constant flight with its thrust outward (Tetta 90): it never reaches the
// target and runs the whole year, about 493 000 output points.
inline sim::FlightParams YearLongParams() {
    sim::FlightInputs in = sim::example::Inputs;
    in.Tetta = 90;
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolTrue;
    sim::Read(fp, in);
    return fp;
}
