// SPDX-License-Identifier: GPL-3.0-or-later
// The points a picture keeps, and what each chart of them shows.
#include <qcustomplot.h>
#include <QApplication>

#include <numbers>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "flight_charts.h"
#include "flight_point.h"

namespace {

using charts::FlightPoint;
using charts::PointReduction;
using Samples = std::vector<std::pair<double, double>>;

// Each quantity its own range, so that a chart showing another's values shows.
FlightPoint Wavy(double t) {
    return {t,
            7e6 * std::cos(t / 5000),
            7e6 * std::sin(t / 5000),
            {7e6 + 2e4 * std::sin(t / 900), 7500 + 300 * std::sin(t / 700 + 1), 1000 - t / 1e4,
             8e6 + 3e4 * std::sin(t / 1100), 0.01 + 0.005 * std::sin(t / 1300)}};
}

struct Extremes {
    double least = INFINITY, largest = -INFINITY;
    void Take(double v) {
        least = std::min(least, v);
        largest = std::max(largest, v);
    }
};

// Per column of `columns` over [0, end): the least and the largest value.
std::map<long, Extremes> Columns(const Samples& samples, double end, int columns) {
    std::map<long, Extremes> of;
    for (const auto& [t, v] : samples) of[static_cast<long>(t / end * columns)].Take(v);
    return of;
}

// The picture of a million points draws the pixels the million draw: in every column of
// a 1024-px chart the same least and largest value, reached at the points' own times.
TEST(PointReduction, EveryPixelColumnKeepsItsLeastAndLargestValue) {
    constexpr int n = 1 << 20;
    PointReduction points;
    std::vector<FlightPoint> dense;
    for (int i = 0; i < n; ++i) {
        FlightPoint p = Wavy(i);
        if (i == 333333) p.value[charts::Speed] = 9e9;  // one spike
        dense.push_back(p);
        points.Add(p);
    }
    EXPECT_EQ(points.count(), static_cast<std::size_t>(n));
    EXPECT_EQ(points.LastTime(), n - 1);
    for (int q = 0; q < charts::QuantityCount; ++q) {
        const Samples kept = points.Series(static_cast<charts::Quantity>(q));
        EXPECT_LE(kept.size(), 4 * PointReduction::MaxBuckets);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), std::pair(0.0, dense.front().value[q]));
        EXPECT_EQ(kept.back(), std::pair(double(n - 1), dense.back().value[q]));
        Samples all;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i > 0) {
                ASSERT_LT(kept[i - 1].first, kept[i].first) << q;
            }
            const auto at = static_cast<std::size_t>(kept[i].first);
            ASSERT_EQ(kept[i].second, dense[at].value[q]) << q << " at " << at;
        }
        for (const FlightPoint& p : dense) all.emplace_back(p.time, p.value[q]);
        const auto wanted = Columns(all, n, 1024), got = Columns(kept, n, 1024);
        ASSERT_EQ(got.size(), wanted.size()) << q;
        for (const auto& [column, e] : wanted) {
            EXPECT_EQ(got.at(column).least, e.least) << q << " column " << column;
            EXPECT_EQ(got.at(column).largest, e.largest) << q << " column " << column;
        }
    }
}

// A path of ten million steps of a hundredth of a pixel: what is kept stays within the
// bound, each kept point is one of the path's, and no gap reaches a pixel of the picture.
TEST(PointReduction, ThePathKeepsAPointEveryPartOfAPixelWithinItsBound) {
    const double radius = 7e6, pixel = 2 * charts::PathMargin * radius / 800;
    PointReduction points(radius);
    constexpr long n = 10'000'000;
    const double turn = pixel / 100 / radius;  // rad a step
    for (long i = 0; i < n; ++i) {
        const double a = static_cast<double>(i) * turn;
        points.Add({static_cast<double>(i), radius * std::cos(a), radius * std::sin(a), {}});
    }
    const Samples path = points.Path();
    EXPECT_LE(path.size(), PointReduction::MaxPathPoints + 1);
    EXPECT_GT(path.size(), 1000u);
    const double last = static_cast<double>(n - 1) * turn;
    EXPECT_EQ(path.back(), std::pair(radius * std::cos(last), radius * std::sin(last)));
    for (std::size_t i = 1; i < path.size(); ++i) {
        const double gap = std::hypot(path[i].first - path[i - 1].first, path[i].second - path[i - 1].second);
        ASSERT_LT(gap, pixel) << i;
        ASSERT_NEAR(std::hypot(path[i].first, path[i].second), radius, 1e-6 * radius);
    }
}

