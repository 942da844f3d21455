#pragma once

#include <functional>

// The program's event loop as the run sees it, and the program's end.
namespace ui {

void DoEvents();

// Ends the program with the exit status; tests replace the ending.
void EndProgram(int exitCode);
void SetProgramEnd(std::function<void(int)> end);

}  // namespace ui
