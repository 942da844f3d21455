// SPDX-License-Identifier: GPL-3.0-or-later
#include "program.h"

#include <QCoreApplication>

namespace ui {

namespace {

std::function<void(int)> programEnd;

}  // namespace

void EndProgram(int exitCode) {
    if (programEnd)
        programEnd(exitCode);
    else
        QCoreApplication::exit(exitCode);
}

void SetProgramEnd(std::function<void(int)> end) { programEnd = std::move(end); }

}  // namespace ui
