// The example flights run in the real window, against what they cannot go below: as
// many bare event-processing passes as the run has evaluations, plus the run itself
// without a window.
//   window-bench [--repeat N] [--radius-end M]
//   window-bench --year
// --radius-end shortens both flights (e.g. for Valgrind). --year runs only the constant
// flight with Tetta 0: thrust against the motion spirals inward for the whole year,
// some 700 million evaluations (about a quarter of an hour).
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (e.g. xvfb-run -a with
// QT_QPA_PLATFORM=xcb).

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "flight_run.h"
#include "frm_main.h"
#include "headless_window.h"
#include "message_box.h"

namespace {

// Measures, when asked, the longest time between two event-processing passes of a run:
// the longest a Stop click can wait for its question.
class TimedWindow : public frmMain {
public:
    bool track = false;
    qint64 longestGapNs = 0;
    std::uint64_t passes = 0;  // one per evaluation

    bool ProcessEvents() override {
        ++passes;
        if (track) {
            // From one pass's start to the next: an event arriving just after a pass
            // began waits for the one after it.
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) longestGapNs = std::max(longestGapNs, now - last_);
            last_ = now;
        }
        return frmMain::ProcessEvents();
    }
    void StartTracking() {
        track = true;
        longestGapNs = 0;
        last_ = -1;
        clock_.start();
    }

private:
    QElapsedTimer clock_;
    qint64 last_ = -1;
};

struct Figures {
    double window = 1e300, events = 1e300, core = 1e300;
    std::uint64_t points = 0, evaluations = 0;
    std::string end;
};

double Seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) * 1e-9; }

Figures Measure(frmMain& w, int model, int repeat) {
    Figures f;
    QTest::mouseClick(w.optThrust[static_cast<std::size_t>(model)], Qt::LeftButton);
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
        f.window = std::min(f.window, Seconds(t));
        f.end = w.Text1[0]->Text().toStdString();
        QTest::mouseClick(w.btnStart, Qt::LeftButton);  // back to the set-up layout

        sim::FlightParams fp;
        fp.ConstAccelMode = model == 0 ? sim::BoolTrue : sim::BoolFalse;
        sim::Read(fp, w.InputTexts(), w.sldAccurance->value(), ui::DecimalSeparator());
        HeadlessWindow headless(w.sldDiscret->value());
        sim::FlightRun run(fp, headless);
        t.start();
        run.MainCalculation();
        f.core = std::min(f.core, Seconds(t));
        f.points = run.Counts().points;
        f.evaluations = run.Counts().evaluations;

        t.start();
        for (std::uint64_t i = 0; i < f.evaluations; ++i) QCoreApplication::processEvents();
        f.events = std::min(f.events, Seconds(t));
    }
    return f;
}

// The year flight once, with its end message and the longest wait for an event.
int Year(TimedWindow& w, const std::string& endMessage) {
    QTest::mouseClick(w.optThrust[0], Qt::LeftButton);
    w.txtInput[17]->setText("0");
    w.StartTracking();
    w.passes = 0;
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(w.btnStart, Qt::LeftButton);
    const double seconds = Seconds(t);
    std::printf("year flight (constant, Tetta 0): %.1f s, %llu evaluations, %.1f ns each\n", seconds,
                static_cast<unsigned long long>(w.passes), seconds * 1e9 / static_cast<double>(w.passes));
    std::printf("end message \"%s\" at %s, radius %s m\n", endMessage.c_str(), w.Text1[0]->Text().toStdString().c_str(),
                w.Text1[1]->Text().toStdString().c_str());
    std::printf("longest wait for an event: %.2f ms\n", static_cast<double>(w.longestGapNs) * 1e-6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 1;
    bool year = false;
    const char* radiusEnd = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--radius-end") == 0 && i + 1 < argc) {
            radiusEnd = argv[++i];
        } else if (std::strcmp(argv[i], "--year") == 0) {
            year = true;
        } else {
            std::fprintf(stderr, "usage: window-bench [--repeat N] [--radius-end M] | --year\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::SetUpApplication();
    std::string endMessage;
    ui::SetAnswerer([&endMessage](const ui::Message& m) {
        endMessage = m.prompt.toStdString();
        return ui::Answer::Ok;
    });

    TimedWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
        std::fprintf(stderr, "window-bench: the window did not show\n");
        return 1;
    }
    if (year) {
        std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
        return Year(w, endMessage);
    }
    if (radiusEnd) {
        w.txtInput[13]->setText(radiusEnd);
        w.txtInput[12]->setText(radiusEnd);
    }

    std::printf("platform %s, best of %d\n", qPrintable(QGuiApplication::platformName()), repeat);
    std::printf("%-9s %7s %8s %10s %10s %10s %6s\n", "model", "points", "evals", "window s", "events s", "core s",
                "ratio");
    const char* names[] = {"constant", "variable"};
    for (int model = 0; model < 2; ++model) {
        const Figures f = Measure(w, model, repeat);
        std::printf("%-9s %7llu %8llu %10.3f %10.3f %10.3f %6.2f   (last time %s)\n", names[model],
                    static_cast<unsigned long long>(f.points), static_cast<unsigned long long>(f.evaluations), f.window,
                    f.events, f.core, f.window / (f.events + f.core), f.end.c_str());
    }

    // The whole gap counts, the repaint of the results and the plot included.
    QTest::mouseClick(w.optThrust[0], Qt::LeftButton);
    w.StartTracking();
    QTest::mouseClick(w.btnStart, Qt::LeftButton);
    QTest::mouseClick(w.btnStart, Qt::LeftButton);
    std::printf("longest wait for an event during the constant flight: %.2f ms\n",
                static_cast<double>(w.longestGapNs) * 1e-6);
    return 0;
}
