// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QString>
#include <qcustomplot.h>

#include "flight_point.h"

// The flight's pictures, drawn with QCustomPlot: veldarin-flight's plot file and the
// window's charts.
namespace charts {

// Each curve has its own colour, so a reader (and a test) can tell the panels apart.
inline const QColor TrajectoryColour{31, 119, 180};
inline const QColor RadiusColour{214, 95, 0};
inline const QColor SpeedColour{0, 140, 70};
inline const QColor MassColour{128, 40, 160};
inline const QColor SemiMajorAxisColour{23, 190, 207};
inline const QColor EccentricityColour{188, 170, 0};
inline const QColor OrbitColour{220, 0, 0};  // the start and target circles, red as in the window

inline const QColor CurveColours[QuantityCount] = {RadiusColour, SpeedColour, MassColour, SemiMajorAxisColour,
                                                  EccentricityColour};

// One chart per quantity, stacked top to bottom in rows 0.. of grid against the flight
// time in days, with the time title under the last; the plot areas share one left margin
// and the time range of the points. Chart q shows quantity q (km for lengths, km/s for
// the speed) as its one graph.
std::vector<QCPAxisRect*> AddTimeCharts(QCustomPlot& plot, QCPLayoutGrid& grid, const ChartTitles& titles,
                                        const PointReduction& points);
// A chart's curve from (s, SI value) samples in time order; a lone point is drawn as a dot.
void SetCurve(QCPAxisRect& chart, Quantity q, const std::vector<std::pair<double, double>>& samples);
// The time in view (days) from points kept whole: each curve from a reduction of the
// points in view and the point on either side (so it reaches the chart's edges), each
// value axis around what is in view.
void ShowTime(const std::vector<QCPAxisRect*>& charts, const std::vector<FlightPoint>& points, const QCPRange& days);
// The curve's line cut to its axes' ranges, for a paint device that does not clip (Qt's
// SVG writer): each segment ends where it leaves them, and a NaN value breaks the line
// until it comes back.
QSharedPointer<QCPGraphDataContainer> ClippedToAxes(const QCPGraph& curve);
// Each value axis around its curve's values in the time range (days), with the margin;
// the semi-major axis's out to four times the farthest radius at most.
void FitValues(const std::vector<QCPAxisRect*>& charts, const QCPRange& days);

inline const QColor ThrustColour{220, 20, 160};
inline const QColor ThrottleColour{90, 90, 90};
inline const QColor InclinationColour{90, 90, 90};
inline const QColor ShadowColour{40, 40, 90};  // its alpha from the share of the stretch in the shadow
inline const QColor TargetOrbitColour{0, 150, 0};

// Below the time charts (their time title moves under it): the thrust's direction against
// the velocity's against time, -180 to 180°, over the stretches in the shadow shaded by
// their share, and the throttle from 0 to 1 on the right where the picture has one.
QCPAxisRect* AddThrustChart(QCustomPlot& plot, QCPLayoutGrid& grid, const std::vector<QCPAxisRect*>& timeCharts,
                            const FlightPicture& picture);
// In 3-D, below the chart `above` (its time title moves under it): the inclination and the
// thrust's angle out of the orbit's plane, in degrees, with a legend.
QCPAxisRect* AddPlaneChart(QCustomPlot& plot, QCPLayoutGrid& grid, QCPAxisRect* above, const FlightPicture& picture);
// Once the plot is laid out: the plane chart's degrees reach up far enough that its legend,
// one row at the top, sits above both curves.
void ClearLegend(QCustomPlot& plot, QCPAxisRect& planeChart);
// With the power model, below the chart `above` (its time title moves under it): the
// thruster's power in kW against time, its floor at 0.
QCPAxisRect* AddPowerChart(QCustomPlot& plot, QCPLayoutGrid& grid, QCPAxisRect* above, const FlightPicture& picture);
inline const QColor PowerColour{230, 140, 0};
// Once the plot is laid out: the shading redrawn per pixel column, by the column's share of
// time in the shadow, so that a short passage shows on a long flight.
void WidenShadow(QCustomPlot& plot, QCPAxisRect& thrustChart, const std::vector<ShadowShare>& shadow);

// The trajectory as the window draws it, in km: the target and start circles (a radius
// of 0 draws none), the target orbit where there is one, the axes through the Earth's
// centre, the flight's path; in view all of them. Equal scales need the final size: call
// EqualScales once the plot has been laid out.
// In 3-D, seen from above `seenIn` (its p across, q up; the x-y plane from above the
// equator), in grid's row `row`: the start circle lies in startPlane and the target orbit in
// its own plane, each drawn as its projection; the radius end bounds a ball, whose outline
// is its circle in any view. A circle not in the view's plane is a curve named `startName`.
struct TrajectoryView {
    Plane seenIn, startPlane;
    int row = 0;
    std::string startName, targetName;
};
QCPAxisRect* AddTrajectory(QCustomPlot& plot, QCPLayoutGrid& grid, const ChartTitles& titles,
                           const PointReduction& points, double radiusBgn, double radiusEnd,
                           const std::optional<TargetOrbit>& target = std::nullopt, const TrajectoryView& view = {});
void EqualScales(QCustomPlot& plot, QCPAxisRect& trajectory);

// A title as wide as the plot, broken into lines to fit it.
class TitleLine : public QCPTextElement {
public:
    TitleLine(QCustomPlot* plot, const QString& text, const QFont& font);

protected:
    QSize minimumOuterSizeHint() const override;
    QSize maximumOuterSizeHint() const override;
};

// The plot drawn as "svg" or "pdf", width × height points: an empty array when it cannot
// be. Qt's SVG writer keeps no clip: the plot's graphs are cut to their charts for it, and
// given back once drawn.
QByteArray RenderVector(QCustomPlot& plot, const QString& format, int width, int height, const QString& svgTitle,
                        const QString& pdfCreator);

// The whole picture: a title line over the trajectory (left) and the time charts (right).
constexpr int PictureWidth = 1800, PictureHeight = 1000;  // px

// "png", "pdf" or "svg"; an empty array when the picture cannot be drawn.
QByteArray RenderFlightPicture(const FlightPicture& picture, const QString& format);

// A front's points joined in order under a title line.
constexpr int FrontWidth = 1000, FrontHeight = 700;  // px
QByteArray RenderFrontPicture(const FrontPicture& picture, const QString& format);

}  // namespace charts
