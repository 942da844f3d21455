// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_charts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <tuple>

#include <qcustomplot.h>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace charts {

namespace {

// A length in km, a speed in km/s.
constexpr double Unit[QuantityCount] = {1000, 1000, 1, 1000, 1};
// The room above and below a curve: its values take 1/1.08 of the chart's height.
constexpr double ValueMargin = 1.08;
constexpr double LoneDotPx = 7;
constexpr double LoneTimeMargin = 1.1;
constexpr double ConstantHalfRange = 2.5;
constexpr double SemiMajorAxisReach = 4;  // times the farthest radius  // QCustomPlot's own for a curve without height

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

QCPAxisRect* NewAxisRect(QCustomPlot& plot, const QString& xLabel, const QString& yLabel) {
    auto* rect = new QCPAxisRect(&plot);
    rect->axis(QCPAxis::atBottom)->setLabel(xLabel);
    rect->axis(QCPAxis::atLeft)->setLabel(yLabel);
    for (QCPAxis* axis : rect->axes()) {
        axis->grid()->setPen(QPen(QColor(225, 225, 225), 0));
        axis->grid()->setZeroLinePen(Qt::NoPen);
    }
    return rect;
}

QCPScatterStyle DotWhenAlone(qsizetype count) {
    return count == 1 ? QCPScatterStyle(QCPScatterStyle::ssDisc, LoneDotPx) : QCPScatterStyle(QCPScatterStyle::ssNone);
}

// A stretch in the shadow on the thrust chart, its alpha from its share: however small the
// share, a stretch with some shadow shows.
void AddBand(QCustomPlot& plot, QCPAxisRect& chart, double fromDays, double toDays, double share) {
    auto* band = new QCPItemRect(&plot);
    band->setLayer(QStringLiteral("grid"));
    band->setClipAxisRect(&chart);
    band->setPen(Qt::NoPen);
    QColor fill = ShadowColour;
    fill.setAlphaF(static_cast<float>(share > 0 ? 0.12 + 0.38 * share : 0));
    band->setBrush(fill);
    for (QCPItemPosition* corner : {band->topLeft, band->bottomRight}) {
        corner->setAxisRect(&chart);
        corner->setAxes(chart.axis(QCPAxis::atBottom), chart.axis(QCPAxis::atLeft));
        corner->setTypeX(QCPItemPosition::ptPlotCoords);
        corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    band->topLeft->setCoords(fromDays, 0);
    band->bottomRight->setCoords(toDays, 1);
}

// The layout passes of a replot, without its drawing.
void LayOut(QCustomPlot& plot) {
    QCPLayoutGrid* layout = plot.plotLayout();
    layout->setOuterRect(plot.viewport());
    for (auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
        layout->update(phase);
}

}  // namespace

std::vector<QCPAxisRect*> AddTimeCharts(QCustomPlot& plot, QCPLayoutGrid& grid, const ChartTitles& titles,
                                        const PointReduction& points) {
    std::vector<QCPAxisRect*> rects;
    auto* margins = new QCPMarginGroup(&plot);
    double endDays = points.empty() || !(points.LastTime() > 0) ? 1 : points.LastTime() / DaySeconds;
    // A lone point would sit on the right edge, its dot cut in half.
    if (points.count() == 1) endDays *= LoneTimeMargin;
    for (int q = 0; q < QuantityCount; ++q) {
        const bool last = q + 1 == QuantityCount;
        auto* rect = NewAxisRect(plot, last ? Text(titles.time) : QString(), Text(titles.quantity[q]));
        grid.addElement(q, 0, rect);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        auto* graph = plot.addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        graph->setPen(QPen(CurveColours[q], 2));
        SetCurve(*rect, static_cast<Quantity>(q), points.Series(static_cast<Quantity>(q)));
        rect->axis(QCPAxis::atBottom)->setRange(0, endDays);
        rects.push_back(rect);
    }
    FitValues(rects, QCPRange(0, endDays));
    return rects;
}

void SetCurve(QCPAxisRect& chart, Quantity q, const std::vector<std::pair<double, double>>& samples) {
    const auto n = static_cast<qsizetype>(samples.size());
    QVector<double> days(n), values(n);
    for (qsizetype i = 0; i < n; ++i) {
        days[i] = samples[static_cast<std::size_t>(i)].first / DaySeconds;
        values[i] = samples[static_cast<std::size_t>(i)].second / Unit[q];
    }
    QCPGraph* graph = chart.graphs().front();
    graph->setData(days, values, true);
    graph->setScatterStyle(DotWhenAlone(n));
}

void ShowTime(const std::vector<QCPAxisRect*>& charts, const std::vector<FlightPoint>& points, const QCPRange& days) {
    if (charts.empty()) return;
    const double from = days.lower * DaySeconds, to = days.upper * DaySeconds;
    auto inView = [](const FlightPoint& p, double t) { return p.time < t; };
    const auto begin = std::lower_bound(points.begin(), points.end(), from, inView);
    const auto end = std::upper_bound(points.begin(), points.end(), to,
                                      [](double t, const FlightPoint& p) { return t < p.time; });
    const double buckets = 2.0 * std::max(charts.front()->width(), 256);
    PointReduction view = PointReduction::TimeOnly((to - from) / buckets, from);
    for (auto p = begin; p != end; ++p) view.Add(*p);
    for (int q = 0; q < QuantityCount && q < static_cast<int>(charts.size()); ++q) {
        std::vector<std::pair<double, double>> samples;
        if (begin != points.begin()) samples.emplace_back(begin[-1].time, begin[-1].value[q]);
        const std::vector<std::pair<double, double>> reduced = view.Series(static_cast<Quantity>(q));
        samples.insert(samples.end(), reduced.begin(), reduced.end());
        if (end != points.end()) samples.emplace_back(end->time, end->value[q]);
        SetCurve(*charts[q], static_cast<Quantity>(q), samples);
        charts[q]->axis(QCPAxis::atBottom)->setRange(days);
    }
    FitValues(charts, days);
}

QSharedPointer<QCPGraphDataContainer> ClippedToAxes(const QCPGraph& curve) {
    const QCPRange keys = curve.keyAxis()->range(), values = curve.valueAxis()->range();
    auto clipped = QSharedPointer<QCPGraphDataContainer>::create();
    auto inside = [&](const QCPGraphData& p) { return keys.contains(p.key) && values.contains(p.value); };
    const QCPGraphDataContainer& data = *curve.data();
    if (data.size() == 1) {
        if (inside(*data.constBegin())) clipped->add(*data.constBegin());
        return clipped;
    }
    bool open = false;  // the last point added ends a piece that may go on
    QCPGraphData last;
    for (auto b = data.constBegin(); b != data.constEnd(); ++b) {
        if (b == data.constBegin()) continue;
        const QCPGraphData& a = *(b - 1);
        if (std::isnan(a.value) || std::isnan(b->value)) {
            open = false;
            continue;
        }
        // Liang and Barsky: the part of a + t (b - a), t in [0, 1], within both ranges.
        const double dk = b->key - a.key, dv = b->value - a.value;
        double t0 = 0, t1 = 1;
        auto cut = [&](double p, double q) {
            if (p == 0) return q >= 0;
            const double t = q / p;
            if (p < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            return t0 <= t1;
        };
        if (!(cut(-dk, a.key - keys.lower) && cut(dk, keys.upper - a.key) && cut(-dv, a.value - values.lower) &&
              cut(dv, values.upper - a.value))) {
            open = false;
            continue;
        }
        const QCPGraphData from(a.key + t0 * dk, a.value + t0 * dv);
        const QCPGraphData to(b->key + (t1 - 1) * dk, b->value + (t1 - 1) * dv);
        const bool goesOn = open && t0 == 0 && last.key == a.key && last.value == a.value;
        if (!goesOn) {
            if (!clipped->isEmpty()) clipped->add(QCPGraphData(from.key, qQNaN()));
            clipped->add(t0 == 0 ? a : from);
        }
        last = t1 == 1 ? *b : to;
        clipped->add(last);
        open = t1 == 1;
    }
    return clipped;
}

void FitValues(const std::vector<QCPAxisRect*>& charts, const QCPRange& days) {
    const int count = std::min(static_cast<int>(charts.size()), static_cast<int>(QuantityCount));
    auto valuesOf = [&](int q, QCPRange& values) {
        bool found = false;
        values = charts[q]->graphs().front()->getValueRange(found, QCP::sdBoth, days);
        return found;
    };
    for (int q = 0; q < count; ++q) {
        QCPRange values;
        if (!valuesOf(q, values)) continue;
        // Near a parabola the semi-major axis runs off to infinity and would flatten the
        // rest of its curve: it is shown out to a few times the farthest radius in view.
        QCPRange radii;
        if (q == SemiMajorAxis && valuesOf(Radius, radii)) {
            const double reach = SemiMajorAxisReach * std::max(std::abs(radii.lower), std::abs(radii.upper));
            values = QCPRange(std::max(values.lower, -reach), std::min(values.upper, reach));
        }
        // A constant mass would leave a range of zero height.
        if (values.size() <= 0)
            values = QCPRange(values.center() - ConstantHalfRange, values.center() + ConstantHalfRange);
        QCPAxis* axis = charts[q]->axis(QCPAxis::atLeft);
        axis->setRange(values);
        axis->scaleRange(ValueMargin, values.center());
    }
}

QCPAxisRect* AddThrustChart(QCustomPlot& plot, QCPLayoutGrid& grid, const std::vector<QCPAxisRect*>& timeCharts,
                            const FlightPicture& picture) {
    QCPAxis* lastTime = timeCharts.back()->axis(QCPAxis::atBottom);
    auto* rect = NewAxisRect(plot, lastTime->label(), Text(picture.thrustTitle));
    lastTime->setLabel(QString());
    grid.addElement(static_cast<int>(timeCharts.size()), 0, rect);
    if (QCPMarginGroup* margins = timeCharts.front()->marginGroup(QCP::msLeft))
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    QCPAxis* days = rect->axis(QCPAxis::atBottom);
    QCPAxis* degrees = rect->axis(QCPAxis::atLeft);
    days->setRange(lastTime->range());
    degrees->setRange(-190, 190);
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(90);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    degrees->setTicker(ticker);

    for (const ShadowShare& stretch : picture.shadow)
        AddBand(plot, *rect, stretch.from / DaySeconds, stretch.to / DaySeconds, stretch.share);

    auto addCurve = [&](const std::vector<std::pair<double, double>>& samples, QCPAxis* values, const QPen& pen) {
        const auto n = static_cast<qsizetype>(samples.size());
        QVector<double> t(n), v(n);
        for (qsizetype i = 0; i < n; ++i) {
            t[i] = samples[static_cast<std::size_t>(i)].first / DaySeconds;
            v[i] = samples[static_cast<std::size_t>(i)].second;
        }
        auto* graph = plot.addGraph(days, values);
        graph->setPen(pen);
        graph->setData(t, v, true);
        graph->setScatterStyle(DotWhenAlone(n));
    };
    if (!picture.throttle.empty()) {
        QCPAxis* share = rect->axis(QCPAxis::atRight);
        share->setVisible(true);
        share->setLabel(Text(picture.throttleTitle));
        share->setRange(-0.05, 1.05);
        share->grid()->setVisible(false);
        addCurve(picture.throttle, share, QPen(ThrottleColour, 1));
    }
    addCurve(picture.thrustAngle, degrees, QPen(ThrustColour, 1.2));
    return rect;
}

QCPAxisRect* AddPlaneChart(QCustomPlot& plot, QCPLayoutGrid& grid, QCPAxisRect* above, const FlightPicture& picture) {
    QCPAxis* lastTime = above->axis(QCPAxis::atBottom);
    auto* rect = NewAxisRect(plot, lastTime->label(), Text(picture.planeTitle));
    lastTime->setLabel(QString());
    grid.addElement(grid.rowCount(), 0, rect);
    if (QCPMarginGroup* margins = above->marginGroup(QCP::msLeft))
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    QCPAxis* days = rect->axis(QCPAxis::atBottom);
    QCPAxis* degrees = rect->axis(QCPAxis::atLeft);
    days->setRange(lastTime->range());
    double low = 0, high = 0;
    auto add = [&](const std::vector<std::pair<double, double>>& series, const QColor& colour,
                   const std::string& name) {
        const auto n = static_cast<qsizetype>(series.size());
        QVector<double> t(n), value(n);
        for (qsizetype i = 0; i < n; ++i) {
            t[i] = series[static_cast<std::size_t>(i)].first / DaySeconds;
            value[i] = series[static_cast<std::size_t>(i)].second;
            if (std::isfinite(value[i])) low = std::min(low, value[i]), high = std::max(high, value[i]);
        }
        auto* graph = plot.addGraph(days, degrees);
        graph->setPen(QPen(colour, 1.2));
        graph->setData(t, value, true);
        graph->setScatterStyle(DotWhenAlone(n));
        graph->setName(Text(name));
    };
    add(picture.inclination, InclinationColour, picture.inclinationName);
    add(picture.thrustOut, ThrustColour, picture.thrustOutName);
    degrees->setRange(low - 5, high + 5);
    auto* legend = new QCPLegend;
    rect->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignRight);
    legend->setLayer(QStringLiteral("legend"));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    for (int g = plot.graphCount() - 2; g < plot.graphCount(); ++g)
        legend->addItem(new QCPPlottableLegendItem(legend, plot.graph(g)));
    return rect;
}

void ClearLegend(QCustomPlot& plot, QCPAxisRect& planeChart) {
    LayOut(plot);
    QCPLayoutInset* inset = planeChart.insetLayout();
    if (inset->elementCount() == 0 || !(planeChart.height() > 0)) return;
    // The legend's height and its gap to the top, and a pixel to spare, as a share of the chart.
    const QRect legend = inset->elementAt(0)->outerRect();
    const double share = (legend.bottom() + 2 - planeChart.top()) / static_cast<double>(planeChart.height());
    if (!(share < 0.5)) return;
    QCPAxis* degrees = planeChart.axis(QCPAxis::atLeft);
    const QCPRange curves = degrees->range();
    degrees->setRange(curves.lower, curves.lower + curves.size() / (1 - share));
}

QCPAxisRect* AddPowerChart(QCustomPlot& plot, QCPLayoutGrid& grid, QCPAxisRect* above, const FlightPicture& picture) {
    QCPAxis* lastTime = above->axis(QCPAxis::atBottom);
    auto* rect = NewAxisRect(plot, lastTime->label(), Text(picture.powerTitle));
    lastTime->setLabel(QString());
    grid.addElement(grid.rowCount(), 0, rect);
    if (QCPMarginGroup* margins = above->marginGroup(QCP::msLeft))
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    QCPAxis* days = rect->axis(QCPAxis::atBottom);
    QCPAxis* kilowatts = rect->axis(QCPAxis::atLeft);
    days->setRange(lastTime->range());
    const auto n = static_cast<qsizetype>(picture.power.size());
    QVector<double> t(n), value(n);
    double high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        t[i] = picture.power[static_cast<std::size_t>(i)].first / DaySeconds;
        value[i] = picture.power[static_cast<std::size_t>(i)].second / 1000;
        if (std::isfinite(value[i])) high = std::max(high, value[i]);
    }
    auto* graph = plot.addGraph(days, kilowatts);
    graph->setPen(QPen(PowerColour, 1.2));
    graph->setData(t, value, true);
    graph->setScatterStyle(DotWhenAlone(n));
    kilowatts->setRange(0, high > 0 ? high * 1.08 : 1);
    return rect;
}

void WidenShadow(QCustomPlot& plot, QCPAxisRect& thrustChart, const std::vector<ShadowShare>& shadow) {
    QCPAxis* days = thrustChart.axis(QCPAxis::atBottom);
    const int columns = std::max(1, thrustChart.width());
    const double from = days->range().lower, perColumn = days->range().size() / columns;
    if (shadow.empty() || !(perColumn > 0)) return;
    // Per pixel column its share of time in the shadow; a stretch narrower than its column
    // still marks it.
    std::vector<double> dark(static_cast<std::size_t>(columns), 0);
    for (const ShadowShare& stretch : shadow) {
        const double a = (stretch.from / DaySeconds - from) / perColumn,
                     b = (stretch.to / DaySeconds - from) / perColumn;
        for (int c = std::max(0, static_cast<int>(a)); c < columns && c <= static_cast<int>(b); ++c) {
            const double overlap = std::min<double>(b, c + 1) - std::max<double>(a, c);
            dark[static_cast<std::size_t>(c)] += std::max(overlap, 1e-3) * stretch.share;
        }
    }
    for (int i = plot.itemCount() - 1; i >= 0; --i)
        if (auto* band = qobject_cast<QCPItemRect*>(plot.item(i)); band && band->clipAxisRect() == &thrustChart)
            plot.removeItem(band);
    // Runs of columns of one share, in sixteenths rounded up.
    auto shareOf = [&](int c) { return std::ceil(16 * std::min(1.0, dark[static_cast<std::size_t>(c)])) / 16; };
    for (int c = 0; c < columns;) {
        const double share = shareOf(c);
        int end = c + 1;
        while (end < columns && shareOf(end) == share) ++end;
        if (share > 0) AddBand(plot, thrustChart, from + c * perColumn, from + end * perColumn, share);
        c = end;
    }
}

QCPAxisRect* AddTrajectory(QCustomPlot& plot, QCPLayoutGrid& grid, const ChartTitles& titles,
                           const PointReduction& points, double radiusBgn, double radiusEnd,
                           const std::optional<TargetOrbit>& target, const TrajectoryView& view) {
    auto* rect = NewAxisRect(plot, Text(titles.x), Text(titles.y));
    grid.addElement(view.row, 0, rect);
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    using Vec = std::array<double, 3>;
    auto dot = [](const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const Vec& across = view.seenIn.p;
    const Vec& up = view.seenIn.q;
    const Vec normal{across[1] * up[2] - across[2] * up[1], across[2] * up[0] - across[0] * up[2],
                     across[0] * up[1] - across[1] * up[0]};
    constexpr int Steps = 720;
    // A closed curve of Steps + 1 points, each from its angle, in km.
    auto closedCurve = [&](const std::function<std::pair<double, double>(double)>& at, const QPen& pen) {
        QVector<double> order(Steps + 1), xKm(Steps + 1), yKm(Steps + 1);
        for (int k = 0; k <= Steps; ++k) {
            order[k] = k;
            std::tie(xKm[k], yKm[k]) = at(2 * std::numbers::pi * k / Steps);
        }
        auto* curve = new QCPCurve(x, y);
        curve->setLayer(QStringLiteral("axes"));
        curve->setPen(pen);
        curve->setData(order, xKm, yKm, true);
        return curve;
    };

    auto circle = [&](double radiusM) {
        if (!(radiusM > 0)) return;
        auto* item = new QCPItemEllipse(&plot);
        item->setLayer(QStringLiteral("axes"));  // over the path, which fills the inner turns
        item->setClipAxisRect(rect);
        item->setPen(QPen(OrbitColour, 1.5));
        const double r = radiusM / 1000;
        for (QCPItemPosition* corner : {item->topLeft, item->bottomRight}) corner->setAxes(x, y);
        item->topLeft->setCoords(-r, r);
        item->bottomRight->setCoords(r, -r);
    };
    circle(radiusEnd);
    const Plane& start = view.startPlane;
    if (std::abs(dot(start.p, normal)) < 1e-12 && std::abs(dot(start.q, normal)) < 1e-12) {
        circle(radiusBgn);
    } else if (radiusBgn > 0) {
        const double r = radiusBgn / 1000;
        QCPCurve* tilted = closedCurve(
            [&](double t) {
                const Vec at{r * (std::cos(t) * start.p[0] + std::sin(t) * start.q[0]),
                             r * (std::cos(t) * start.p[1] + std::sin(t) * start.q[1]),
                             r * (std::cos(t) * start.p[2] + std::sin(t) * start.q[2])};
                return std::pair(dot(at, across), dot(at, up));
            },
            QPen(OrbitColour, 1.5));
        tilted->setName(Text(view.startName));
    }
    double extent = std::max(radiusBgn, radiusEnd) / 1000;
    if (target && target->a > 0 && target->e >= 0 && target->e < 1) {
        const double p = target->a * (1 - target->e * target->e) / 1000;
        const double cn = std::cos(target->node), sn = std::sin(target->node);
        const double ci = std::cos(target->inclination), si = std::sin(target->inclination);
        // Along the line of nodes and a right angle on in the orbit's plane.
        const Vec node{cn, sn, 0}, onward{-sn * ci, cn * ci, si};
        QCPCurve* orbit = closedCurve(
            [&](double nu) {
                const double r = p / (1 + target->e * std::cos(nu));
                const double u = target->periapsis + nu;
                const Vec at{r * (std::cos(u) * node[0] + std::sin(u) * onward[0]),
                             r * (std::cos(u) * node[1] + std::sin(u) * onward[1]),
                             r * (std::cos(u) * node[2] + std::sin(u) * onward[2])};
                const std::pair<double, double> seen(dot(at, across), dot(at, up));
                extent = std::max({extent, std::abs(seen.first), std::abs(seen.second)});
                return seen;
            },
            QPen(TargetOrbitColour, 1.5, Qt::DashLine));
        orbit->setName(Text(view.targetName));
    }

    auto axisLine = [&](double dx, double dy) {
        auto* line = new QCPItemStraightLine(&plot);
        line->setClipAxisRect(rect);
        line->setPen(QPen(Qt::black, 1));
        for (QCPItemPosition* end : {line->point1, line->point2}) end->setAxes(x, y);
        line->point1->setCoords(0, 0);
        line->point2->setCoords(dx, dy);
    };
    axisLine(1, 0);
    axisLine(0, 1);

    const std::vector<std::pair<double, double>> path = points.Path();
    const auto n = static_cast<qsizetype>(path.size());
    QVector<double> order(n), xKm(n), yKm(n);
    for (qsizetype i = 0; i < n; ++i) {
        order[i] = static_cast<double>(i);
        xKm[i] = path[static_cast<std::size_t>(i)].first / 1000;
        yKm[i] = path[static_cast<std::size_t>(i)].second / 1000;
        extent = std::max({extent, std::abs(xKm[i]), std::abs(yKm[i])});
    }
    auto* curve = new QCPCurve(x, y);
    curve->setPen(QPen(TrajectoryColour, 1));
    curve->setData(order, xKm, yKm, true);
    curve->setScatterStyle(DotWhenAlone(n));

    if (!(extent > 0)) extent = 1;
    x->setRange(-PathMargin * extent, PathMargin * extent);
    y->setRange(-PathMargin * extent, PathMargin * extent);
    return rect;
}

void EqualScales(QCustomPlot& plot, QCPAxisRect& trajectory) {
    auto layOut = [&] { LayOut(plot); };
    layOut();
    QCPAxis* x = trajectory.axis(QCPAxis::atBottom);
    QCPAxis* y = trajectory.axis(QCPAxis::atLeft);
    // Widen the axis with more km per pixel's partner, so the whole range stays in view.
    const bool xTight = x->range().size() / trajectory.width() > y->range().size() / trajectory.height();
    QCPAxis* widened = xTight ? y : x;
    // The widened axis's new tick labels may move the margins: once more on the new size.
    for (int pass = 0; pass < 2; ++pass) {
        widened->setScaleRatio(xTight ? x : y, 1.0);
        layOut();
    }
}

TitleLine::TitleLine(QCustomPlot* plot, const QString& text, const QFont& font) : QCPTextElement(plot, text) {
    setFont(font);
    setTextFlags(Qt::AlignCenter | Qt::TextWordWrap);
}

QSize TitleLine::minimumOuterSizeHint() const {
    const QMargins m = margins();
    const int width = std::max(1, mParentPlot->viewport().width() - m.left() - m.right());
    const QRect text = QFontMetrics(mFont).boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), mTextFlags, mText);
    return {m.left() + m.right(), text.height() + m.top() + m.bottom()};
}

