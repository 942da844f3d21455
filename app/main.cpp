// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "command_line.h"
#include "event_gate.h"
#include "frm_main.h"

int main(int argc, char* argv[]) {
    // Answered before any window exists, so they need no display.
    if (const auto answer = CommandLineAnswer(argc, argv)) return PrintAnswer(*answer);
    gate::Install();
    QApplication app(argc, argv);
    ui::SetUpApplication();
    ui::LoadQtTranslation();
    frmMain window;
    window.show();
    return app.exec();
}
