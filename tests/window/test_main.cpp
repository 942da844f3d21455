// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "program.h"

int main(int argc, char** argv) {
    // Test discovery runs the binary at build time, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    return ui::RunApplication(argc, argv, [] { return RUN_ALL_TESTS(); });
}
