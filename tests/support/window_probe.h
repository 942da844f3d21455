// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frm_main.h"

// Reaches into the main window's controls and variables under their form names, and
// calls the procedures that no control reaches on its own.
struct WindowProbe {
    explicit WindowProbe(frmMain& w)
        : window(w),
          fp(w.fp),
          ErrCount(w.ErrCount),
          Counter(w.Counter),
          ReadyToStart(w.ReadyToStart),
          StopRequested(w.StopRequested),
          frmAcceleration(w.frmAcceleration),
          optThrust(w.optThrust),
          frmControl(w.frmControl),
          btnStart(w.btnStart),
          btnStop(w.btnStop),
          Label1(w.Label1),
          sldAccurance(w.sldAccurance),
          Label3(w.Label3),
          sldDiscret(w.sldDiscret),
          SSTabAccel(w.SSTabAccel),
          txtInput(w.txtInput),
          frmOutput(w.frmOutput),
          Text1(w.Text1),
          Picture1(w.Picture1) {}

    frmMain& window;
    const sim::FlightParams& fp;
    const std::uint8_t& ErrCount;
    const double& Counter;
    const sim::Boolean& ReadyToStart;
    const sim::Boolean& StopRequested;
    ui::Frame* const& frmAcceleration;
    const std::array<ui::OptionButton*, 2>& optThrust;
    ui::Frame* const& frmControl;
    ui::CommandButton* const& btnStart;
    ui::CommandButton* const& btnStop;
    ui::Label* const& Label1;
    ui::Slider* const& sldAccurance;
    ui::Label* const& Label3;
    ui::Slider* const& sldDiscret;
    ui::TabContainer* const& SSTabAccel;
    const std::array<ui::TextBox*, ui::LastInputBox + 1>& txtInput;
    ui::Frame* const& frmOutput;
    const std::array<ui::TextBox*, 3>& Text1;
    ui::PictureBox* const& Picture1;

    void Check() { window.Check(); }
    void ErrMark(ui::InputBox box) { window.ErrMark(static_cast<std::uint8_t>(box)); }
    void ShowEndMessage(sim::RunEnd end) { window.ShowEndMessage(end); }
};
