// Prints every output point of one flight as the window would show it, then a summary:
//   TIME;RADIUS;SPEED ...
//   end=radius|fuel|time|fault points=N steps=N rejected=N backward=N evaluations=N seconds=S
// where seconds is the flight time at the end.

#include <cstdio>
#include <cstring>
#include <string>

#include "example_flight.h"
#include "input_boxes.h"
#include "number_text.h"
#include "flight_run.h"
#include "headless_window.h"

namespace {

[[noreturn]] void Usage(const char* message) {
    std::fprintf(stderr,
                 "flight-trace: %s\n"
                 "usage: flight-trace [--model constant|variable] [--radius-bgn M] [--v M/S]\n"
                 "         [--acceleration M/S2] [--dmdt KG/S] [--ve M/S] [--m0 KG] [--tetta DEG]\n"
                 "         [--radius-end M] [--accuracy 0-10] [--discret 0-10] [--quiet]\n",
                 message);
    std::exit(2);
}

int SliderValue(const char* option, const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0 || value > 10)
        Usage((std::string(option) + " takes a whole number from 0 to 10").c_str());
    return static_cast<int>(value);
}

void PrintPoint(const HeadlessWindow& w) {
    std::printf("%s;%s;%s\n", w.text[0].c_str(), w.text[1].c_str(), w.text[2].c_str());
}

const char* EndName(sim::RunEnd end) {
    switch (end) {
    case sim::RunEnd::OutOfFuel: return "fuel";
    case sim::RunEnd::TargetRadius: return "radius";
    case sim::RunEnd::TimeLimit: return "time";
    case sim::RunEnd::Fault: return "fault";
    case sim::RunEnd::Stopped: return "stopped";
    case sim::RunEnd::Unloaded: return "unloaded";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    sim::InputTexts texts = sim::ExampleInputTexts('.');
    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolTrue;
    int accuracy = sim::example::AccuracySlider, discret = sim::example::DiscretSlider;
    bool quiet = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quiet") {
            quiet = true;
            continue;
        }
        if (i + 1 >= argc) Usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--model") {
            if (std::strcmp(value, "constant") == 0) fp.ConstAccelMode = sim::BoolTrue;
            else if (std::strcmp(value, "variable") == 0) fp.ConstAccelMode = sim::BoolFalse;
            else Usage("--model is constant or variable");
        } else if (arg == "--accuracy") {
            accuracy = SliderValue("--accuracy", value);
        } else if (arg == "--discret") {
            discret = SliderValue("--discret", value);
        } else {
            // An option sets its quantity on both pages.
            bool known = false;
            for (const sim::InputBoxRow& row : sim::InputBoxes) {
                if (arg != std::string("--") + row.option) continue;
                known = true;
                texts[row.box] = value;
            }
            if (!known) Usage(("unknown option " + arg).c_str());
            const auto number = sim::TextToNumber(value, '.');
            if (!number || *number < 0)
                Usage((arg + " takes a non-negative number, not '" + value + "'").c_str());
        }
    }

    if (!sim::Read(fp, texts, accuracy, '.')) Usage("the thrust is beyond the float64 range");

    HeadlessWindow window(discret);
    if (!quiet) window.onPoint = PrintPoint;
    sim::FlightRun run(fp, window);
    const sim::RunEnd end = run.MainCalculation();
    const sim::RunCounts& c = run.Counts();
    std::printf("end=%s points=%llu steps=%llu rejected=%llu backward=%llu evaluations=%llu seconds=%s\n",
                EndName(end), static_cast<unsigned long long>(c.points),
                static_cast<unsigned long long>(c.steps), static_cast<unsigned long long>(c.rejected),
                static_cast<unsigned long long>(c.backward), static_cast<unsigned long long>(c.evaluations),
                sim::NumberToText(run.FlightTime(), '.').c_str());
    return 0;
}
