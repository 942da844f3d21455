// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_csv.h"

#include <charconv>

namespace sim {

void AppendShortest(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string ShortestText(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

void AppendFlightCsvRow(std::string& out, double time, const StateVector& state, double radius,
                        double speed) {
    for (double value : {time, state[PosX], state[PosY], state[VelX], state[VelY], state[Mass], radius}) {
        AppendShortest(out, value);
        out += ',';
    }
    AppendShortest(out, speed);
    out += "\r\n";
}

}  // namespace sim
