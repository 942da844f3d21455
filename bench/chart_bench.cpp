// SPDX-License-Identifier: GPL-3.0-or-later
// The window's point store and chart window on a year-long flight (Tetta 90: 493 101
// output points): the store's memory, the time to build the charts, and the time from a
// wheel step (zoom) or a drag step (pan) on the time axis to the redrawn window.
//   chart-bench [--steps N]
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (e.g. xvfb-run -a with
// QT_QPA_PLATFORM=xcb).
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "chart_window.h"
#include "example_params.h"
#include "flight_run.h"
#include "recording_window.h"
#include "run_points.h"

namespace {

struct Store : SilentObserver {
    RunPoints points;
    void OutputPoint(double t, const sim::StateVector& s, double r, double v) override { points.Add(t, s, r, v); }
};

// Resident memory of the process, in bytes.
double Resident() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) * 1e-6; }

struct Steps {
    std::vector<double> ms;
    void Print(const char* what) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-6s %3zu steps: median %6.1f ms, slowest %6.1f ms\n", what, ms.size(), ms[ms.size() / 2],
                    ms.back());
    }
};

// From the event to the window's repaint done.
template <class Send>
double Step(QCustomPlot& plot, Send send) {
    QElapsedTimer t;
    t.start();
    send();
    plot.repaint();
    QCoreApplication::processEvents();
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int steps = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            steps = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: chart-bench [--steps N]\n");
            return 2;
        }
    }
    QApplication app(argc, argv);
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));

    sim::FlightParams fp = YearLongParams();
    Store window;
    const double before = Resident();
    sim::FlightRun(fp, sim::example::DiscretSlider, window).MainCalculation();
    const RunPoints& points = window.points;
    std::printf("store: %zu points, %.1f MB reserved (%zu-byte points), resident %.1f MB more than before the run\n",
                points.size(), static_cast<double>(points.BytesReserved()) / 1e6, sizeof(RunPoints::Point),
                (Resident() - before) / 1e6);

    ui::SaveDialog dialog;
    ChartWindow charts(nullptr, dialog);
    QElapsedTimer t;
    t.start();
    charts.SetPoints(points);
    charts.show();
    if (!QTest::qWaitForWindowExposed(&charts)) return 1;
    QCustomPlot& plot = *charts.Plot();
    plot.repaint();
    std::printf("charts: %.0f ms to build and show (%dx%d px plot), resident %.1f MB in all\n", Ms(t), plot.width(),
                plot.height(), Resident() / 1e6);

    const QPoint middle = charts.Charts()[1]->rect().center();
    auto wheel = [&](int delta) {
        QWheelEvent event(middle, plot.mapToGlobal(middle), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plot, &event);
    };
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, plot.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&plot, &event);
    };

    Steps zoomIn, zoomOut, pan;
    for (int i = 0; i < steps; ++i) zoomIn.ms.push_back(Step(plot, [&] { wheel(120); }));
    mouse(QEvent::MouseButtonPress, middle, Qt::LeftButton);
    for (int i = 0; i < steps; ++i)
        pan.ms.push_back(Step(plot, [&] { mouse(QEvent::MouseMove, middle + QPoint(i % 2 ? 10 : -10, 0), Qt::LeftButton); }));
    mouse(QEvent::MouseButtonRelease, middle, Qt::NoButton);
    for (int i = 0; i < steps; ++i) zoomOut.ms.push_back(Step(plot, [&] { wheel(-120); }));
    // The curves smoothed again once the wheel rests: that replot alone.
    Steps smooth;
    for (int i = 0; i < steps; ++i) {
        wheel(i % 2 ? 120 : -120);
        QTest::qWait(300);
        smooth.ms.push_back(plot.replotTime());
    }
    zoomIn.Print("in");
    zoomOut.Print("out");
    pan.Print("pan");
    smooth.Print("smooth");
    return 0;
}
