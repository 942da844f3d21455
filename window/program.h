// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// The program's end.
namespace ui {

// Ends the program with the exit status; tests replace the ending.
void EndProgram(int exitCode);
void SetProgramEnd(std::function<void(int)> end);

}  // namespace ui