// A path longer than the bound holds at its first step: four hundred turns in steps of
// a quarter pixel. The path is thinned, again and again, and what is kept stays within the
// bound and its memory, is the path's own points in their order, the last one included,
// and spaced evenly: no gap more than twice the least one and a step.
TEST(PointReduction, APathBeyondTheBoundIsThinnedEvenlyWithinIt) {
    const double radius = 7e6, pixel = 2 * charts::PathMargin * radius / 800;
    const double step = pixel / 4, turn = step / radius;  // m, rad
    constexpr long n = 4'000'000;
    PointReduction points(radius);
    for (long i = 0; i < n; ++i) {
        const double a = static_cast<double>(i) * turn;
        points.Add({static_cast<double>(i), radius * std::cos(a), radius * std::sin(a), {}});
    }
    const Samples path = points.Path();
    EXPECT_LE(path.size(), PointReduction::MaxPathPoints + 1);
    EXPECT_GT(path.size(), PointReduction::MaxPathPoints / 4);
    EXPECT_LE(points.BytesReserved(),
              PointReduction::MaxPathPoints * sizeof(path[0]) + PointReduction::MaxBuckets * 512);

    long before = -1;
    double angle = 0, least = INFINITY, largest = 0;
    for (std::size_t k = 0; k < path.size(); ++k) {
        double a = std::atan2(path[k].second, path[k].first);
        while (a < angle - 1e-9) a += 2 * M_PI;
        angle = a;
        const long i = std::lround(a / turn);
        ASSERT_GT(i, before) << k;
        ASSERT_EQ(path[k], std::pair(radius * std::cos(static_cast<double>(i) * turn),
                                     radius * std::sin(static_cast<double>(i) * turn)))
            << k;
        before = i;
        if (k == 0 || k + 1 == path.size()) continue;  // the last point is kept whatever its gap
        const double gap = std::hypot(path[k].first - path[k - 1].first, path[k].second - path[k - 1].second);
        least = std::min(least, gap);
        largest = std::max(largest, gap);
    }
    EXPECT_EQ(before, n - 1);
    EXPECT_GT(least, 2 * pixel);  // thinned more than once
    EXPECT_LT(largest, 2 * least + step);
}

TEST(PointReduction, APathThatStaysPutKeepsOnePoint) {
    PointReduction points;
    for (std::size_t i = 0; i < 2 * PointReduction::MaxPathPoints; ++i) points.Add({double(i), 0, 0, {}});
    EXPECT_EQ(points.Path().size(), 1u);
}

TEST(PointReduction, ChartsAgainstTimeAloneKeepNoPath) {
    PointReduction points = PointReduction::TimeOnly();
    for (int i = 0; i < 1000; ++i) points.Add(Wavy(i));
    EXPECT_TRUE(points.Path().empty());
    EXPECT_EQ(points.Series(charts::Radius).size(), 1000u);
}

TEST(PointReduction, NonFiniteValuesAreLeftOut) {
    PointReduction points;
    for (int i = 0; i < 3; ++i) {
        FlightPoint p = Wavy(i);
        if (i == 1) p.value[charts::SemiMajorAxis] = INFINITY;  // a parabola for a moment
        points.Add(p);
    }
    EXPECT_EQ(points.Series(charts::SemiMajorAxis).size(), 2u);
    EXPECT_EQ(points.Series(charts::Radius).size(), 3u);
}

// ---------------------------------------------------------------------------------------

const charts::ChartTitles Titles = {"t", "x", "y", {"r", "v", "m", "a", "e"}};
constexpr double Unit[charts::QuantityCount] = {1000, 1000, 1, 1000, 1};

class ChartsTest : public testing::Test {
protected:
    QCustomPlot plot;
    void SetUp() override {
        plot.resize(1000, 900);
        plot.plotLayout()->clear();
    }
    std::vector<QCPAxisRect*> TimeCharts(const std::vector<FlightPoint>& points) {
        PointReduction reduced;
        for (const FlightPoint& p : points) reduced.Add(p);
        return charts::AddTimeCharts(plot, *plot.plotLayout(), Titles, reduced);
    }
};

