// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "ui_controls.h"

// Wayland docks and KDE find the program's entry, and with it the icon, by this name.
TEST(DesktopNameTest, TheApplicationNamesItsDesktopEntry) {
    int argc = 1;
    char name[] = "veldarin";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ui::SetUpApplication();
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), VELDARIN_APP_ID);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(DESKTOP_ENTRY_DIR "/" VELDARIN_APP_ID ".desktop")));
}
