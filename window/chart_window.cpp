// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart_window.h"

#include <qcustomplot.h>
#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "flight_charts.h"
#include "input_boxes.h"
#include "number_text.h"
#include "run_points.h"
#include "safe_file.h"

namespace {

const charts::ChartTitles Titles = {
    "время, сут", "x, км", "y, км", {"радиус, км", "скорость, км/с", "масса, кг", "большая полуось, км", "эксцентриситет"}};
// Wheel steps are drawn unsmoothed, as drags are; the curves are smoothed once the wheel rests.
constexpr int SmoothAfterMs = 150;
constexpr QSize MinPlotSize{320, 360};

// How a run ended, before its days; a fault unloads the window and leaves no charts.
const char* EndWords(sim::RunEnd end) {
    switch (end) {
    case sim::RunEnd::TargetRadius: return "плановая высота достигнута за";
    case sim::RunEnd::OutOfFuel: return "топливо закончилось через";
    case sim::RunEnd::TimeLimit: return "расчет закончен через";
    case sim::RunEnd::Stopped: return "расчет прекращен через";
    case sim::RunEnd::Surface:      // the window sets no surface
    case sim::RunEnd::TargetOrbit:  // nor a target orbit
    case sim::RunEnd::LawEnd:       // nor a steering law
    case sim::RunEnd::Fault: break;
    }
    return "расчет прерван через";
}

// In pixels, as the axes' labels are, and not narrowed, which Qt's SVG writer would not
// say: an SVG or a PDF breaks its lines where the screen does.
QFont TitleFont() {
    QFont font = QApplication::font();
    font.setPixelSize(font.pixelSize() + 1);
    font.setStretch(QFont::Unstretched);
    return font;
}

}  // namespace

std::string ChartTitle(bool constant, const sim::FlightInputs& inputs, int discret, sim::RunEnd end, double seconds,
                       char separator) {
    std::string title = constant ? "Постоянное ускорение — " : "Переменное ускорение — ";
    const ui::ThrustPage page = constant ? ui::ThrustPage::Const : ui::ThrustPage::Var;
    for (const ui::InputBoxRow& row : ui::InputBoxes)
        if (row.page == page)
            title += std::string(row.name) + " " + sim::NumberToText(inputs.*row.quantity, separator) + row.unit + ", ";
    char days[64];
    std::snprintf(days, sizeof days, "%.2f", seconds / charts::DaySeconds);
    for (char* c = days; *c; ++c)
        if (*c == '.') *c = separator;
    return title + "точность " + std::to_string(inputs.Accuracy) + ", дискретность " + std::to_string(discret) + " — " +
           EndWords(end) + " " + days + " сут";
}

ChartWindow::ChartWindow(QWidget* parent, ui::SaveDialog& dialog) : QWidget(parent, Qt::Window), dialog_(dialog) {
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(QStringLiteral("Графики"));
    layout_ = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    saveButton_ = new QPushButton(QStringLiteral("Сохранить…"), this);
    buttons->addWidget(saveButton_);
    layout_->addLayout(buttons);
    connect(saveButton_, &QPushButton::clicked, this, &ChartWindow::Save);
    // A window of its own, closed by Escape as a dialog is.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    smooth_.setSingleShot(true);
    smooth_.setInterval(SmoothAfterMs);
    connect(&smooth_, &QTimer::timeout, this, [this] {
        plot_->setNotAntialiasedElements(QCP::aeNone);
        plot_->replot();
    });
    resize(820, 680);
}

void ChartWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitOnScreen();
}

void ChartWindow::FitOnScreen() {
    if (framed_ || !isVisible() || frameGeometry().size() == size() || !screen()) return;
    framed_ = true;
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const QSize border = frame.size() - size();
    const QSize fitted = size().boundedTo(area.size() - border).expandedTo(minimumSizeHint());
    const QSize outer = fitted + border;
    const int left =
        std::clamp(frame.left(), area.left(), std::max(area.left(), area.left() + area.width() - outer.width()));
    const int top =
        std::clamp(frame.top(), area.top(), std::max(area.top(), area.top() + area.height() - outer.height()));
    if (fitted != size()) resize(fitted);
    if (QPoint(left, top) != frame.topLeft()) move(left, top);
}

