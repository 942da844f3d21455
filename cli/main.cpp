// SPDX-License-Identifier: GPL-3.0-or-later
// veldarin-flight: one flight of the window's core, headless, or a grid of them.

#include <cstdio>
#include <string>
#include <vector>

#include <QStringList>

#include "flight.h"
#include "flight_csv.h"
#include "options.h"
#include "plot.h"
#include "safe_file.h"
#include "sweep.h"

namespace {

constexpr int StatusRunError = 1, StatusUsage = 2, StatusWrite = 6;

void Say(const std::string& message) { std::fprintf(stderr, "veldarin-flight: %s\n", message.c_str()); }

std::string Untouched(const cli::Options& o) {
    std::string names = o.output;
    if (!o.plot.empty()) names += (names.empty() ? "" : " and ") + o.plot;
    return names.empty() ? "" : "; " + names + " left as it was";
}

int FlyOne(const cli::Options& o) {
    sim::FlightParams fp;
    if (!cli::ReadFlight(o.flight, fp)) {
        Say("the thrust is beyond the float64 range");
        return StatusUsage;
    }

    sim::SafeFile out, plot;
    if (!(o.output.empty() ? out.OpenStdout() : out.Open(o.output)) || (!o.plot.empty() && !plot.Open(o.plot))) {
        Say(!out.Error().empty() ? out.Error() : plot.Error());
        return StatusWrite;
    }

    std::vector<charts::FlightPoint> points;
    std::string row;
    const bool textPoints = o.format == cli::Format::Text && !o.quiet;
    const bool csv = o.format == cli::Format::Csv;
    if (csv) out.Write(sim::FlightCsvHeader);
    auto sink = [&](const cli::FlightWindow& w, double time, const sim::StateVector& state, double radius,
                    double speed) {
        if (textPoints) {
            row.assign(w.text[0]).append(1, ';').append(w.text[1]).append(1, ';').append(w.text[2]).append(1, '\n');
            out.Write(row);
        } else if (csv) {
            row.clear();
            sim::AppendFlightCsvRow(row, time, state, radius, speed);
            out.Write(row);
        }
        if (!o.plot.empty()) points.push_back({time, state[sim::PosX], state[sim::PosY], radius, speed, state[sim::Mass]});
    };
    const cli::FlightResult result = cli::Fly(fp, o.flight.discret, o.maxEvaluations, sink);

    // The summary line goes to stdout, unless the data is there: then CSV leaves it to
    // stderr, and text ends with its own summary line (the former flight-trace's).
    const bool dataOnStdout = o.output.empty();
    const bool summaryIsData = o.format == cli::Format::Summary;
    FILE* summary = summaryIsData ? nullptr : !dataOnStdout ? stdout : csv ? stderr : nullptr;
    auto finish = [&](int status) {
        if (summary) std::fprintf(summary, "%s\n", cli::SummaryLine(result).c_str());
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            Say("cannot write stdout");
            return StatusWrite;
        }
        return status;
    };

    if (const int signal = cli::Interrupted()) {
        out.Discard();
        plot.Discard();
        Say("interrupted by signal " + std::to_string(signal) + Untouched(o));
        return finish(StatusRunError);
    }
    if (o.format == cli::Format::Text) out.Write(cli::CountsLine(result) + "\n");
    if (result.end == sim::RunEnd::Fault) {
        if (summaryIsData) out.Write(cli::SummaryLine(result) + "\n");
        if (dataOnStdout) out.Commit();
        else out.Discard();
        plot.Discard();
        Say("run error after " + std::to_string(result.counts.evaluations) +
            " evaluations: a value left the float64 range (a division by zero, an overflow or an invalid "
            "operation)" + Untouched(o));
        return finish(StatusRunError);
    }
    if (summaryIsData) out.Write(cli::SummaryLine(result) + "\n");

    if (!o.plot.empty()) {
        std::string picture, error;
        if (!cli::DrawFlight(o, fp, result, std::move(points), picture, error)) {
            out.Discard();
            plot.Discard();
            Say(error + Untouched(o));
            return finish(StatusWrite);
        }
        plot.Write(picture);
    }
    // The data first: a failure there leaves the picture unwritten too.
    if (!out.Commit()) {
        plot.Discard();
        Say(out.Error() + Untouched(o));
        return finish(StatusWrite);
    }
    if (!o.plot.empty() && !plot.Commit()) {
        Say(plot.Error() + "; " + o.plot + " left as it was");
        return finish(StatusWrite);
    }
    return finish(cli::ExitStatus(result));
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const cli::Parsed parsed = cli::ParseArguments(arguments);

    switch (parsed.action) {
    case cli::Parsed::Usage:
        Say(parsed.error);
        return StatusUsage;
    case cli::Parsed::Help:
    case cli::Parsed::Version: {
        const std::string text = parsed.action == cli::Parsed::Help ? cli::HelpText() : cli::VersionText();
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : StatusWrite;
    }
    case cli::Parsed::Run: break;
    }

    cli::CatchInterrupts();
    if (!parsed.options.sweeps.empty()) return cli::RunSweep(parsed.options);
    return FlyOne(parsed.options);
}
