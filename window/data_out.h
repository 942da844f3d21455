// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>

#include "chart_window.h"
#include "file_save.h"

class QWidget;
class RunPoints;
namespace ui {
class PictureBox;
}

// Where a window of the wanted frame size goes beside the anchor's frame within the
// screen's area: to its right, else to its left, in the narrower room there while it is
// at least minWidth wide; else over the anchor as little as the area allows.
QRect BesideRect(const QRect& anchor, QSize wanted, int minWidth, const QRect& area);

// What a finished or stopped run leaves to keep: the picture box's context menu with the
// picture, the points as CSV and the charts.
class DataOut {
public:
    DataOut(QWidget* window, ui::PictureBox& picture, const RunPoints& points);

    // withPicture when the picture shows the run: after a stop or back in the set-up it
    // is blank.
    void ShowMenu(QPoint globalPos, bool withPicture);
    void SavePicture();
    void SavePoints();
    void ShowCharts();
    void CloseCharts();
    // A new run starts: the charts of the one before go.
    void DropCharts();

    ChartWindow* Charts() const { return charts_; }

private:
    void PlaceCharts();

    QWidget* window_;
    ui::PictureBox& picture_;
    const RunPoints& points_;
    ui::SaveDialog dialog_;
    QPointer<ChartWindow> charts_;
};
