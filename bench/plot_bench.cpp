// SPDX-License-Identifier: GPL-3.0-or-later
// Renders a year-long flight's picture (Tetta 90: 493101 output points) offscreen with
// QCustomPlot, as veldarin-flight --plot draws it, and with Qt Charts when it is built
// in, and prints the render times. The pictures go to the folder given (default /tmp)
// to be looked at.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "example_params.h"
#include "flight_charts.h"
#include "flight_run.h"
#include "recording_window.h"

#ifdef VELDARIN_QTCHARTS
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineSeries>
#include <QValueAxis>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Recorder : SilentObserver {
    std::vector<charts::FlightPoint> points;
    void OutputPoint(double t, const sim::StateVector& s, double r, double v) override {
        points.push_back(charts::MakePoint(t, s, r, v));
    }
};

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

#ifdef VELDARIN_QTCHARTS
// The same four panels with Qt Charts: a trajectory and three series against days.
QImage QtChartsPicture(const std::vector<charts::FlightPoint>& points, double radiusEnd) {
    QGraphicsScene scene;
    auto chart = [&](QRectF where, const QString& xTitle, const QString& yTitle, auto x, auto y, QColor colour) {
        auto* c = new QChart;
        auto* series = new QLineSeries;
        QList<QPointF> data;
        data.reserve(static_cast<qsizetype>(points.size()));
        for (const auto& p : points) data.append(QPointF(x(p), y(p)));
        series->replace(data);
        series->setPen(QPen(colour, 1));
        c->addSeries(series);
        c->createDefaultAxes();
        c->axes(Qt::Horizontal).first()->setTitleText(xTitle);
        c->axes(Qt::Vertical).first()->setTitleText(yTitle);
        c->legend()->hide();
        c->setGeometry(where);
        scene.addItem(c);
        return c;
    };
    const double km = radiusEnd / 1000 * charts::PathMargin;
    QChart* t = chart({0, 30, 820, 960}, "x, km", "y, km", [](auto& p) { return p.x / 1000; },
                      [](auto& p) { return p.y / 1000; }, charts::TrajectoryColour);
    t->axes(Qt::Horizontal).first()->setRange(-km, km);
    t->axes(Qt::Vertical).first()->setRange(-km, km);
    auto days = [](auto& p) { return p.time / charts::DaySeconds; };
    chart({820, 30, 980, 320}, "time, days", "radius, km", days, [](auto& p) { return p.value[charts::Radius] / 1000; },
          charts::RadiusColour);
    chart({820, 350, 980, 320}, "time, days", "speed, km/s", days, [](auto& p) { return p.value[charts::Speed] / 1000; },
          charts::SpeedColour);
    chart({820, 670, 980, 320}, "time, days", "mass, kg", days, [](auto& p) { return p.value[charts::Mass]; }, charts::MassColour);
    QImage image(charts::PictureWidth, charts::PictureHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(0, 0, charts::PictureWidth, charts::PictureHeight),
                 QRectF(0, 0, charts::PictureWidth, charts::PictureHeight));
    return image;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");

    sim::FlightParams fp = YearLongParams();
    Recorder window;
    sim::FlightRun run(fp, sim::example::DiscretSlider, window);
    auto start = Clock::now();
    run.MainCalculation();
    std::printf("flight: %zu points in %.2f s\n", window.points.size(), Seconds(start));

    charts::FlightPicture picture;
    picture.title = "Tetta 90, the whole year";
    picture.radiusBgn = fp.RadiusBgn;
    picture.radiusEnd = fp.RadiusEnd;
    picture.titles = {"time, days", "x, km", "y, km", {"radius, km", "speed, km/s", "mass, kg", "semi-major axis, km", "eccentricity"}};
    picture.points = charts::PointReduction(std::max(fp.RadiusBgn, fp.RadiusEnd));
    start = Clock::now();
    for (const charts::FlightPoint& p : window.points) picture.points.Add(p);
    std::printf("reduction: %.3f s for %zu points, %.2f MB kept (%zu samples of the path)\n", Seconds(start),
                picture.points.count(), static_cast<double>(picture.points.BytesReserved()) / 1e6,
                picture.points.Path().size());
    for (int i = 0; i < 3; ++i) {
        start = Clock::now();
        const QByteArray png = charts::RenderFlightPicture(picture, QStringLiteral("png"));
        std::printf("QCustomPlot: %.3f s to a %lld-byte PNG\n", Seconds(start), static_cast<long long>(png.size()));
        QFile file(folder + QStringLiteral("/plot-bench-qcustomplot.png"));
        if (file.open(QIODevice::WriteOnly)) file.write(png);
    }
#ifdef VELDARIN_QTCHARTS
    for (int i = 0; i < 3; ++i) {
        start = Clock::now();
        const QImage image = QtChartsPicture(window.points, fp.RadiusEnd);
        const double drawn = Seconds(start);
        image.save(folder + QStringLiteral("/plot-bench-qtcharts.png"));
        std::printf("Qt Charts: %.3f s drawn, %.3f s with the PNG\n", drawn, Seconds(start));
    }
#else
    std::printf("Qt Charts: not built in (qt6-charts-dev is not installed)\n");
#endif
    return 0;
}
