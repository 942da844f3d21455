// SPDX-License-Identifier: GPL-3.0-or-later
// The example flights run in the real window, against the same flight run by the core
// without a window; beside them, for comparison, as many bare event-processing passes
// as the run has evaluations (what the run would cost if every evaluation made one).
//   window-bench [--repeat N] [--radius-end M]
//   window-bench --year
//   window-bench --latency N        (X server only)
// --radius-end shortens both flights (e.g. for Valgrind). --year runs only the constant
// flight with Tetta 0: thrust against the motion spirals inward for the whole year,
// some 700 million evaluations; the window's run is timed alone, then the core's.
// --latency clicks through the X server (XTest), N times each: Stop during a run, and
// Start with a bad input in an idle window, and prints how long after the click the
// message box shows.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (e.g. xvfb-run -a with
// QT_QPA_PLATFORM=xcb).

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef WINDOW_BENCH_XTEST
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#endif

#include "event_gate.h"
#include "flight_run.h"
#include "frm_main.h"
#include "message_box.h"
#include "recording_window.h"
#include "window_probe.h"

namespace {

// Measures, when asked, the longest time between two evaluations' event processing:
// the longest an event can wait before the run looks for it.
class TimedWindow : public frmMain {
public:
    bool Poll() override {
        if (track_) {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) longestGapNs = std::max(longestGapNs, now - last_);
            last_ = now;
        }
        return frmMain::Poll();
    }
    void StartTracking() {
        track_ = true;
        longestGapNs = 0;
        last_ = -1;
        clock_.start();
    }

    qint64 longestGapNs = 0;

private:
    bool track_ = false;
    QElapsedTimer clock_;
    qint64 last_ = -1;
};

// Counts the repaints of the plot.
class PaintCounter : public QObject {
public:
    std::uint64_t paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Figures {
    double window = 1e300, events = 1e300, core = 1e300;
    std::uint64_t points = 0, evaluations = 0, passes = 0, paints = 0;
    std::string end;
};

double Seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) * 1e-9; }

// The core alone on the flight the window's inputs describe.
sim::RunCounts Headless(WindowProbe& w, int model, double& seconds) {
    sim::FlightParams fp;
    fp.ConstAccelMode = model == 0 ? sim::BoolTrue : sim::BoolFalse;
    sim::Read(fp, *ui::InputsFromTexts(w.window.CurrentInputTexts(), model == 0, w.sldAccurance->value(),
                                       ui::DecimalSeparator()));
    SilentObserver headless;
    sim::FlightRun run(fp, w.sldDiscret->value(), headless);
    QElapsedTimer t;
    t.start();
    run.MainCalculation();
    seconds = Seconds(t);
    return run.Counts();
}

Figures Measure(WindowProbe& w, int model, int repeat) {
    Figures f;
    PaintCounter counter;
    w.Picture1->installEventFilter(&counter);
    QTest::mouseClick(w.optThrust[static_cast<std::size_t>(model)], Qt::LeftButton);
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer t;
        counter.paints = 0;
        const std::uint64_t passesBefore = gate::Passes();
        t.start();
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
        const double window = Seconds(t);
        if (window < f.window) {
            f.window = window;
            f.passes = gate::Passes() - passesBefore;
            f.paints = counter.paints;
        }
        f.end = w.Text1[0]->Text().toStdString();
        QTest::mouseClick(w.btnStart, Qt::LeftButton);  // back to the set-up layout

        double core = 0;
        const sim::RunCounts counts = Headless(w, model, core);
        f.core = std::min(f.core, core);
        f.points = counts.points;
        f.evaluations = counts.evaluations;

        t.start();
        for (std::uint64_t i = 0; i < f.evaluations; ++i) QCoreApplication::processEvents();
        f.events = std::min(f.events, Seconds(t));
    }
    w.Picture1->removeEventFilter(&counter);
    return f;
}

