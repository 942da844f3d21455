// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "flight.h"
#include "oem_text.h"
#include "options.h"
#include "safe_file.h"

namespace cli {

// What --format writes of the flight of fp into out: text rows as the window shows them,
// CSV rows, an OEM, or nothing (the summary).
class PointWriters {
public:
    PointWriters(const Options& o, const sim::FlightParams& fp, sim::SafeFile& out) : o_(o), fp_(fp), out_(out) {}

    // Before the flight: what the format writes first (the CSV's header and start row),
    // or the reason it cannot start (a bad SOURCE_DATE_EPOCH for the OEM).
    std::string Start();
    // At every output point; empty for the summary.
    study::PointSink Points();
    // The crossings between output points: the CSV's and the OEM's rows; empty for the others.
    study::CrossingSink Crossings();
    // After the flight: the OEM whole, as its header names the last epoch; the reason
    // when it cannot be written.
    std::string Finish();

private:
    void OemPoint(double time, const sim::StateVector& state);

    const Options& o_;
    const sim::FlightParams& fp_;
    sim::SafeFile& out_;
    // The OEM's data lines until the end, the last one's time, the epochs going back if they did.
    sim::OemHeader oem_;
    std::string oemLines_;
    double oemLast_ = -1;
    std::string oemError_;
};

// CREATION_DATE: SOURCE_DATE_EPOCH where it is set, as for reproducible builds, else now;
// the reason when SOURCE_DATE_EPOCH is not a count of seconds.
std::string CreationDate(std::string& date);

}  // namespace cli
