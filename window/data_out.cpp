// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_out.h"

#include <QBuffer>
#include <QMenu>

#include <string>

#include "flight_csv.h"
#include "picture_box.h"
#include "run_points.h"
#include "safe_file.h"

DataOut::DataOut(QWidget* window, ui::PictureBox& picture, const RunPoints& points)
    : window_(window), picture_(picture), points_(points) {}

void DataOut::ShowMenu(QPoint globalPos) {
    QMenu menu(window_);
    QAction* picture = menu.addAction(QStringLiteral("Сохранить рисунок…"));
    QAction* points = menu.addAction(QStringLiteral("Сохранить точки расчета (CSV)…"));
    QAction* charts = menu.addAction(QStringLiteral("Графики…"));
    // Acted on once the menu has closed, outside its event loop.
    QAction* chosen = menu.exec(globalPos);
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
    ui::SaveFile(window_, choice.path, [&image](sim::SafeFile& file) {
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
    ui::SaveFile(window_, choice.path, [this](sim::SafeFile& file) {
        const sim::FlightParams& fp = points_.Flight();
        std::string row;
        sim::AppendFlightCsvStart(row, fp);
        file.Write(row);
        sim::StateVector state{};
        points_.ForEach([&](const RunPoints::Point& p) {
            state[sim::PosX] = p.x;
            state[sim::PosY] = p.y;
            state[sim::VelX] = p.vx;
            state[sim::VelY] = p.vy;
            state[sim::Mass] = p.mass;
            row.clear();
            sim::AppendFlightCsvRow(row, fp, p.time, state);
            file.Write(row);
        });
        if (const auto& end = points_.End()) {
            row.clear();
            sim::AppendFlightCsvRow(row, fp, end->time, end->state);
            file.Write(row);
        }
        // A failed write is kept by the file and reported by its commit.
        return true;
    });
}

void DataOut::ShowCharts() {
    if (!charts_) charts_ = new ChartWindow(window_, dialog_);
    charts_->SetPoints(points_);
    charts_->show();
    charts_->raise();
    charts_->activateWindow();
}

void DataOut::CloseCharts() {
    if (charts_) charts_->close();
}
