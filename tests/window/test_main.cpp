// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include <gtest/gtest.h>

#include "event_gate.h"
#include "ui_controls.h"

int main(int argc, char** argv) {
    // Test discovery runs the binary at build time, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    gate::Install();
    QApplication app(argc, argv);
    ui::SetUpApplication();
    ui::LoadQtTranslation();
    return RUN_ALL_TESTS();
}
