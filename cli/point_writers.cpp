// SPDX-License-Identifier: GPL-3.0-or-later
#include "point_writers.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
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

std::string CreationDate(std::string& date) {
    const char* given = std::getenv("SOURCE_DATE_EPOCH");
    if (!given) {
        date = sim::UtcText(std::time(nullptr));
        return {};
    }
    const std::string_view text(given);
    std::int64_t seconds = -1;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Up to 9999-12-31T23:59:59, the last moment of four digits.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || seconds < 0 ||
        seconds > 253402300799)
        return "SOURCE_DATE_EPOCH is the OEM's CREATION_DATE in whole seconds since 1970-01-01 UTC, not '" +
               Escaped(text) + "'";
    date = sim::UtcText(seconds);
    return {};
}

std::string PointWriters::Start() {
    switch (o_.format) {
    case Format::Csv: {
        std::string start;
        sim::AppendFlightCsvStart(start, fp_);
        out_.Write(start);
        return {};
    }
    case Format::Oem: {
        oem_.version = VELDARIN_VERSION;
        oem_.start = *o_.epoch;
        if (std::string error = CreationDate(oem_.creationDate); !error.empty()) return error;
        OemPoint(0, sim::StartState(fp_));
        return {};
    }
    case Format::Text:
    case Format::Summary: return {};
    }
    return {};
}

study::PointSink PointWriters::Points() {
    switch (o_.format) {
    case Format::Text:
        if (o_.quiet) return {};
        return TextRows{out_, {}, {}, {}, {}};
    case Format::Csv: return CsvRows{fp_, out_, {}};
    case Format::Oem:
        return [this](double time, const sim::StateVector& state, const sim::PointSample&, double, double) {
            OemPoint(time, state);
        };
    case Format::Summary: return {};
    }
    return {};
}

study::CrossingSink PointWriters::Crossings() {
    switch (o_.format) {
    case Format::Csv: return CsvRows{fp_, out_, {}};
    case Format::Oem:
        return [this](double time, const sim::StateVector& state, const sim::PointSample&) { OemPoint(time, state); };
    case Format::Text:
    case Format::Summary: return {};
    }
    return {};
}

// An OEM's epochs increase strictly: a crossing on an output point's moment is that point.
void PointWriters::OemPoint(double time, const sim::StateVector& state) {
    if (time == oemLast_) return;
    if (time < oemLast_ && oemError_.empty())
        oemError_ = "the OEM's epochs must increase, but " + sim::ShortestText(time) + " s came after " +
                    sim::ShortestText(oemLast_) + " s";
    oemLast_ = time;
    sim::AppendOemLine(oemLines_, oem_.start, time, sim::OemStateOf(state));
}

std::string PointWriters::Finish() {
    if (o_.format != Format::Oem) return {};
    if (!oemError_.empty()) return oemError_;
    oem_.stopSeconds = oemLast_;
    out_.Write(sim::OemHeaderText(oem_));
    out_.Write(oemLines_);
    std::string().swap(oemLines_);
    return {};
}

}  // namespace cli
