// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "outputs.h"
#include "plot.h"
#include "point_writers.h"
#include "signals.h"

namespace cli {

void Say(const std::string& message) { std::fprintf(stderr, "veldarin-flight: %s\n", message.c_str()); }

ExitStatus FlyOne(const Options& o) {
    sim::FlightParams fp;
    if (!study::MakeParams(o.flight, fp)) {
        Say("the thrust is beyond the float64 range");
        return ExitStatus::Usage;
    }

    FlightOutputs outputs(o);
    if (!outputs.Open()) {
        Say(outputs.Error());
        return ExitStatus::Write;
    }
    sim::SafeFile& out = outputs.Data();

    charts::PointReduction points(std::max(fp.RadiusBgn, fp.RadiusEnd));
    const study::PointSink write = PointWriter(o, fp, out);
    study::PointSink sink = write;
    if (!o.plot.empty())
        sink = [&](double time, const sim::StateVector& state, double radius, double speed) {
            if (write) write(time, state, radius, speed);
            points.Add(charts::MakePoint(time, state, radius, speed));
        };
    const study::FlightResult result =
        study::Fly(fp, o.flight.discret, {o.maxEvaluations, &Interruption(), o.surfaceRadius}, sink);

    // The summary line goes to stdout, unless the data is there: then CSV leaves it to
    // stderr, and text ends with its own summary line.
    const bool dataOnStdout = o.output.empty();
    const bool summaryIsData = o.format == Format::Summary;
    FILE* summary = summaryIsData ? nullptr : !dataOnStdout ? stdout : o.format == Format::Csv ? stderr : nullptr;
    auto finish = [&](ExitStatus status) {
        if (summary) std::fprintf(summary, "%s\n", study::SummaryLine(result).c_str());
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            Say("cannot write stdout");
            return ExitStatus::Write;
        }
        return status;
    };

    if (const int signal = Interrupted()) {
        outputs.Discard();
        Say("interrupted by signal " + std::to_string(signal) + outputs.Untouched());
        return finish(ExitStatus::RunError);
    }
    if (o.format == Format::Text) out.Write(study::CountsLine(result) + "\n");
    if (result.end == sim::RunEnd::Fault) {
        if (summaryIsData) out.Write(study::SummaryLine(result) + "\n");
        // What stdout has shown stays shown; a file keeps its older contents.
        if (dataOnStdout) out.Commit();
        else out.Discard();
        outputs.Picture().Discard();
        Say(study::RunErrorText(result) + outputs.Untouched());
        return finish(ExitStatus::RunError);
    }
    WriteEndRow(o, fp, result, out);
    if (summaryIsData) out.Write(study::SummaryLine(result) + "\n");

    if (!o.plot.empty()) {
        std::string picture, error;
        if (!DrawFlight(o, fp, result, std::move(points), picture, error)) {
            outputs.Discard();
            Say(error + outputs.Untouched());
            return finish(ExitStatus::Write);
        }
        outputs.Picture().Write(picture);
    }
    if (!outputs.Commit()) {
        Say(outputs.Error());
        return finish(ExitStatus::Write);
    }
    return finish(FlightStatus(result));
}

}  // namespace cli
