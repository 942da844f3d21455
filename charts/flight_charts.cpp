// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_charts.h"

#include <algorithm>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <qcustomplot.h>

namespace charts {

namespace {

constexpr double DaySeconds = 86400;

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

QCPGraph* AddTimeGraph(QCustomPlot& plot, QCPAxisRect& rect, const QColor& colour) {
    auto* graph = plot.addGraph(rect.axis(QCPAxis::atBottom), rect.axis(QCPAxis::atLeft));
    graph->setPen(QPen(colour, 2));
    return graph;
}

}  // namespace

std::vector<QCPAxisRect*> AddTimeCharts(QCustomPlot& plot, QCPLayoutGrid& grid,
                                        const std::vector<FlightPoint>& points) {
    return AddTimeCharts(plot, grid, points.size(), [&points](std::size_t i) { return points[i]; });
}

std::vector<QCPAxisRect*> AddTimeCharts(QCustomPlot& plot, QCPLayoutGrid& grid, std::size_t count,
                                        const std::function<FlightPoint(std::size_t)>& point) {
    const QString time = QStringLiteral("time, days");
    auto* radius = NewAxisRect(plot, time, QStringLiteral("radius, km"));
    auto* speed = NewAxisRect(plot, time, QStringLiteral("speed, km/s"));
    auto* mass = NewAxisRect(plot, time, QStringLiteral("mass, kg"));
    std::vector<QCPAxisRect*> rects{radius, speed, mass};

    auto* margins = new QCPMarginGroup(&plot);
    for (int row = 0; row < 3; ++row) {
        grid.addElement(row, 0, rects[row]);
        rects[row]->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    }

    const auto n = static_cast<qsizetype>(count);
    QVector<double> days(n), radiusKm(n), speedKm(n), massKg(n);
    for (qsizetype i = 0; i < n; ++i) {
        const FlightPoint p = point(static_cast<std::size_t>(i));
        days[i] = p.time / DaySeconds;
        radiusKm[i] = p.radius / 1000;
        speedKm[i] = p.speed / 1000;
        massKg[i] = p.mass;
    }
    AddTimeGraph(plot, *radius, RadiusColour)->setData(days, radiusKm, true);
    AddTimeGraph(plot, *speed, SpeedColour)->setData(days, speedKm, true);
    AddTimeGraph(plot, *mass, MassColour)->setData(days, massKg, true);
    for (QCPAxisRect* rect : rects) {
        for (QCPAbstractPlottable* plottable : rect->plottables()) plottable->rescaleAxes();
        rect->axis(QCPAxis::atBottom)->setRange(0, n > 0 ? days.back() : 1);
        // A constant mass would leave a range of zero height.
        QCPAxis* value = rect->axis(QCPAxis::atLeft);
        if (value->range().size() <= 0) value->setRange(value->range().center() - 1, value->range().center() + 1);
        value->scaleRange(1.08, value->range().center());
    }
    return rects;
}

QCPAxisRect* AddTrajectory(QCustomPlot& plot, QCPLayoutGrid& grid, const std::vector<FlightPoint>& points,
                           double radiusBgn, double radiusEnd) {
    auto* rect = NewAxisRect(plot, QStringLiteral("x, km"), QStringLiteral("y, km"));
    grid.addElement(0, 0, rect);
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);

    auto circle = [&](double radiusM) {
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
    circle(radiusBgn);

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

    const auto n = static_cast<qsizetype>(points.size());
    QVector<double> order(n), xKm(n), yKm(n);
    double extent = std::max(radiusBgn, radiusEnd) / 1000;
    for (qsizetype i = 0; i < n; ++i) {
        const FlightPoint& p = points[static_cast<std::size_t>(i)];
        order[i] = static_cast<double>(i);
        xKm[i] = p.x / 1000;
        yKm[i] = p.y / 1000;
        extent = std::max({extent, std::abs(xKm[i]), std::abs(yKm[i])});
    }
    auto* path = new QCPCurve(x, y);
    path->setPen(QPen(TrajectoryColour, 1));
    path->setData(order, xKm, yKm, true);

    if (!(extent > 0)) extent = 1;
    x->setRange(-1.05 * extent, 1.05 * extent);
    y->setRange(-1.05 * extent, 1.05 * extent);
    return rect;
}

void EqualScales(QCustomPlot& plot, QCPAxisRect& trajectory) {
    // The layout passes of a replot, without its drawing.
    QCPLayoutGrid* layout = plot.plotLayout();
    layout->setOuterRect(plot.viewport());
    for (auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
        layout->update(phase);
    QCPAxis* x = trajectory.axis(QCPAxis::atBottom);
    QCPAxis* y = trajectory.axis(QCPAxis::atLeft);
    // Widen the axis with more km per pixel's partner, so the whole range stays in view.
    const double xPerPixel = x->range().size() / trajectory.width();
    const double yPerPixel = y->range().size() / trajectory.height();
    if (xPerPixel > yPerPixel) y->setScaleRatio(x, 1.0);
    else x->setScaleRatio(y, 1.0);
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

    QCPLayoutGrid* layout = plot.plotLayout();
    layout->clear();
    auto* title = new QCPTextElement(&plot, QString::fromStdString(picture.title), QFont(QStringLiteral("DejaVu Sans"), 11));
    layout->addElement(0, 0, title);
    auto* body = new QCPLayoutGrid;
    layout->addElement(1, 0, body);
    auto* left = new QCPLayoutGrid;
    auto* right = new QCPLayoutGrid;
    body->addElement(0, 0, left);
    body->addElement(0, 1, right);
    body->setColumnStretchFactors({1.0, 1.15});

    QCPAxisRect* trajectory = AddTrajectory(plot, *left, picture.points, picture.radiusBgn, picture.radiusEnd);
    AddTimeCharts(plot, *right, picture.points);
    EqualScales(plot, *trajectory);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == QLatin1String("png")) {
        // A replot into the widget's own buffers, not toPixmap: that one turns the fast
        // polylines off.
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        plot.render(&image);
        if (!image.save(&buffer, "PNG")) return {};
    } else if (format == QLatin1String("pdf")) {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("veldarin-flight"));
        writer.setPageSize(QPageSize(QSizeF(PictureWidth, PictureHeight), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QCPPainter painter(&writer);
        if (!painter.isActive()) return {};
        plot.toPainter(&painter, PictureWidth, PictureHeight);
        painter.end();
    } else {
        return {};
    }
    return bytes;
}

}  // namespace charts
