// SPDX-License-Identifier: GPL-3.0-or-later
#include "point_writers.h"

#include <memory>
#include <string>

#include "flight_csv.h"
#include "number_text.h"
#include "time_text.h"

namespace cli {

namespace {

// TIME;RADIUS;SPEED with '.' as separator, formatted only here.
struct TextRows {
    sim::SafeFile& out;
    std::string row, time, radius, speed;

    void operator()(double t, const sim::StateVector&, const sim::PointSample&, double r, double v) {
        sim::ConvertTimeToTime(t, '.', time);
        sim::NumberToText(r, '.', radius);
        sim::NumberToText(v, '.', speed);
        row.assign(time).append(1, ';').append(radius).append(1, ';').append(speed).append(1, '\n');
        out.Write(row);
    }
};

struct CsvRows {
    const sim::FlightParams& fp;
    sim::SafeFile& out;
    std::string row;

    void operator()(double t, const sim::StateVector& state, const sim::PointSample& sample) {
        row.clear();
        sim::AppendFlightCsvRow(row, fp, t, state, sample);
        out.Write(row);
    }
    void operator()(double t, const sim::StateVector& state, const sim::PointSample& sample, double, double) {
        (*this)(t, state, sample);
    }
};

}  // namespace

study::PointSink PointWriter(const Options& o, const sim::FlightParams& fp, sim::SafeFile& out) {
    switch (o.format) {
    case Format::Text:
        if (o.quiet) return {};
        return TextRows{out, {}, {}, {}, {}};
    case Format::Csv: {
        std::string start;
        sim::AppendFlightCsvStart(start, fp);
        out.Write(start);
        return CsvRows{fp, out, {}};
    }
    case Format::Summary: return {};
    }
    return {};
}

study::CrossingSink CrossingWriter(const Options& o, const sim::FlightParams& fp, sim::SafeFile& out) {
    if (o.format != Format::Csv) return {};
    return CsvRows{fp, out, {}};
}

}  // namespace cli
