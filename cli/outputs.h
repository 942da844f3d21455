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
    // Everything written and on the disk, nothing replaced yet: what can fail, fails
    // here, and leaves both as they were.
    bool Finish();
    // Finish, then both replaced.
    bool Commit();

    const std::string& Error() const { return error_; }
    std::string Untouched() const;

private:
    const Options& o_;
    sim::SafeFile data_, picture_;
    std::string error_;
};

// "; FILE and PICTURE left as they were", or nothing when both go to stdout or nowhere. A
// device, a pipe or a descriptor is written in place and not named: nothing of it is kept.
std::string Untouched(const Options& o);

// Whether --output and --plot name one file, by any names.
bool SameOutputs(const Options& o);

}  // namespace cli