// The year flight once in the window, untouched by any measuring of its own, then the
// same flight in the core alone.
int Year(WindowProbe& w, const std::string& endMessage) {
    QTest::mouseClick(w.optThrust[0], Qt::LeftButton);
    w.txtInput[ui::TettaConst]->setText("0");
    PaintCounter counter;
    w.Picture1->installEventFilter(&counter);
    const std::uint64_t passesBefore = gate::Passes();
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(w.btnStart, Qt::LeftButton);
    const double window = Seconds(t);
    const std::uint64_t passes = gate::Passes() - passesBefore;
    w.Picture1->removeEventFilter(&counter);
    std::printf("end message \"%s\" at %s, radius %s m\n", endMessage.c_str(), w.Text1[0]->Text().toStdString().c_str(),
                w.Text1[1]->Text().toStdString().c_str());
    double core = 0;
    const sim::RunCounts counts = Headless(w, 0, core);
    const double evaluations = static_cast<double>(counts.evaluations);
    std::printf("year flight (constant, Tetta 0), %llu evaluations:\n",
                static_cast<unsigned long long>(counts.evaluations));
    std::printf("  window %.1f s (%.1f ns each), core %.1f s (%.1f ns each), ratio %.2f\n", window,
                window * 1e9 / evaluations, core, core * 1e9 / evaluations, window / core);
    std::printf("  %llu real event passes, %.1f plot repaints a second\n", static_cast<unsigned long long>(passes),
                static_cast<double>(counter.paints) / window);
    return 0;
}

#ifdef WINDOW_BENCH_XTEST

using Clock = std::chrono::steady_clock;

// Clicks the left button at a point of the screen through the X server, as a mouse
// would, and remembers when the release (which makes the click) went out.
class Clicker {
public:
    Clicker() : c_(xcb_connect(nullptr, nullptr)) {}
    ~Clicker() { xcb_disconnect(c_); }
    bool Ok() const { return !xcb_connection_has_error(c_); }

    Clock::time_point Click(QPoint at) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(at.x()),
                            static_cast<int16_t>(at.y()), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        RoundTrip();
        const Clock::time_point released = Clock::now();
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
        RoundTrip();
        return released;
    }

private:
    void RoundTrip() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_connection_t* c_;
};

// Notes when a message box shows and answers it with the button given.
class BoxWatcher : public QObject {
public:
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    Clock::time_point shown;
    std::atomic<bool> seen{false};

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(object);
        if (box && event->type() == QEvent::Show && !seen) {
            shown = Clock::now();
            seen = true;
            const QMessageBox::StandardButton b = answer;
            QMetaObject::invokeMethod(box, [box, b] { box->button(b)->click(); }, Qt::QueuedConnection);
        }
        return false;
    }
};

struct Spread {
    double best, median, worst;
};

Spread Of(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

QPoint Centre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

int Latency(WindowProbe& w, int times) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "window-bench: --latency needs an X server (QT_QPA_PLATFORM=xcb)\n");
        return 2;
    }
    Clicker clicker;
    if (!clicker.Ok()) {
        std::fprintf(stderr, "window-bench: no connection to the X server\n");
        return 1;
    }
    ui::SetAnswerer({});
    BoxWatcher watcher;
    qApp->installEventFilter(&watcher);
    QTest::mouseClick(w.optThrust[0], Qt::LeftButton);
    w.txtInput[ui::TettaConst]->setText("0");  // a year long: the run is still going when Stop comes

    std::vector<double> stop, start;
    for (int i = 0; i < times; ++i) {
        // Stop 200 ms into a run, answered Yes.
        watcher.seen = false;
        watcher.answer = QMessageBox::Yes;
        Clock::time_point clicked;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            clicked = clicker.Click(Centre(w.btnStop));
        });
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
        stopper.join();
        if (!watcher.seen || w.window.Running()) {
            std::fprintf(stderr, "window-bench: the stop question did not show\n");
            return 1;
        }
        stop.push_back(std::chrono::duration<double, std::milli>(watcher.shown - clicked).count());

        // Start with a bad input, the window idle.
        w.txtInput[ui::RadiusBgnConst]->setText("x");
        watcher.seen = false;
        watcher.answer = QMessageBox::Ok;
        std::thread starter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            clicked = clicker.Click(Centre(w.btnStart));
        });
        const bool shown = QTest::qWaitFor([&] { return watcher.seen.load(); }, 5000);
        starter.join();
        QTest::qWait(50);  // the box's answer
        w.txtInput[ui::RadiusBgnConst]->setText("6578140");
        if (!shown) {
            std::fprintf(stderr, "window-bench: the validation message did not show\n");
            return 1;
        }
        start.push_back(std::chrono::duration<double, std::milli>(watcher.shown - clicked).count());
    }
    qApp->removeEventFilter(&watcher);
    const Spread s = Of(stop), v = Of(start);
    std::printf("from a real click to its message box, %d times each (best / median / worst):\n", times);
    std::printf("  Stop during a run:            %.2f / %.2f / %.2f ms\n", s.best, s.median, s.worst);
    std::printf("  Start with a bad input, idle: %.2f / %.2f / %.2f ms\n", v.best, v.median, v.worst);
    return 0;
}