// Chart q shows quantity q in its unit, from the first point to the last, and its value
// axis leaves the curve 1/1.08 of the height, in the middle.
TEST_F(ChartsTest, EachChartShowsItsQuantityWithRoomAroundTheCurve) {
    std::vector<FlightPoint> points;
    for (int i = 1; i <= 20000; ++i) points.push_back(Wavy(64.0 * i));
    const std::vector<QCPAxisRect*> shown = TimeCharts(points);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(charts::QuantityCount));
    for (int q = 0; q < charts::QuantityCount; ++q) {
        Extremes e;
        for (const FlightPoint& p : points) e.Take(p.value[q] / Unit[q]);
        QCPAxisRect& chart = *shown[q];
        EXPECT_EQ(chart.axis(QCPAxis::atLeft)->label(), QString::fromStdString(Titles.quantity[q]));
        ASSERT_EQ(chart.graphs().size(), 1);
        bool found = false;
        EXPECT_EQ(chart.graphs().front()->getValueRange(found), QCPRange(e.least, e.largest)) << q;
        const QCPRange axis = chart.axis(QCPAxis::atLeft)->range();
        const double middle = (e.least + e.largest) / 2, half = 1.08 * (e.largest - e.least) / 2;
        EXPECT_NEAR(axis.lower, middle - half, 1e-9 * half) << q;
        EXPECT_NEAR(axis.upper, middle + half, 1e-9 * half) << q;
        EXPECT_EQ(chart.axis(QCPAxis::atBottom)->range(), QCPRange(0, 64.0 * 20000 / 86400)) << q;
        EXPECT_EQ(chart.graphs().front()->scatterStyle().shape(), QCPScatterStyle::ssNone);
    }
    EXPECT_EQ(shown.back()->axis(QCPAxis::atBottom)->label(), QString("t"));
}

// Through a parabola the semi-major axis runs to infinity and back from minus infinity:
// its chart shows the curve out to four times the farthest radius, the rest as it is.
TEST_F(ChartsTest, TheSemiMajorAxisIsShownOutToFourTimesTheFarthestRadius) {
    std::vector<FlightPoint> points;
    for (int i = 1; i <= 2000; ++i) {
        FlightPoint p = Wavy(64.0 * i);
        p.value[charts::SemiMajorAxis] = 1e9 / (1000.5 - i);  // m, through ±2e9
        points.push_back(p);
    }
    const std::vector<QCPAxisRect*> shown = TimeCharts(points);
    double farthest = 0;
    for (const FlightPoint& p : points) farthest = std::max(farthest, p.value[charts::Radius] / 1000);
    const QCPRange axis = shown[charts::SemiMajorAxis]->axis(QCPAxis::atLeft)->range();
    EXPECT_NEAR(axis.upper, 1.08 * 4 * farthest, 1e-9 * farthest);
    EXPECT_NEAR(axis.lower, -1.08 * 4 * farthest, 1e-9 * farthest);
    bool found = false;
    const QCPRange curve = shown[charts::SemiMajorAxis]->graphs().front()->getValueRange(found);
    EXPECT_EQ(curve, QCPRange(-2e6, 2e6));  // km, at i = 1001 and 1000
}

// A flight of one output point: a dot on every chart, wholly inside it.
TEST_F(ChartsTest, ALonePointIsADot) {
    const std::vector<QCPAxisRect*> shown = TimeCharts({Wavy(64)});
    plot.replot();
    for (QCPAxisRect* chart : shown) {
        QCPGraph* dot = chart->graphs().front();
        ASSERT_EQ(dot->dataCount(), 1);
        EXPECT_NE(dot->scatterStyle().shape(), QCPScatterStyle::ssNone);
        EXPECT_GE(dot->scatterStyle().size(), 5);
        const QCPRange days = chart->axis(QCPAxis::atBottom)->range();
        EXPECT_LT(days.lower, 64.0 / 86400);
        EXPECT_GT(chart->axis(QCPAxis::atBottom)->coordToPixel(days.upper) -
                      chart->axis(QCPAxis::atBottom)->coordToPixel(64.0 / 86400),
                  dot->scatterStyle().size() / 2);
    }
}

