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

const std::string FlightCsvHeader = [] {
    std::string header;
    for (const char* name : FlightCsvColumns) header.append(header.empty() ? "" : ",").append(name);
    return header + "\r\n";
}();

FlightCsvValues FlightCsvRow(double time, const StateVector& state, double radius, double speed) {
    return {time, state[PosX], state[PosY], state[VelX], state[VelY], state[Mass], radius, speed};
}

void AppendFlightCsvRow(std::string& out, double time, const StateVector& state, double radius,
                        double speed) {
    for (double value : FlightCsvRow(time, state, radius, speed)) {
        AppendShortest(out, value);
        out += ',';
    }
    out.back() = '\r';
    out += '\n';
}

}  // namespace sim
