// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// The program's start and end.
namespace ui {

// Runs body inside the application as the program starts it: the event gate, then the
// application with the window's style and font and Qt's own texts in the user's
// language. Returns body's status.
int RunApplication(int& argc, char** argv, const std::function<int()>& body);

// Ends the program with the exit status; tests replace the ending.
void EndProgram(int exitCode);
void SetProgramEnd(std::function<void(int)> end);

}  // namespace ui
