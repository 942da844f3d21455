// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// What a picture of one flight needs, in plain C++: the program collects it without Qt.
namespace charts {

// One output point: s, m, m, m (the radius shown), m/s, kg.
struct FlightPoint {
    double time, x, y, radius, speed, mass;
};

struct FlightPicture {
    std::string title;                    // UTF-8
    double radiusBgn = 0, radiusEnd = 0;  // m
    std::vector<FlightPoint> points;
};

// The entry of veldarin-flight's plotting module, looked up by this name: the picture's
// bytes in format "png" or "pdf", false when it cannot be drawn.
using DrawPictureFunction = bool (*)(const FlightPicture& picture, const std::string& format, std::string& bytes);
inline constexpr char DrawPictureSymbol[] = "veldarin_draw_picture";

}  // namespace charts
