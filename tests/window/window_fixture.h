// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "frm_main.h"
#include "input_boxes.h"
#include "message_box.h"
#include "program.h"
#include "qt_print.h"
#include "window_probe.h"

// A shown main window whose message boxes and program end are answered by the test.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::SetAnswerer([this](const ui::Message& m) {
            messages.push_back(m);
            return reply ? reply(m) : (m.buttons == ui::Buttons::YesNo ? ui::Answer::Yes : ui::Answer::Ok);
        });
        ui::SetProgramEnd([this](int code) { programEnds.push_back(code); });
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Open();
    }

    void TearDown() override {
        w.reset();
        window.reset();
        ui::SetAnswerer({});
        ui::SetProgramEnd({});
        QLocale::setDefault(QLocale::system());
    }

    // A fresh window, e.g. under another locale.
    void Open() {
        w.reset();
        window = std::make_unique<frmMain>();
        w.emplace(*window);
        window->show();
    }

    void Type(ui::InputBox box, const QString& text) { w->txtInput[box]->setText(text); }
    QString Box(ui::InputBox box) const { return w->txtInput[box]->Text(); }
    bool Marked(ui::InputBox box) const { return w->txtInput[box]->BackColor() == ui::Red; }

    // A flight that reaches its target after nine output points, at 576 s.
    void ShortFlight(const QString& target = "6578200") {
        Type(ui::RadiusEndConst, target);
        Type(ui::RadiusEndVar, target);
    }
    void Start() { QTest::mouseClick(w->btnStart, Qt::LeftButton); }

    // The flag, both options and the tab container agree on one thrust model.
    void ExpectModel(bool constant) const {
        EXPECT_EQ(w->fp.ConstAccelMode, constant ? sim::BoolTrue : sim::BoolFalse);
        EXPECT_EQ(w->optThrust[0]->Value(), constant);
        EXPECT_EQ(w->optThrust[1]->Value(), !constant);
        EXPECT_EQ(w->SSTabAccel->Tab(), constant ? 0 : 1);
        EXPECT_EQ(w->SSTabAccel->TabEnabled(0), constant);
        EXPECT_EQ(w->SSTabAccel->TabEnabled(1), !constant);
    }

    std::unique_ptr<frmMain> window;
    std::optional<WindowProbe> w;
    std::vector<ui::Message> messages;
    std::function<ui::Answer(const ui::Message&)> reply;
    std::vector<int> programEnds;
};

#include <QApplication>
#include <QMessageBox>

// Acts on the first widget of its kind that shows as a window (a message box, a menu,
// a file dialog), as a person at the screen would.
template <class Widget>
void WhenShows(std::function<void(Widget*)> act) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* widget = qobject_cast<Widget*>(top);
            if (widget && widget->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(widget);
                return;
            }
        }
    });
    timer->start(5);
}

inline void WhenBoxShows(std::function<void(QMessageBox*)> act) { WhenShows<QMessageBox>(std::move(act)); }