QSize TitleLine::maximumOuterSizeHint() const { return {QWIDGETSIZE_MAX, minimumOuterSizeHint().height()}; }

QByteArray RenderVector(QCustomPlot& plot, const QString& format, int width, int height, const QString& svgTitle,
                        const QString& pdfCreator) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::unique_ptr<QPaintDevice> device;
    const bool svg = format == QLatin1String("svg");
    if (svg) {
        auto generator = std::make_unique<QSvgGenerator>();
        generator->setOutputDevice(&buffer);
        generator->setSize(QSize(width, height));
        generator->setViewBox(QRect(0, 0, width, height));
        generator->setTitle(svgTitle);
        device = std::move(generator);
    } else if (format == QLatin1String("pdf")) {
        auto pdf = std::make_unique<QPdfWriter>(&buffer);
        pdf->setCreator(pdfCreator);
        pdf->setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
        pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf->setResolution(72);
        device = std::move(pdf);
    } else {
        return {};
    }
    std::vector<std::pair<QCPGraph*, QSharedPointer<QCPGraphDataContainer>>> whole;
    if (svg)
        for (int i = 0; i < plot.graphCount(); ++i) {
            QCPGraph* curve = plot.graph(i);
            whole.emplace_back(curve, curve->data());
            curve->setData(ClippedToAxes(*curve));
        }
    QCPPainter painter(device.get());
    const bool active = painter.isActive();
    if (active) plot.toPainter(&painter, width, height);
    painter.end();
    for (auto& [curve, kept] : whole) curve->setData(kept);
    return active ? bytes : QByteArray();
}

