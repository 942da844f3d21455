// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QString>

#include "flight_point.h"

class QCustomPlot;
class QCPAxisRect;
class QCPLayoutGrid;

// The flight's pictures, drawn with QCustomPlot: veldarin-flight's plot file and the
// window's charts.
namespace charts {

// Each curve has its own colour, so a reader (and a test) can tell the panels apart.
inline const QColor TrajectoryColour{31, 119, 180};
inline const QColor RadiusColour{214, 95, 0};
inline const QColor SpeedColour{0, 140, 70};
inline const QColor MassColour{128, 40, 160};
inline const QColor OrbitColour{220, 0, 0};  // the start and target circles, red as in the window

// Three stacked charts against the flight time in days, rows 0 to 2 of grid: radius km,
// speed km/s, mass kg. Their plot areas share one left margin and the time range.
std::vector<QCPAxisRect*> AddTimeCharts(QCustomPlot& plot, QCPLayoutGrid& grid,
                                        const std::vector<FlightPoint>& points);
// The same from points kept elsewhere: point(i) for i below count.
std::vector<QCPAxisRect*> AddTimeCharts(QCustomPlot& plot, QCPLayoutGrid& grid, std::size_t count,
                                        const std::function<FlightPoint(std::size_t)>& point);

// The trajectory as the window draws it, in km: the target and start circles, the axes
// through the Earth's centre, the flight's path. Equal scales need the final size:
// call EqualScales once the plot has been laid out.
QCPAxisRect* AddTrajectory(QCustomPlot& plot, QCPLayoutGrid& grid, const std::vector<FlightPoint>& points,
                           double radiusBgn, double radiusEnd);
void EqualScales(QCustomPlot& plot, QCPAxisRect& trajectory);

// The whole picture: a title line over the trajectory (left) and the time charts (right).
constexpr int PictureWidth = 1800, PictureHeight = 1000;  // px

// "png" or "pdf"; an empty array when the picture cannot be drawn.
QByteArray RenderFlightPicture(const FlightPicture& picture, const QString& format);

}  // namespace charts
