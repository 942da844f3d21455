// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "program.h"

int main(int argc, char** argv) {
    // Test discovery runs the binary at build time, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's file dialog keeps its settings under the configuration folder: the tests' own.
    const QTemporaryDir config;
    if (config.isValid()) qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return ui::RunApplication(argc, argv, [] { return RUN_ALL_TESTS(); });
}
