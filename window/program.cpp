// SPDX-License-Identifier: GPL-3.0-or-later
#include "program.h"

#include <QApplication>

#include "event_gate.h"
#include "ui_controls.h"

namespace ui {

namespace {

std::function<void(int)> programEnd;

}  // namespace

int RunApplication(int& argc, char** argv, const std::function<int()>& body) {
    gate::Install();
    QApplication app(argc, argv);
    SetUpApplication();
    LoadQtTranslation();
    return body();
}

void EndProgram(int exitCode) {
    if (programEnd)
        programEnd(exitCode);
    else
        QCoreApplication::exit(exitCode);
}

void SetProgramEnd(std::function<void(int)> end) { programEnd = std::move(end); }

}  // namespace ui