QByteArray RenderFlightPicture(const FlightPicture& picture, const QString& format) {
    QCustomPlot plot;
    plot.setAttribute(Qt::WA_DontShowOnScreen);
    // A widget never shown gets no resize event: the viewport is set by hand.
    plot.resize(PictureWidth, PictureHeight);
    plot.setViewport(QRect(0, 0, PictureWidth, PictureHeight));
    plot.setAntialiasedElements(QCP::aeAll);
    // Qt strokes a wide polyline as one path, which takes seconds for a year's zigzag of
    // speeds; QCustomPlot's fast polylines draw it in segments.
    plot.setPlottingHint(QCP::phFastPolylines, true);
    // Each legend names its own curves; the plot's first would take every graph made after it.
    plot.setAutoAddPlottableToLegend(false);

    QCPLayoutGrid* layout = plot.plotLayout();
    layout->clear();
    auto* title = new TitleLine(&plot, QString::fromStdString(picture.title), QFont(QStringLiteral("DejaVu Sans"), 11));
    layout->addElement(0, 0, title);
    auto* body = new QCPLayoutGrid;
    layout->addElement(1, 0, body);
    auto* left = new QCPLayoutGrid;
    auto* right = new QCPLayoutGrid;
    body->addElement(0, 0, left);
    body->addElement(0, 1, right);
    body->setColumnStretchFactors({1.0, 1.15});

    TrajectoryView view{{}, picture.startPlane, 0, picture.startName, picture.targetName};
    QCPAxisRect* trajectory = AddTrajectory(plot, *left, picture.titles, picture.points, picture.radiusBgn,
                                            picture.radiusEnd, picture.target, view);
    // The names of the upper panel's curves, which the lower one draws alike.
    std::vector<QCPAbstractPlottable*> named;
    for (QCPAbstractPlottable* curve : trajectory->plottables())
        if (!curve->name().isEmpty()) named.push_back(curve);
    QCPAxisRect* inStartPlane = nullptr;
    if (!picture.startPlanePath.empty()) {
        ChartTitles titles = picture.titles;
        titles.x = picture.startPlaneX;
        titles.y = picture.startPlaneY;
        inStartPlane = AddTrajectory(plot, *left, titles, picture.startPlanePath, picture.radiusBgn, picture.radiusEnd,
                                     picture.target, {picture.startPlane, picture.startPlane, 1, {}, {}});
    }
    const std::vector<QCPAxisRect*> timeCharts = AddTimeCharts(plot, *right, picture.titles, picture.points);
    QCPAxisRect* thrust = nullptr;
    if (!picture.thrustAngle.empty() || !picture.shadow.empty())
        thrust = AddThrustChart(plot, *right, timeCharts, picture);
    QCPAxisRect* last = thrust ? thrust : timeCharts.back();
    QCPAxisRect* plane = nullptr;
    if (!picture.inclination.empty()) last = plane = AddPlaneChart(plot, *right, last, picture);
    QCPAxisRect* power = picture.power.empty() ? nullptr : AddPowerChart(plot, *right, last, picture);
    if (!named.empty()) {
        // Under the panels, where it covers none of them.
        auto* legend = new QCPLegend;
        legend->setLayer(QStringLiteral("legend"));
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
        legend->setBorderPen(Qt::NoPen);
        left->addElement(left->rowCount(), 0, legend);
        left->setRowStretchFactor(left->rowCount() - 1, 0.001);
        for (QCPAbstractPlottable* curve : named) legend->addItem(new QCPPlottableLegendItem(legend, curve));
    }
    if (inStartPlane) EqualScales(plot, *inStartPlane);
    EqualScales(plot, *trajectory);
    if (plane) ClearLegend(plot, *plane);
    if (thrust) WidenShadow(plot, *thrust, picture.shadow);
    if (power) WidenShadow(plot, *power, picture.shadow);

    if (format != QLatin1String("png"))
        return RenderVector(plot, format, PictureWidth, PictureHeight, QString::fromStdString(picture.title),
                            QStringLiteral("veldarin-flight"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A replot into the widget's own buffers, not toPixmap: that one turns the fast
    // polylines off.
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    plot.render(&image);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

QByteArray RenderFrontPicture(const FrontPicture& picture, const QString& format) {
    QCustomPlot plot;
    plot.setAttribute(Qt::WA_DontShowOnScreen);
    plot.resize(FrontWidth, FrontHeight);
    plot.setViewport(QRect(0, 0, FrontWidth, FrontHeight));
    plot.setAntialiasedElements(QCP::aeAll);
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(
        0, 0, new TitleLine(&plot, QString::fromStdString(picture.title), QFont(QStringLiteral("DejaVu Sans"), 11)));
    plot.xAxis->setLabel(QString::fromStdString(picture.xTitle));
    plot.yAxis->setLabel(QString::fromStdString(picture.yTitle));
    QCPGraph* front = plot.addGraph();
    front->setPen(QPen(QColor(40, 90, 170), 1.5));
    front->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 7));
    QVector<double> x, y;
    for (const auto& [a, b] : picture.points) {
        x.push_back(a);
        y.push_back(b);
    }
    front->setData(x, y, true);
    plot.rescaleAxes();
    // A margin around the points, and room for a front of one point.
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        const QCPRange r = axis->range();
        const double pad = r.size() > 0 ? r.size() * 0.05 : std::max(std::abs(r.center()) * 0.05, 1.0);
        axis->setRange(r.lower - pad, r.upper + pad);
    }
    if (format != QLatin1String("png"))
        return RenderVector(plot, format, FrontWidth, FrontHeight, QString::fromStdString(picture.title),
                            QStringLiteral("veldarin-flight"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QImage image(FrontWidth, FrontHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    plot.render(&image);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace charts
