// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// What --help or --version asks the program to print, or nothing when the window is to start.
// Any other argument is left alone: the window takes no command line.
std::optional<std::string> CommandLineAnswer(int argc, char* argv[]);

// Prints the answer; 0 when it all reached stdout, 1 with a message on stderr otherwise.
int PrintAnswer(const std::string& answer);