// With the transfer physics one more chart under the others: the thrust's angle against
// the velocity on -180..180° with its breaks, a shaded stretch per shadow stretch, the
// throttle on the right where there is one, and the time title under it.
TEST_F(ChartsTest, TheThrustChartGoesUnderTheOthersWithItsShadow) {
    std::vector<FlightPoint> points;
    for (int i = 1; i <= 200; ++i) points.push_back(Wavy(64.0 * i));
    const std::vector<QCPAxisRect*> shown = TimeCharts(points);
    charts::FlightPicture picture;
    picture.thrustTitle = "angle";
    picture.throttleTitle = "throttle";
    const double gap = std::nan("");
    picture.thrustAngle = {{64, 10}, {128, 170}, {192, gap}, {192, -175}, {256, 20}};
    picture.shadow = {{300, 600, 1}, {700, 800, 0.25}};
    picture.throttle = {{64, 1}, {128, 0.5}, {192, 0}};
    QCPAxisRect* thrust = charts::AddThrustChart(plot, *plot.plotLayout(), shown, picture);
    EXPECT_EQ(plot.plotLayout()->element(charts::QuantityCount, 0), thrust);
    EXPECT_EQ(thrust->axis(QCPAxis::atBottom)->label(), QString("t"));
    EXPECT_EQ(shown.back()->axis(QCPAxis::atBottom)->label(), QString());
    EXPECT_EQ(thrust->axis(QCPAxis::atLeft)->label(), QString("angle"));
    EXPECT_EQ(thrust->axis(QCPAxis::atBottom)->range(), shown.front()->axis(QCPAxis::atBottom)->range());
    const QCPRange degrees = thrust->axis(QCPAxis::atLeft)->range();
    EXPECT_LT(degrees.lower, -180);
    EXPECT_GT(degrees.upper, 180);
    EXPECT_LT(degrees.upper, 200);
    EXPECT_TRUE(thrust->axis(QCPAxis::atRight)->visible());
    EXPECT_EQ(thrust->axis(QCPAxis::atRight)->label(), QString("throttle"));
    ASSERT_EQ(thrust->graphs().size(), 2);
    EXPECT_EQ(thrust->graphs()[0]->valueAxis(), thrust->axis(QCPAxis::atRight));
    EXPECT_EQ(thrust->graphs()[0]->dataCount(), 3);
    EXPECT_EQ(thrust->graphs()[1]->dataCount(), 5);
    std::vector<QCPItemRect*> bands;
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* band = qobject_cast<QCPItemRect*>(plot.item(i))) bands.push_back(band);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0]->topLeft->coords().x(), 300 / 86400.0);
    EXPECT_EQ(bands[0]->bottomRight->coords().x(), 600 / 86400.0);
    EXPECT_GT(bands[0]->brush().color().alphaF(), bands[1]->brush().color().alphaF());
    EXPECT_EQ(bands[0]->clipAxisRect(), thrust);
}

// In 3-D one more chart under the thrust's: the inclination and the thrust out of the plane,
// both in view, named in a legend, with the time title under them.
TEST_F(ChartsTest, ThePlaneChartGoesUnderTheThrustChart) {
    std::vector<FlightPoint> points;
    for (int i = 1; i <= 200; ++i) points.push_back(Wavy(64.0 * i));
    const std::vector<QCPAxisRect*> shown = TimeCharts(points);
    charts::FlightPicture picture;
    picture.thrustAngle = {{64, 10}, {128, 20}};
    picture.planeTitle = "plane";
    picture.inclinationName = "i";
    picture.thrustOutName = "out";
    picture.inclination = {{64, 28.5}, {128, 27}, {192, 25}};
    picture.thrustOut = {{64, -40}, {128, std::nan("")}, {192, 40}};
    QCPAxisRect* thrust = charts::AddThrustChart(plot, *plot.plotLayout(), shown, picture);
    QCPAxisRect* plane = charts::AddPlaneChart(plot, *plot.plotLayout(), thrust, picture);
    EXPECT_EQ(plot.plotLayout()->element(charts::QuantityCount + 1, 0), plane);
    EXPECT_EQ(plane->axis(QCPAxis::atBottom)->label(), QString("t"));
    EXPECT_EQ(thrust->axis(QCPAxis::atBottom)->label(), QString());
    EXPECT_EQ(plane->axis(QCPAxis::atLeft)->label(), QString("plane"));
    EXPECT_EQ(plane->axis(QCPAxis::atBottom)->range(), shown.front()->axis(QCPAxis::atBottom)->range());
    const QCPRange degrees = plane->axis(QCPAxis::atLeft)->range();
    EXPECT_LT(degrees.lower, -40);
    EXPECT_GT(degrees.upper, 40);
    ASSERT_EQ(plane->graphs().size(), 2);
    EXPECT_EQ(plane->graphs()[0]->name(), QString("i"));
    EXPECT_EQ(plane->graphs()[1]->dataCount(), 3);
}

