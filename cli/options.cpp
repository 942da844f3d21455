// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include <QCommandLineParser>

#include "flight_csv.h"
#include "number_text.h"

namespace cli {

namespace {

constexpr std::uint64_t MaxGridFlights = 1'000'000;

std::string Quoted(const QString& text) {
    std::string quoted(1, '\'');
    quoted += Escaped(text);
    quoted += '\'';
    return quoted;
}

bool WholeNumber(const std::string& text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

std::string SetSlider(int& slider, const std::string& name, const std::string& value) {
    std::uint64_t position = 0;
    if (!WholeNumber(value, position) || position > 10) return "--" + name + " takes a whole number from 0 to 10";
    slider = static_cast<int>(position);
    return {};
}

std::string ParseSweep(const QString& text, Sweep& sweep) {
    const std::string what = "--sweep " + Quoted(text);
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const QStringList range = text.mid(equals + 1).split(QLatin1Char(':'));
    if (equals <= 0 || range.size() != 3) return what + " is not NAME=FROM:TO:COUNT";
    sweep.name = text.left(equals).toStdString();
    if (!IsFlightOption(sweep.name)) return what + ": " + Quoted(text.left(equals)) + " is not a flight option";

    const auto from = sim::TextToNumber(range[0].toStdString(), '.');
    const auto to = sim::TextToNumber(range[1].toStdString(), '.');
    std::uint64_t count = 0;
    if (!from || !to) return what + ": FROM and TO are numbers";
    if (!WholeNumber(range[2].toStdString(), count) || count == 0 || count > MaxGridFlights)
        return what + ": COUNT is a whole number from 1 to " + std::to_string(MaxGridFlights);
    for (std::uint64_t i = 0; i < count; ++i) {
        // The last value is TO itself, not FROM plus a rounded span.
        const double step = static_cast<double>(i) / static_cast<double>(count > 1 ? count - 1 : 1);
        sweep.values.push_back(i + 1 == count && count > 1 ? *to : *from + (*to - *from) * step);
    }
    FlightSetup probe;
    for (double value : sweep.values)
        if (std::string error = SetFlightOption(probe, sweep.name, SweepValueText(value)); !error.empty())
            return what + ": " + error;
    return {};
}

}  // namespace

std::string SweepValueText(double value) { return sim::ShortestText(value); }

std::string Escaped(const QString& text) {
    std::string out;
    for (const char32_t c : text.toUcs4()) {
        const bool printable = c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0) && c != 0xfffd &&
                               QChar::isPrint(c);
        if (printable) {
            out += QString::fromUcs4(&c, 1).toStdString();
        } else {
            char buffer[16];
            if (c < 0x100) std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
            else std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

bool IsFlightOption(const std::string& name) {
    if (name == "model" || name == "accuracy" || name == "discret") return true;
    for (const sim::InputBoxRow& row : sim::InputBoxes)
        if (name == row.option) return true;
    return false;
}

std::string SetFlightOption(FlightSetup& flight, const std::string& name, const std::string& value) {
    if (name == "model") {
        if (value == "constant") flight.constant = true;
        else if (value == "variable") flight.constant = false;
        else return "--model is constant or variable";
        return {};
    }
    if (name == "accuracy") return SetSlider(flight.accuracy, name, value);
    if (name == "discret") return SetSlider(flight.discret, name, value);

    // The window's numeric test, with '.' as separator; a used input is not negative.
    const auto number = sim::TextToNumber(value, '.');
    if (!number || *number < 0)
        return "--" + name + " takes a non-negative number, not " + Quoted(QString::fromStdString(value));
    // An option sets its quantity on both pages.
    for (const sim::InputBoxRow& row : sim::InputBoxes)
        if (name == row.option) flight.texts[row.box] = value;
    return {};
}

Parsed ParseArguments(const QStringList& arguments) {
    Parsed parsed;
    auto usage = [&](const std::string& error) {
        parsed.action = Parsed::Usage;
        parsed.error = error;
        return parsed;
    };

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{"h", "help"}), version("version"), quiet("quiet");
    const QCommandLineOption format("format", {}, "FORMAT"), output(QStringList{"o", "output"}, {}, "FILE"),
        plot("plot", {}, "FILE"), maxEvaluations("max-evaluations", {}, "N"), sweep("sweep", {}, "SWEEP"),
        jobs(QStringList{"j", "jobs"}, {}, "N");
    for (const auto* option : {&help, &version, &quiet, &format, &output, &plot, &maxEvaluations, &sweep, &jobs})
        parser.addOption(*option);

    std::vector<std::string> flightNames{"model", "accuracy", "discret"};
    for (const sim::InputBoxRow& row : sim::InputBoxes)
        if (std::find(flightNames.begin(), flightNames.end(), row.option) == flightNames.end())
            flightNames.push_back(row.option);
    for (const std::string& name : flightNames)
        parser.addOption(QCommandLineOption(QString::fromStdString(name), {}, "VALUE"));

    // The one-letter flight option "v" would also answer to "-v": only -h, -o and -j are short.
    // Values are stepped over, so "--v -1" is a bad value, not an unknown option.
    const QStringList flagNames{"h", "help", "version", "quiet"};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--")) break;
        if (arg.startsWith(QLatin1String("--"))) {
            if (!arg.contains(QLatin1Char('=')) && !flagNames.contains(arg.mid(2))) ++i;
        } else if (arg.size() > 1 && arg[0] == QLatin1Char('-')) {
            if (!QStringLiteral("hoj").contains(arg[1])) return usage("unknown option " + Quoted(arg));
            if (arg.size() == 2 && arg[1] != QLatin1Char('h')) ++i;
        }
    }

    if (!parser.parse(arguments)) return usage(Escaped(parser.errorText()));
    if (!parser.positionalArguments().isEmpty())
        return usage("unexpected argument " + Quoted(parser.positionalArguments().first()));
    if (parser.isSet(help)) {
        parsed.action = Parsed::Help;
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.action = Parsed::Version;
        return parsed;
    }

    Options& o = parsed.options;
    for (const std::string& name : flightNames) {
        const QString qname = QString::fromStdString(name);
        // The last of a repeated option counts, as it would when typed over.
        if (!parser.isSet(qname)) continue;
        if (std::string error = SetFlightOption(o.flight, name, parser.value(qname).toStdString()); !error.empty())
            return usage(error);
    }

    o.quiet = parser.isSet(quiet);
    if (parser.isSet(format)) {
        const QString value = parser.value(format);
        if (value == QLatin1String("summary")) o.format = Format::Summary;
        else if (value == QLatin1String("text")) o.format = Format::Text;
        else if (value == QLatin1String("csv")) o.format = Format::Csv;
        else return usage("--format is summary, text or csv, not " + Quoted(value));
    }
    if (o.quiet && o.format != Format::Text) return usage("--quiet goes with --format text");

    if (parser.isSet(output)) {
        o.output = parser.value(output).toStdString();
        if (o.output.empty()) return usage("--output takes a file name");
    }
    if (parser.isSet(plot)) {
        o.plot = parser.value(plot).toStdString();
        const QString suffix = parser.value(plot).section(QLatin1Char('.'), -1).toLower();
        if (!parser.value(plot).contains(QLatin1Char('.')) ||
            (suffix != QLatin1String("png") && suffix != QLatin1String("pdf")))
            return usage("--plot takes a file name ending in .png or .pdf, not " + Quoted(parser.value(plot)));
        o.plotFormat = suffix.toStdString();
        if (!o.output.empty() && o.output == o.plot) return usage("--plot and --output name the same file");
    }
    if (parser.isSet(maxEvaluations)) {
        if (!WholeNumber(parser.value(maxEvaluations).toStdString(), o.maxEvaluations) || o.maxEvaluations == 0)
            return usage("--max-evaluations takes a whole number above 0, not " + Quoted(parser.value(maxEvaluations)));
    }
    if (parser.isSet(jobs)) {
        std::uint64_t n = 0;
        if (!WholeNumber(parser.value(jobs).toStdString(), n) || n == 0 || n > 1024)
            return usage("--jobs takes a whole number from 1 to 1024, not " + Quoted(parser.value(jobs)));
        o.jobs = static_cast<unsigned>(n);
    }

    std::uint64_t flights = 1;
    for (const QString& text : parser.values(sweep)) {
        Sweep s;
        if (std::string error = ParseSweep(text, s); !error.empty()) return usage(error);
        for (const Sweep& earlier : o.sweeps)
            if (earlier.name == s.name) return usage("--sweep " + s.name + " is given twice");
        flights *= s.values.size();
        if (flights > MaxGridFlights)
            return usage("--sweep: the grid has more than " + std::to_string(MaxGridFlights) + " flights");
        o.sweeps.push_back(std::move(s));
    }
    if (!o.sweeps.empty()) {
        if (o.format == Format::Text) return usage("--sweep writes CSV rows: --format text does not apply");
        if (!o.plot.empty()) return usage("--plot draws one flight, not a --sweep");
    } else if (parser.isSet(jobs)) {
        return usage("--jobs goes with --sweep");
    }
    return parsed;
}

}  // namespace cli
