// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>
#include <qcustomplot.h>

#include <vector>

#include "file_save.h"
#include "flight_point.h"

class QPushButton;
class QVBoxLayout;
class RunPoints;

// "Графики": radius, speed, mass and the osculating orbit's semi-major axis and
// eccentricity of the latest run against the flight time in days, the charts of
// veldarin-flight --plot with Russian titles. The wheel zooms and a drag pans the time
// axis of all five, within the flight; a double click shows the whole flight again.
class ChartWindow : public QWidget {
public:
    ChartWindow(QWidget* parent, ui::SaveDialog& dialog);

    // A copy: the window keeps its charts when the next run drops the points.
    void SetPoints(const RunPoints& points);
    void ShowWholeFlight();
    // PNG at the screen's resolution, SVG or PDF, through the file dialog.
    void Save();

    QCustomPlot* Plot() const { return plot_; }
    const std::vector<QCPAxisRect*>& Charts() const { return charts_; }
    QPushButton* SaveButton() const { return saveButton_; }

private:
    void TimeChanged(const QCPRange& range);
    QByteArray Render(const QString& suffix);

    ui::SaveDialog& dialog_;
    QVBoxLayout* layout_ = nullptr;
    QCustomPlot* plot_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    std::vector<QCPAxisRect*> charts_;
    std::vector<charts::FlightPoint> points_;
    QTimer smooth_;
    double endDays_ = 1;
    bool syncing_ = false;
};
