// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "command_line.h"
#include "frm_main.h"
#include "program.h"

int main(int argc, char* argv[]) {
    // Answered before any window exists, so they need no display.
    if (const auto answer = CommandLineAnswer(argc, argv)) return PrintAnswer(*answer);
    return ui::RunApplication(argc, argv, [] {
        frmMain window;
        window.show();
        return QApplication::exec();
    });
}
