// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_out.h"

#include <QBuffer>
#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <string>

#include "flight_csv.h"
#include "picture_box.h"
#include "run_points.h"
#include "safe_file.h"

namespace {

// The three charts stay readable down to this width, in pixels.
constexpr int ChartsMinWidth = 360;

}  // namespace

QRect BesideRect(const QRect& anchor, QSize wanted, int minWidth, const QRect& area) {
    const int height = std::min(wanted.height(), area.height());
    const int top = std::clamp(anchor.top(), area.top(), area.top() + area.height() - height);
    const int rightRoom = area.left() + area.width() - (anchor.left() + anchor.width());
    const int leftRoom = anchor.left() - area.left();
    if (rightRoom >= wanted.width()) return {anchor.left() + anchor.width(), top, wanted.width(), height};
    if (leftRoom >= wanted.width()) return {anchor.left() - wanted.width(), top, wanted.width(), height};
    if (std::max(rightRoom, leftRoom) >= minWidth) {
        if (rightRoom >= leftRoom) return {anchor.left() + anchor.width(), top, rightRoom, height};
        return {area.left(), top, leftRoom, height};
    }
    const int width = std::min(wanted.width(), area.width());
    const int left = rightRoom >= leftRoom ? area.left() + area.width() - width : area.left();
    return {left, top, width, height};
}

DataOut::DataOut(QWidget* window, ui::PictureBox& picture, const RunPoints& points)
    : window_(window), picture_(picture), points_(points) {}

void DataOut::ShowMenu(QPoint globalPos, bool withPicture) {
    QMenu menu(window_);
    QAction* picture = withPicture ? menu.addAction(QStringLiteral("Сохранить рисунок…")) : nullptr;
    QAction* points = menu.addAction(QStringLiteral("Сохранить точки расчета (CSV)…"));
    QAction* charts = menu.addAction(QStringLiteral("Графики…"));
    // Acted on once the menu has closed, outside its event loop.
    QAction* chosen = menu.exec(globalPos);
    if (!chosen) return;
    if (chosen == picture) SavePicture();
    else if (chosen == points) SavePoints();
    else if (chosen == charts) ShowCharts();
}

void DataOut::SavePicture() {
    const ui::SaveDialog::Choice choice = dialog_.Ask(window_, QStringLiteral("Сохранить рисунок"),
                                                      QStringLiteral("veldarin-"), {{QStringLiteral("PNG (*.png)"), QStringLiteral("png")}});
    if (choice.path.isEmpty()) return;
    // Device pixels, as the picture box holds them.
    const QImage image = picture_.Snapshot();
    dialog_.Save(window_, choice.path, [&image](sim::SafeFile& file) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        return image.save(&buffer, "PNG") &&
               file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
}

void DataOut::SavePoints() {
    const ui::SaveDialog::Choice choice =
        dialog_.Ask(window_, QStringLiteral("Сохранить точки расчета"), QStringLiteral("veldarin-"),
                    {{QStringLiteral("CSV (*.csv)"), QStringLiteral("csv")}});
    if (choice.path.isEmpty()) return;
    dialog_.Save(window_, choice.path, [this](sim::SafeFile& file) {
        const sim::FlightParams& fp = points_.Flight();
        std::string row;
        sim::AppendFlightCsvStart(row, fp);
        file.Write(row);
        points_.ForEachState([&](double time, const sim::StateVector& state) {
            row.clear();
            sim::AppendFlightCsvRow(row, fp, time, state, {});  // the window's physics: no thrust state
            file.Write(row);
        });
        // A failed write is kept by the file and reported by its commit.
        return true;
    });
}

void DataOut::ShowCharts() {
    if (!charts_) {
        charts_ = new ChartWindow(window_, dialog_);
        PlaceCharts();
    }
    charts_->SetPoints(points_);
    charts_->show();
    charts_->raise();
    charts_->activateWindow();
}

// Beside the main window, not over it. The chart window has no frame yet: the window
// manager gives it one like the main window's.
void DataOut::PlaceCharts() {
    const QScreen* screen = window_->screen();
    if (!screen) return;
    const QSize frame = window_->frameGeometry().size() - window_->size();
    const QRect place =
        BesideRect(window_->frameGeometry(), charts_->size() + frame, ChartsMinWidth, screen->availableGeometry());
    charts_->resize(place.size() - frame);
    charts_->move(place.topLeft());
}

void DataOut::CloseCharts() {
    if (charts_) charts_->close();
}

void DataOut::DropCharts() {
    // Only the main window starts a run, and the chart window's own dialog blocks it:
    // nothing of the chart window is on the stack here.
    delete charts_.data();
}