// The plane chart's legend covers neither curve: its degrees reach up beyond both, so that
// the legend's row sits above the highest value, whatever the time.
TEST_F(ChartsTest, ThePlaneChartsLegendSitsAboveBothCurves) {
    plot.setViewport(QRect(0, 0, 1000, 900));
    std::vector<FlightPoint> points;
    for (int i = 1; i <= 200; ++i) points.push_back(Wavy(64.0 * i));
    const std::vector<QCPAxisRect*> shown = TimeCharts(points);
    charts::FlightPicture picture;
    picture.inclinationName = "inclination";
    picture.thrustOutName = "thrust out of the plane";
    picture.inclination = {{64, 28.5}, {6400, 28.5}, {12800, 40}};
    picture.thrustOut = {{64, -40}, {6400, 10}, {12800, 20}};
    QCPAxisRect* plane = charts::AddPlaneChart(plot, *plot.plotLayout(), shown.back(), picture);
    charts::ClearLegend(plot, *plane);
    plot.replot();
    const QRect legend = plane->insetLayout()->elementAt(0)->outerRect();
    QCPAxis* degrees = plane->axis(QCPAxis::atLeft);
    EXPECT_LT(legend.bottom(), degrees->coordToPixel(40));
    EXPECT_GT(legend.top(), plane->top() - 1);
    EXPECT_GE(degrees->range().lower, -46);
}

// A year on the chart: a passage of a minute is a small part of a pixel column, and its
// column is shaded all the same; a column without shadow is not.
TEST_F(ChartsTest, AShortPassageShowsOnALongFlight) {
    std::vector<FlightPoint> points;
    for (int i = 1; i <= 4000; ++i) points.push_back(Wavy(8000.0 * i));
    const std::vector<QCPAxisRect*> shown = TimeCharts(points);
    charts::FlightPicture picture;
    picture.thrustAngle = {{8000, 0}, {32e6, 0}};
    picture.shadow = {{16e6, 16e6 + 60, 1}};
    QCPAxisRect* thrust = charts::AddThrustChart(plot, *plot.plotLayout(), shown, picture);
    plot.replot();
    charts::WidenShadow(plot, *thrust, picture.shadow);
    std::vector<QCPItemRect*> bands;
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* band = qobject_cast<QCPItemRect*>(plot.item(i))) bands.push_back(band);
    ASSERT_EQ(bands.size(), 1u);
    QCPAxis* days = thrust->axis(QCPAxis::atBottom);
    const double left = days->coordToPixel(bands[0]->topLeft->coords().x());
    const double right = days->coordToPixel(bands[0]->bottomRight->coords().x());
    EXPECT_GE(right - left, 0.99);
    EXPECT_LE(right - left, 1.01);
    EXPECT_LE(left, days->coordToPixel(16e6 / 86400));
    EXPECT_GE(right, days->coordToPixel((16e6 + 60) / 86400));
    EXPECT_GE(bands[0]->brush().color().alphaF(), 0.1);
}

// The target orbit on the trajectory: its ellipse about the focus, periapsis where asked,
// and the view reaching out to its apoapsis.
TEST_F(ChartsTest, TheTargetOrbitIsDrawnAndInView) {
    PointReduction points(7e6);
    points.Add({0, 7e6, 0, {7e6, 7500, 1, 7e6, 0}});
    const charts::TargetOrbit target{1e7, 0.5, std::numbers::pi / 2};
    QCPAxisRect* trajectory = charts::AddTrajectory(plot, *plot.plotLayout(), Titles, points, 7e6, 0, target);
    QCPCurve* orbit = nullptr;
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (auto* curve = qobject_cast<QCPCurve*>(plot.plottable(i));
            curve && curve->pen().color() == charts::TargetOrbitColour)
            orbit = curve;
    ASSERT_NE(orbit, nullptr);
    double top = -1e300, bottom = 1e300;
    for (auto p = orbit->data()->constBegin(); p != orbit->data()->constEnd(); ++p) {
        top = std::max(top, p->value);
        bottom = std::min(bottom, p->value);
    }
    EXPECT_NEAR(top, 5000, 1e-6);       // periapsis a (1 - e) up the +y axis, km
    EXPECT_NEAR(bottom, -15000, 1e-6);  // apoapsis a (1 + e) down it
    EXPECT_LE(trajectory->axis(QCPAxis::atLeft)->range().lower, -15000);
    EXPECT_LT(trajectory->axis(QCPAxis::atLeft)->range().upper, 2 * 15000);
}