#else

int Latency(WindowProbe&, int) {
    std::fprintf(stderr, "window-bench: built without XTest (libxcb-xtest0-dev), no --latency\n");
    return 2;
}

#endif

bool Shown(frmMain& w) {
    w.show();
    if (QTest::qWaitForWindowExposed(&w)) return true;
    std::fprintf(stderr, "window-bench: the window did not show\n");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 1;
    int latency = 0;
    bool year = false;
    const char* radiusEnd = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--radius-end") == 0 && i + 1 < argc) {
            radiusEnd = argv[++i];
        } else if (std::strcmp(argv[i], "--year") == 0) {
            year = true;
        } else if (std::strcmp(argv[i], "--latency") == 0 && i + 1 < argc) {
            latency = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: window-bench [--repeat N] [--radius-end M] | --year | --latency N\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    gate::Install();
    QApplication app(argc, argv);
    ui::SetUpApplication();
    std::string endMessage;
    ui::SetAnswerer([&endMessage](const ui::Message& m) {
        endMessage = m.prompt.toStdString();
        return ui::Answer::Ok;
    });

    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    if (year || latency) {
        frmMain plain;
        if (!Shown(plain)) return 1;
        WindowProbe form(plain);
        return year ? Year(form, endMessage) : Latency(form, latency);
    }
    TimedWindow timed;
    if (!Shown(timed)) return 1;
    WindowProbe w(timed);
    if (radiusEnd) {
        w.txtInput[ui::RadiusEndConst]->setText(radiusEnd);
        w.txtInput[ui::RadiusEndVar]->setText(radiusEnd);
    }

    std::printf("best of %d; ratio = window / core; events = one bare event-processing pass per evaluation\n",
                repeat);
    std::printf("%-9s %7s %8s %10s %8s %6s %10s %7s %6s\n", "model", "points", "evals", "window s", "core s", "ratio",
                "events s", "passes", "fps");
    const char* names[] = {"constant", "variable"};
    for (int model = 0; model < 2; ++model) {
        const Figures f = Measure(w, model, repeat);
        std::printf("%-9s %7llu %8llu %10.3f %8.3f %6.2f %10.3f %7llu %6.1f   (last time %s)\n", names[model],
                    static_cast<unsigned long long>(f.points), static_cast<unsigned long long>(f.evaluations), f.window,
                    f.core, f.window / f.core, f.events, static_cast<unsigned long long>(f.passes),
                    static_cast<double>(f.paints) / f.window, f.end.c_str());
    }

    // The whole gap counts, the repaint of the results and the plot included.
    QTest::mouseClick(w.optThrust[0], Qt::LeftButton);
    timed.StartTracking();
    QTest::mouseClick(w.btnStart, Qt::LeftButton);
    QTest::mouseClick(w.btnStart, Qt::LeftButton);
    std::printf("longest wait for an event during the constant flight: %.2f ms\n",
                static_cast<double>(timed.longestGapNs) * 1e-6);
    return 0;
}
