// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "flight_params.h"
#include "input_boxes.h"
#include "picture_box.h"
#include "run_observer.h"
#include "run_points.h"
#include "ui_controls.h"

class DataOut;
class QCloseEvent;
class QContextMenuEvent;
class QMoveEvent;
class QShowEvent;

// The program's one window. A run executes inside the Start click and reaches the
// window only as its observer: points and crossings in, a stop out at every evaluation.
class frmMain : public QWidget, public sim::RunObserver {
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The used input boxes' texts, as Read takes them.
    ui::InputTexts CurrentInputTexts() const;

    // The run's observer: every output point's numbers, the crossings between them, and
    // the events at every evaluation.
    void OutputPoint(double time, const sim::StateVector& state, double radius, double speed) override;
    void CrossingPoint(double time, const sim::StateVector& state) override;
    bool Poll() override;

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
    void showEvent(QShowEvent* event) override;

private:
    friend struct WindowProbe;  // tests reach the form's controls and variables

    void Initialization();
    void PresetSettingsLoad();
    void optThrust_Click(int Index);

    void Check();
    void ErrMark(std::uint8_t Err);
    void txtInput_Change(int Index);

    void btnStart_Click();
    void btnStop_Click();
    // Locks the set-up controls for a run: despite its name it disables them.
    void AllEnable();
    void RefreshForm();
    // The set-up controls, the buttons and the two frames of one rectangle, as a run
    // needs them (locked) or the set-up (free).
    void LockSetUp(bool locked);

    void GrafDraw(bool IsGraf, double XforDraw, double YforDraw);
    // The modal message of a flight's end or of a run error.
    void ShowEndMessage(sim::RunEnd end);
    void Unload();

    void PlaceOnScreen();
    void CreateControls();
    void Form_Load();
    void Form_Unload();
    bool ReadInputs();
    // Caption and buttons, then the end's message; after a run error the window unloads.
    void EndRun(sim::RunEnd end);
    // Results and plot reach the screen at most this often during a run.
    void ShowPending(bool paintNow);

    static constexpr std::int64_t ShowIntervalNs = 16'000'000;

    sim::FlightParams fp;  // the flight's numbers, as Read makes them
    // The window's own variables.
    std::uint8_t ErrCount = 0;
    double Counter = 0;  // the loop counter of the validation
    sim::Boolean ReadyToStart = sim::BoolFalse;
    sim::Boolean StopRequested = sim::BoolFalse;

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
    std::array<ui::TextBox*, ui::LastInputBox + 1> txtInput{};  // 6..17
    std::array<ui::Label*, ui::LastInputBox + 1> lbInput{};     // 6..17
    ui::Frame* frmOutput = nullptr;
    std::array<ui::Label*, 2> lbOut{};
    std::array<ui::Label*, 3> Label2{};  // 2 only
    std::array<ui::TextBox*, 3> Text1{};
    ui::PictureBox* Picture1 = nullptr;
    // What a run locks and RefreshForm frees besides the buttons and frames, in the order
    // both set them: the model's frame and options before those, the sliders and their
    // labels after.
    struct SetUpControls {
        std::array<QWidget*, 3> model{};
        std::array<QWidget*, 4> sliders{};
    } setUp_;

    bool running_ = false;
    bool unloaded_ = false;
    bool framed_ = false;
    int exitCode_ = 0;
    char separator_ = '.';
    std::int64_t shownAt_ = 0;  // gate::Now()
    // The latest output point's numbers, turned into the result texts only when they are shown.
    struct Shown {
        double time = 0, radius = 0, speed = 0;
    } latest_;
    bool textsPending_ = false;
    std::string timeText_, radiusText_, speedText_;
    RunPoints points_;
    std::unique_ptr<DataOut> dataOut_;
};