// The curves of one colour on the plot, in km.
std::vector<QCPCurve*> CurvesOf(QCustomPlot& plot, const QColor& colour) {
    std::vector<QCPCurve*> found;
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (auto* curve = qobject_cast<QCPCurve*>(plot.plottable(i)); curve && curve->pen().color() == colour)
            found.push_back(curve);
    return found;
}

// In 3-D a start circle out of the view's plane is drawn as its projection: seen from above
// the equator, the circle of 7000 km tilted by 60° about a node 30° from +x is an ellipse
// of 7000 km along the node and 3500 km across it. In its own plane it is the circle.
TEST_F(ChartsTest, ATiltedStartCircleIsSeenAsItsProjection) {
    const double i = std::numbers::pi / 3, node = std::numbers::pi / 6;
    const charts::Plane start{{std::cos(node), std::sin(node), 0},
                              {-std::sin(node) * std::cos(i), std::cos(node) * std::cos(i), std::sin(i)}};
    PointReduction points(7e6);
    points.Add({0, 7e6 * std::cos(node), 7e6 * std::sin(node), {7e6, 7500, 1, 7e6, 0}});
    charts::AddTrajectory(plot, *plot.plotLayout(), Titles, points, 7e6, 0, std::nullopt, {{}, start, 0, "start", {}});
    const std::vector<QCPCurve*> tilted = CurvesOf(plot, charts::OrbitColour);
    ASSERT_EQ(tilted.size(), 1u);
    EXPECT_EQ(tilted[0]->name(), QString("start"));
    double farthest = 0, nearest = 1e300;
    for (const QCPCurveData& p : *tilted[0]->data()) {
        const double r = std::hypot(p.key, p.value);
        if (r > farthest) farthest = r;
        nearest = std::min(nearest, r);
        // Along the line of nodes it reaches out to the radius.
        if (std::abs(r - 7000) < 1e-6) EXPECT_NEAR(p.key * std::sin(node) - p.value * std::cos(node), 0, 1e-3);
    }
    EXPECT_NEAR(farthest, 7000, 1e-6);
    EXPECT_NEAR(nearest, 3500, 0.1);

    QCustomPlot own;
    own.plotLayout()->clear();
    charts::AddTrajectory(own, *own.plotLayout(), Titles, points, 7e6, 0, std::nullopt, {start, start, 0, {}, {}});
    EXPECT_TRUE(CurvesOf(own, charts::OrbitColour).empty());
    EXPECT_EQ(own.itemCount() - 2, 1);  // the circle, besides the two axis lines
}

// The target orbit in its own plane: tilted upright about +x, its periapsis a right angle
// from the node, it is a line along x seen from above the equator and the ellipse seen from
// the side, its periapsis up.
TEST_F(ChartsTest, TheTargetOrbitLiesInItsOwnPlane) {
    PointReduction points(7e6);
    points.Add({0, 7e6, 0, {7e6, 7500, 1, 7e6, 0}});
    const charts::TargetOrbit target{1e7, 0.5, std::numbers::pi / 2, std::numbers::pi / 2, 0};
    charts::AddTrajectory(plot, *plot.plotLayout(), Titles, points, 7e6, 0, target, {{}, {}, 0, {}, "target"});
    charts::AddTrajectory(plot, *plot.plotLayout(), Titles, points, 7e6, 0, target,
                          {{{1, 0, 0}, {0, 0, 1}}, {}, 1, {}, {}});
    const std::vector<QCPCurve*> orbits = CurvesOf(plot, charts::TargetOrbitColour);
    ASSERT_EQ(orbits.size(), 2u);
    EXPECT_EQ(orbits[0]->name(), QString("target"));
    double top = -1e300, bottom = 1e300, across = 0;
    for (const QCPCurveData& p : *orbits[0]->data()) {
        EXPECT_NEAR(p.value, 0, 1e-9);
        across = std::max(across, std::abs(p.key));
    }
    EXPECT_GT(across, 5000);
    for (const QCPCurveData& p : *orbits[1]->data()) {
        top = std::max(top, p.value);
        bottom = std::min(bottom, p.value);
    }
    EXPECT_NEAR(top, 5000, 1e-6);
    EXPECT_NEAR(bottom, -15000, 1e-6);
}

