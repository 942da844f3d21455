// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "flight_params.h"
#include "run_window.h"
#include "picture_box.h"
#include "run_points.h"
#include "ui_controls.h"

class DataOut;
class QCloseEvent;
class QContextMenuEvent;
class QMoveEvent;

// The program's one window. A run executes inside the Start click and reaches the
// window only through sim::RunWindow.
class frmMain : public QWidget, public sim::RunWindow {
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    sim::FlightParams fp;

    ui::Frame* frmAcceleration = nullptr;
    std::array<ui::OptionButton*, 2> optThrust{};
    // Its form name is "акьСщтекщд": "frmControl" typed with a Russian keyboard layout.
    ui::Frame* frmControl = nullptr;
    ui::CommandButton* btnStart = nullptr;
    ui::CommandButton* btnStop = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Slider* sldAccurance = nullptr;
    ui::Label* Label3 = nullptr;
    ui::Slider* sldDiscret = nullptr;
    ui::TabContainer* SSTabAccel = nullptr;
    std::array<ui::TextBox*, sim::LastInputBox + 1> txtInput{};  // 6..17
    std::array<ui::Label*, sim::LastInputBox + 1> lbInput{};     // 6..17
    ui::Frame* frmOutput = nullptr;
    std::array<ui::Label*, 2> lbOut{};
    std::array<ui::Label*, 3> Label2{};  // 2 only
    std::array<ui::TextBox*, 3> Text1{};
    ui::PictureBox* Picture1 = nullptr;

    void Initialization();
    void PresetSettingsLoad();
    void optThrust_Click(int Index);

    // The used input boxes' texts, as Read takes them.
    sim::InputTexts CurrentInputTexts() const;

    void Check();
    void ErrMark(std::uint8_t Err);
    void txtInput_Change(int Index);

    void btnStart_Click();
    void btnStop_Click();
    // Locks the set-up controls for a run: despite its name it disables them.
    void AllEnable();
    void RefreshForm();

    int DiscretValue() override;
    char DecimalSeparator() override;
    void SetResultText(int index, std::string_view text) override;
    void GrafDraw(bool IsGraf, double XforDraw, double YforDraw) override;
    void OutputValues(double time, const sim::StateVector& state, double radius, double speed) override;
    void SetStartCaption(std::string_view caption) override;
    void SetStartEnabled(bool enabled) override;
    void SetStopEnabled(bool enabled) override;
    void ShowEndMessage(sim::RunEnd end) override;
    bool ProcessEvents() override;
    void Unload() override;

    bool Running() const { return running_; }
    bool Unloaded() const { return unloaded_; }
    // The points of the latest run, kept until the next run starts.
    const RunPoints& Points() const { return points_; }
    DataOut& Data() { return *dataOut_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Picture1 is disabled and ignores the mouse: a right click on it arrives here.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void PlaceOnScreen();
    void CreateControls();
    void Form_Load();
    void Form_Unload();
    bool ReadInputs();
    // Results and plot reach the screen at most this often during a run.
    void ShowPending(bool paintNow);

    static constexpr std::int64_t ShowIntervalNs = 16'000'000;

    bool running_ = false;
    bool unloaded_ = false;
    bool framed_ = false;
    int exitCode_ = 0;
    char separator_ = '.';
    std::int64_t shownAt_ = 0;  // gate::Now()
    RunPoints points_;
    std::unique_ptr<DataOut> dataOut_;
};
