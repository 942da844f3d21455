// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flight_params.h"

// What a picture of one flight needs, in plain C++: the program collects it without Qt.
namespace charts {

inline constexpr double DaySeconds = 86400;
// The trajectory's range around the farthest of its path and circles.
inline constexpr double PathMargin = 1.05;

// The quantities charted against time, top to bottom.
enum Quantity { Radius, Speed, Mass, SemiMajorAxis, Eccentricity, QuantityCount };

// One output point: s, m, m, then each quantity in SI units (the radius as shown; the
// osculating semi-major axis, negative for a hyperbola, and eccentricity of its state).
struct FlightPoint {
    double time, x, y;
    std::array<double, QuantityCount> value;
};

// An output point of the run: its time, state and the radius and speed it shows.
FlightPoint MakePoint(double time, const sim::StateVector& state, double radius, double speed);

// The points of a flight, as much of them as a picture can show, in memory that stays
// bounded however many points come. Against time: per bucket of time (a small part of a
// pixel column) the first, the last, the smallest and the largest value, which draw the
// pixels the whole line draws; the bucket widens as the flight grows. The path: a point
// where the path has moved a part of a pixel on from the last point kept.
class PointReduction {
public:
    static constexpr std::size_t MaxBuckets = 4096;
    static constexpr std::size_t MaxPathPoints = std::size_t{1} << 19;

    // extent (m): the trajectory's half-width at the least; the path's pixel is judged
    // from it. bucketSeconds: the first width of a bucket, from origin (s).
    explicit PointReduction(double extent = 0, double bucketSeconds = 1, double origin = 0);
    // Without the path, for charts against time alone.
    static PointReduction TimeOnly(double bucketSeconds = 1, double origin = 0);

    void Add(const FlightPoint& point);

    std::size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    double LastTime() const { return last_.time; }
    // (s, value) in time order, the non-finite values left out.
    std::vector<std::pair<double, double>> Series(Quantity q) const;
    // (m, m) in time order, the last point always in; none without the path.
    std::vector<std::pair<double, double>> Path() const;
    std::size_t BytesReserved() const;

private:
    struct Sample {
        double time = 0, value = 0;
    };
    struct Bucket {
        long long index = 0;
        double firstTime = 0, lastTime = 0;
        std::array<double, QuantityCount> first{}, last{};
        std::array<Sample, QuantityCount> min{}, max{};
    };
    void Merge();
    void Thin();

    double origin_, width_, step_;
    bool keepsPath_ = true;
    std::size_t count_ = 0;
    FlightPoint last_{};
    std::vector<Bucket> buckets_;
    std::vector<std::pair<double, double>> path_;
};

// The titles, in the language of the side that shows them.
struct ChartTitles {
    std::string time, x, y;
    std::array<std::string, QuantityCount> quantity;
};

// A stretch of the flight and the share of its output points in the Earth's shadow.
struct ShadowShare {
    double from = 0, to = 0;  // s
    double share = 0;         // 0..1
};

// The orbit a flight steers to, drawn on the trajectory: a circle of radius a for e = 0, else
// the ellipse with a focus at the Earth's centre and its periapsis toward `periapsis`. In 3-D
// its plane is tilted by `inclination` about the line of nodes, +x turned by `node` about z,
// and the periapsis is counted from the node; in the x-y plane from +x.
struct TargetOrbit {
    double a = 0, e = 0;   // m, -
    double periapsis = 0;  // rad
    double inclination = 0, node = 0;  // rad
};

// A plane through the Earth's centre by two unit vectors in it, p and q a right angle on.
struct Plane {
    std::array<double, 3> p{1, 0, 0}, q{0, 1, 0};
    bool operator==(const Plane&) const = default;
};

struct FlightPicture {
    std::string title;                    // UTF-8
    double radiusBgn = 0, radiusEnd = 0;  // m; a radius of 0 draws no circle
    std::optional<TargetOrbit> target;
    ChartTitles titles;
    PointReduction points;
    // With the transfer physics only, else empty: one more chart of the thrust's direction
    // against the velocity's (s, degrees in (-180, 180], counter-clockwise; NaN breaks the
    // line where the thrust is off or the angle wraps), titled thrustTitle, the shadow as
    // shaded stretches on it, and the throttle (s, 0..1) on its right axis, titled
    // throttleTitle, where the flight throttles.
    std::vector<std::pair<double, double>> thrustAngle;
    std::vector<ShadowShare> shadow;
    std::vector<std::pair<double, double>> throttle;
    std::string thrustTitle, throttleTitle;
    // In 3-D only, else empty: one more chart, in degrees against time, of the osculating
    // inclination and the thrust's angle out of the orbit's plane (NaN where it is off).
    std::vector<std::pair<double, double>> inclination, thrustOut;
    std::string planeTitle, inclinationName, thrustOutName;
    // In 3-D the trajectory is seen from above the equator and the start circle lies in
    // startPlane (p toward the start, q along its motion); where that is not the x-y plane a
    // second panel under the first shows the flight seen from above the start's plane:
    // startPlanePath's path is the points' (m along p, m along q), its axes' titles
    // startPlaneX, startPlaneY. The names, where given, go into a legend under the panels.
    Plane startPlane;
    PointReduction startPlanePath;
    std::string startPlaneX, startPlaneY;
    std::string startName, targetName;
    // With the power model only, else empty: one more chart of the thruster's power (s, W),
    // drawn in kW, the shadow shaded on it as on the thrust's.
    std::vector<std::pair<double, double>> power;
    std::string powerTitle;
};

// A tuning's Pareto front: each member's two objectives in the units of the axes' titles, in
// the order of the first.
struct FrontPicture {
    std::string title, xTitle, yTitle;  // UTF-8
    std::vector<std::pair<double, double>> points;
};
using DrawFrontFunction = bool (*)(const FrontPicture& picture, const std::string& format, std::string& bytes);
inline constexpr char DrawFrontSymbol[] = "veldarin_draw_front";

// The entry of veldarin-flight's plotting module, looked up by this name: the picture's
// bytes in format "png", "pdf" or "svg", false when it cannot be drawn.
using DrawPictureFunction = bool (*)(const FlightPicture& picture, const std::string& format, std::string& bytes);
inline constexpr char DrawPictureSymbol[] = "veldarin_draw_picture";

}  // namespace charts
