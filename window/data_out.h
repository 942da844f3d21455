// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QPointer>

#include "chart_window.h"
#include "file_save.h"

class QWidget;
class RunPoints;
namespace ui {
class PictureBox;
}

// What a finished or stopped run leaves to keep: the picture box's context menu with the
// picture, the points as CSV and the charts.
class DataOut {
public:
    DataOut(QWidget* window, ui::PictureBox& picture, const RunPoints& points);

    void ShowMenu(QPoint globalPos);
    void SavePicture();
    void SavePoints();
    void ShowCharts();
    void CloseCharts();

    ChartWindow* Charts() const { return charts_; }

private:
    QWidget* window_;
    ui::PictureBox& picture_;
    const RunPoints& points_;
    ui::SaveDialog dialog_;
    QPointer<ChartWindow> charts_;
};