void ChartWindow::SetPoints(const RunPoints& points) {
    smooth_.stop();
    delete plot_;
    charts_.clear();
    plot_ = new QCustomPlot(this);
    // The charts' own least size would hold every tick label and make the window taller
    // than a small screen: they shrink with the window instead.
    plot_->setMinimumSize(MinPlotSize);
    layout_->insertWidget(0, plot_, 1);
    // A year's zigzag of speeds in a wide pen: Qt would stroke it as one path.
    plot_->setPlottingHint(QCP::phFastPolylines, true);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

    // The title over the charts, on the screen as in the saved pictures.
    QCPLayoutGrid* layout = plot_->plotLayout();
    layout->clear();
    title_ = new charts::TitleLine(plot_, QString::fromStdString(points.Title()), TitleFont());
    layout->addElement(0, 0, title_);
    auto* grid = new QCPLayoutGrid;
    layout->addElement(1, 0, grid);
    points_.clear();
    points_.reserve(points.size());
    charts::PointReduction whole = charts::PointReduction::TimeOnly();
    points.ForEach([&](const RunPoints::Point& p) {
        sim::StateVector state{};
        state[sim::PosX] = p.x, state[sim::PosY] = p.y, state[sim::VelX] = p.vx, state[sim::VelY] = p.vy,
        state[sim::Mass] = p.mass;
        whole.Add(points_.emplace_back(charts::MakePoint(p.time, state, p.radius, p.speed)));
    });
    charts_ = charts::AddTimeCharts(*plot_, *grid, Titles, whole);
    endDays_ = charts_.front()->axis(QCPAxis::atBottom)->range().upper;
    for (QCPAxisRect* chart : charts_) {
        chart->setRangeDrag(Qt::Horizontal);
        chart->setRangeZoom(Qt::Horizontal);
        connect(chart->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                &ChartWindow::TimeChanged);
    }
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, &ChartWindow::ShowWholeFlight);
    // Before the plot handles the step.
    connect(plot_, &QCustomPlot::mouseWheel, this, [this] {
        plot_->setNotAntialiasedElements(QCP::aeAll);
        smooth_.start();
    });
    plot_->replot();
}

void ChartWindow::ShowWholeFlight() {
    if (!charts_.empty()) charts_.front()->axis(QCPAxis::atBottom)->setRange(0, endDays_);
    if (plot_) plot_->replot();
}

// One time range for the three charts, within the flight, and each curve's values in view.
void ChartWindow::TimeChanged(const QCPRange& asked) {
    if (syncing_) return;
    syncing_ = true;
    QCPRange range = asked;
    if (range.size() >= endDays_) range = QCPRange(0, endDays_);
    else if (range.lower < 0) range = QCPRange(0, range.size());
    else if (range.upper > endDays_) range = QCPRange(endDays_ - range.size(), endDays_);
    charts::ShowTime(charts_, points_, range);
    syncing_ = false;
}

QByteArray ChartWindow::Render(const QString& suffix) {
    QByteArray bytes;
    if (!plot_) return bytes;
    if (suffix != QLatin1String("png"))
        return charts::RenderVector(*plot_, suffix, plot_->width(), plot_->height(), windowTitle(),
                                    QStringLiteral("Вельдарин"));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The widget's own buffers at the screen's resolution, fast polylines and all.
    if (!plot_->grab().toImage().save(&buffer, "PNG")) return {};
    return bytes;
}

void ChartWindow::Save() {
    static const std::vector<ui::FileKind> kinds = {
        {QStringLiteral("PNG (*.png)"), QStringLiteral("png")},
        {QStringLiteral("SVG (*.svg)"), QStringLiteral("svg")},
        {QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf")},
    };
    const ui::SaveDialog::Choice choice =
        dialog_.Ask(this, QStringLiteral("Сохранить графики"), QStringLiteral("veldarin-charts-"), kinds);
    if (choice.path.isEmpty()) return;
    const QByteArray bytes = Render(kinds[choice.kind].suffix);
    dialog_.Save(this, choice.path, [&bytes](sim::SafeFile& file) {
        return !bytes.isEmpty() && file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
}
