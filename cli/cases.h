// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "sweep.h"

namespace cli {

// Reads a CSV of flights: a header of flight options (the --sweep names, or the sweep's
// column names), then one row of values per flight. Returns the reason, with the line
// number, when the file is not such a list; empty when it is.
std::string ReadCases(const std::string& path, study::Cases& cases);

}  // namespace cli
