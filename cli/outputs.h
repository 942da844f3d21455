// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "options.h"
#include "safe_file.h"

namespace cli {

// What one flight writes: its data (a file or stdout) and its picture, opened before
// the flight and replaced together at its end, or left as they were.
class FlightOutputs {
public:
    explicit FlightOutputs(const Options& o) : o_(o) {}

    bool Open();
    sim::SafeFile& Data() { return data_; }
    sim::SafeFile& Picture() { return picture_; }
    void Discard();
    // The data first: a failure there leaves the picture unwritten too.
    bool Commit();

    const std::string& Error() const { return error_; }
    // "; FILE and PICTURE left as it was", or nothing when both go to stdout or nowhere.
    std::string Untouched() const;

private:
    const Options& o_;
    sim::SafeFile data_, picture_;
    std::string error_;
};

}  // namespace cli