// For a writer that keeps no clip: a curve cut where it leaves its chart, broken (NaN)
// while it is out, whole where it stays in.
TEST_F(ChartsTest, ACurveIsCutToItsChartWithGapsWhereItIsOut) {
    const double nan = qQNaN();
    using Points = std::vector<std::pair<double, double>>;
    const struct {
        const char* name;
        Points curve;
        Points cut;  // in the ranges 0..4 by -1..1
    } cases[] = {
        {"inside", {{0, 0}, {1, 0.5}, {2, -0.5}}, {{0, 0}, {1, 0.5}, {2, -0.5}}},
        {"over the top and back", {{0, 0}, {1, 2}, {2, 0}}, {{0, 0}, {0.5, 1}, {1.5, nan}, {1.5, 1}, {2, 0}}},
        {"from before the start to past the end", {{-1, 0}, {5, 0}}, {{0, 0}, {4, 0}}},
        {"once across", {{1, -3}, {2, 3}}, {{4.0 / 3, -1}, {5.0 / 3, 1}}},
        {"wholly out", {{0, 2}, {1, 3}, {2, 5}}, {}},
        {"a lone point in", {{1, 0}}, {{1, 0}}},
        {"a lone point out", {{1, 7}}, {}},
    };
    auto* chart = new QCPAxisRect(&plot);
    plot.plotLayout()->addElement(0, 0, chart);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plot.clearGraphs();
        QCPGraph* curve = plot.addGraph(chart->axis(QCPAxis::atBottom), chart->axis(QCPAxis::atLeft));
        curve->keyAxis()->setRange(0, 4);
        curve->valueAxis()->setRange(-1, 1);
        for (const auto& [key, value] : c.curve) curve->addData(key, value);
        const QSharedPointer<QCPGraphDataContainer> cut = charts::ClippedToAxes(*curve);
        Points got;
        for (const QCPGraphData& p : *cut) got.emplace_back(p.key, p.value);
        ASSERT_EQ(got.size(), c.cut.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.cut[i].first, 1e-12) << i;
            if (std::isnan(c.cut[i].second))
                EXPECT_TRUE(std::isnan(got[i].second)) << i;
            else
                EXPECT_NEAR(got[i].second, c.cut[i].second, 1e-12) << i;
        }
    }
}

struct ScaleCase {
    const char* name;
    QSize size;
};

class EqualScalesTest : public ChartsTest, public testing::WithParamInterface<ScaleCase> {};

// A km is as long across as up, and both circles stay in view: the axis with room to
// spare is the one widened.
TEST_P(EqualScalesTest, AKmIsAsLongAcrossAsUpAndTheCirclesStayInView) {
    plot.resize(GetParam().size);
    plot.setViewport(QRect(QPoint(0, 0), GetParam().size));
    PointReduction none;
    QCPAxisRect* trajectory = charts::AddTrajectory(plot, *plot.plotLayout(), Titles, none, 6.5e6, 4.2e7);
    charts::EqualScales(plot, *trajectory);
    plot.replot();
    const QCPRange x = trajectory->axis(QCPAxis::atBottom)->range(), y = trajectory->axis(QCPAxis::atLeft)->range();
    EXPECT_NEAR(x.size() / trajectory->width(), y.size() / trajectory->height(), 1e-9 * x.size());
    const double reach = 1.05 * 4.2e4;
    for (const QCPRange& r : {x, y}) {
        EXPECT_LE(r.lower, -reach * (1 - 1e-12));
        EXPECT_GE(r.upper, reach * (1 - 1e-12));
        EXPECT_NEAR(r.center(), 0, 1e-9 * reach);
    }
    // The narrow way is exactly the circles' reach.
    const QCPRange& narrow = trajectory->width() < trajectory->height() ? x : y;
    EXPECT_NEAR(narrow.upper, reach, 1e-9 * reach);
}

INSTANTIATE_TEST_SUITE_P(Shapes, EqualScalesTest,
                         testing::Values(ScaleCase{"Wide", {1200, 500}}, ScaleCase{"Tall", {500, 1200}}),
                         [](const testing::TestParamInfo<ScaleCase>& param) { return std::string(param.param.name); });

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
