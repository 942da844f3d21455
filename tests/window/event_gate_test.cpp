// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <glib.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "event_gate.h"

namespace {

using Clock = std::chrono::steady_clock;

const QEvent::Type Ping = static_cast<QEvent::Type>(QEvent::User + 7);

// Counts the pings it receives; may post one more from inside the pass that delivers one.
class Receiver : public QObject {
public:
    std::atomic<int> received{0};
    bool postAnother = false;

protected:
    bool event(QEvent* e) override {
        if (e->type() != Ping) return QObject::event(e);
        ++received;
        if (postAnother) {
            postAnother = false;
            QCoreApplication::postEvent(this, new QEvent(Ping));
        }
        return true;
    }
};

// One evaluation of a run, as far as events go.
bool Evaluation() { return gate::ProcessEvents(gate::Now()); }

// A full pass: whatever was pending is gone, and the gate starts from a known state.
void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Evaluations until one makes a real pass.
void UntilAPass() {
    const std::uint64_t before = gate::Passes();
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(1);
    while (gate::Passes() == before && Clock::now() < giveUp) Evaluation();
}

// The platform's own dispatcher runs GLib's main context (unless QT_NO_GLIB is set).
bool GLibDispatcher() {
    const auto* inner = QAbstractEventDispatcher::instance()->findChild<QAbstractEventDispatcher*>();
    return inner && inner->inherits("QEventDispatcherGlib");
}

// A GLib source that Qt's own sources precede in every pass: when armed, it posts a ping
// from inside the check of a pass, after Qt has looked for posted events and found none.
struct LatePoster {
    GSource source;
    Receiver* receiver;
    bool armed;
};

gboolean LatePosterPrepare(GSource*, gint* timeout) {
    *timeout = -1;
    return FALSE;
}

gboolean LatePosterCheck(GSource* source) {
    auto* poster = reinterpret_cast<LatePoster*>(source);
    if (poster->armed) {
        poster->armed = false;
        QCoreApplication::postEvent(poster->receiver, new QEvent(Ping));
    }
    return FALSE;
}

gboolean LatePosterDispatch(GSource*, GSourceFunc, gpointer) { return G_SOURCE_CONTINUE; }

GSourceFuncs LatePosterFuncs = {LatePosterPrepare, LatePosterCheck, LatePosterDispatch, nullptr, nullptr, nullptr};

}  // namespace

class EventGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gate::Installed()) GTEST_SKIP() << "built without the event gate";
        Settle();
    }
};

TEST_F(EventGateTest, AnEventPostedBeforeAnEvaluationIsDeliveredInIt) {
    Receiver r;
    for (int i = 1; i <= 50; ++i) {
        Settle();
        QCoreApplication::postEvent(&r, new QEvent(Ping));
        Evaluation();
        ASSERT_EQ(r.received, i) << "post " << i;
    }
}

// Posted by a handler of the pass, and posted in a pass that delivers nothing else: the
// flag the post raises outlives the pass either way.
TEST_F(EventGateTest, AnEventPostedDuringAPassIsDeliveredAtTheNextEvaluation) {
    Receiver r;
    for (int i = 1; i <= 20; ++i) {
        Settle();
        r.postAnother = true;
        QCoreApplication::postEvent(&r, new QEvent(Ping));
        Evaluation();
        Evaluation();
        ASSERT_EQ(r.received, 2 * i) << "by a handler, round " << i;
    }
    if (!GLibDispatcher()) GTEST_SKIP() << "a post within an empty pass needs GLib's dispatcher";
    auto* poster = reinterpret_cast<LatePoster*>(g_source_new(&LatePosterFuncs, sizeof(LatePoster)));
    const std::unique_ptr<GSource, void (*)(GSource*)> detach(&poster->source, [](GSource* source) {
        g_source_destroy(source);
        g_source_unref(source);
    });
    poster->receiver = &r;
    poster->armed = false;
    g_source_set_priority(&poster->source, G_PRIORITY_LOW);
    g_source_attach(&poster->source, g_main_context_default());
    for (int i = 1; i <= 20; ++i) {
        Settle();
        const int before = r.received;
        poster->armed = true;
        UntilAPass();  // the safety pass, which finds nothing until the poster posts
        ASSERT_FALSE(poster->armed) << "the pass did not reach the poster";
        ASSERT_EQ(r.received, before) << "delivered in its own pass, round " << i;
        Evaluation();
        ASSERT_EQ(r.received, before + 1) << "in an empty pass, round " << i;
    }
}

// A pass runs only the most urgent of what is ready: GLib leaves a source of a lower
// priority than Qt's posted events for the next pass, without a wake-up that the gate
// would see. A pass that did work is followed by another.
TEST_F(EventGateTest, WorkLeftByAPassThatWorkedIsDoneAtTheNextEvaluation) {
    if (!GLibDispatcher()) GTEST_SKIP() << "needs GLib's dispatcher";
    Receiver r;
    for (int i = 1; i <= 20; ++i) {
        Settle();
        bool idleRan = false;
        const guint idle = g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer ran) -> gboolean {
                *static_cast<bool*>(ran) = true;
                return G_SOURCE_REMOVE;
            },
            &idleRan, nullptr);
        // Gone by the end of the round, run or not.
        const std::unique_ptr<bool, std::function<void(bool*)>> remove(&idleRan, [idle](bool* ran) {
            if (!*ran) g_source_remove(idle);
        });
        QCoreApplication::postEvent(&r, new QEvent(Ping));
        Evaluation();
        ASSERT_EQ(r.received, i) << "round " << i;
        ASSERT_FALSE(idleRan) << "GLib ran both in one pass, round " << i;
        Evaluation();
        ASSERT_TRUE(idleRan) << "round " << i;
    }
}

namespace {

// Another thread posts `posts` pings, pacing each with `pace(i)`; the evaluations run
// meanwhile. Returns how many evaluations left a ping undelivered that was posted before
// they began.
int LateEvaluations(Receiver& r, int posts, const std::function<void(int)>& pace) {
    std::atomic<int> posted{0};
    std::thread poster([&] {
        for (int i = 0; i < posts; ++i) {
            pace(i);
            QCoreApplication::postEvent(&r, new QEvent(Ping));
            posted.store(i + 1, std::memory_order_release);
        }
    });
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(20);
    int late = 0;
    while (r.received < posts && Clock::now() < giveUp) {
        const int before = posted.load(std::memory_order_acquire);
        Evaluation();
        if (r.received < before) ++late;
    }
    poster.join();
    return late;
}

}  // namespace

TEST_F(EventGateTest, AnEventPostedFromAnotherThreadIsDeliveredByTheFirstEvaluationAfterThePost) {
    Receiver r;
    constexpr int Posts = 200;
    const int late = LateEvaluations(r, Posts, [](int i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    EXPECT_EQ(late, 0) << "evaluations that left an earlier post undelivered";
    EXPECT_EQ(r.received, Posts);
}

// A post that lands while a pass finds nothing to do must still wake the next evaluation:
// each post follows the delivery of the one before it by a few microseconds, where the
// pass after a delivery runs.
TEST_F(EventGateTest, PostsRacingAnEmptyPassAreNotLost) {
    Receiver r;
    constexpr int Posts = 3000;
    const int late = LateEvaluations(r, Posts, [&r](int i) {
        while (r.received.load() < i) std::this_thread::yield();
        const Clock::time_point until = Clock::now() + std::chrono::nanoseconds(37 * (i % 97));
        while (Clock::now() < until) {
        }
    });
    EXPECT_EQ(late, 0) << "evaluations that left an earlier post undelivered";
    EXPECT_EQ(r.received, Posts);
}

// Qt fires a precise timer once its interval has passed since it was started; the
// gate must let the first evaluation after that through. The gate's coarse clock trails
// the fine one by a steady offset and up to one resolution more, which the gate absorbs
// by serving timers one resolution early; an evaluation while it trailed by more (a late
// tick on a loaded machine) proves nothing either way.
TEST_F(EventGateTest, ATimerFiresWhenDueAndNotLate) {
    timespec res{};
    clock_getres(CLOCK_MONOTONIC_COARSE, &res);
    const auto resolution = std::chrono::seconds(res.tv_sec) + std::chrono::nanoseconds(res.tv_nsec);
    auto lag = [](std::int64_t coarse, Clock::time_point fine) {
        return fine.time_since_epoch() - std::chrono::nanoseconds(coarse);
    };
    Clock::duration leastLag = Clock::duration::max();
    for (const Clock::time_point end = Clock::now() + 3 * resolution; Clock::now() < end;) {
        const std::int64_t coarse = gate::Now();
        leastLag = std::min(leastLag, lag(coarse, Clock::now()));
    }
    int excused = 0;
    for (const int intervalMs : {5, 20, 27, 33, 41}) {
        SCOPED_TRACE(intervalMs);
        Settle();
        const auto interval = std::chrono::milliseconds(intervalMs);
        Clock::time_point fired{};
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] { fired = Clock::now(); });
        const Clock::time_point beforeStart = Clock::now();
        timer.start(interval);
        const Clock::time_point due = Clock::now() + interval;

        Clock::time_point lateAt{};
        while (fired == Clock::time_point{} && Clock::now() < due + std::chrono::seconds(1)) {
            const std::int64_t coarse = gate::Now();
            const Clock::time_point now = Clock::now();  // the same clock, finely
            gate::ProcessEvents(coarse);
            leastLag = std::min(leastLag, lag(coarse, now));
            if (fired != Clock::time_point{} || now < due + std::chrono::milliseconds(1) ||
                lateAt != Clock::time_point{})
                continue;
            if (lag(coarse, now) > leastLag + resolution)
                ++excused;
            else
                lateAt = now;
        }
        ASSERT_NE(fired, Clock::time_point{}) << "never fired";
        EXPECT_GE(fired, beforeStart + interval) << "fired early";
        EXPECT_EQ(lateAt, Clock::time_point{})
            << "an evaluation " << std::chrono::duration<double, std::milli>(lateAt - due).count()
            << " ms after the due time let it wait (" << excused << " evaluations in a late tick)";
    }
}

TEST_F(EventGateTest, IdleEvaluationsMakeAlmostNoPasses) {
    const std::uint64_t before = gate::Passes();
    long evaluations = 0;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(100);
    while (Clock::now() < end) {
        Evaluation();
        ++evaluations;
    }
    const std::uint64_t passes = gate::Passes() - before;
    EXPECT_GT(evaluations, 1000);
    // The safety pass every 16 ms, nothing else.
    EXPECT_GE(passes, 3u);
    EXPECT_LE(passes, 12u);
}

TEST_F(EventGateTest, WhileASocketNotifierExistsEveryEvaluationPasses) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
        int activated = 0;
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            char c;
            if (read(fds[0], &c, 1) == 1) ++activated;
        });
        for (int i = 0; i < 100; ++i) EXPECT_TRUE(Evaluation()) << i;
        ASSERT_EQ(write(fds[1], "x", 1), 1);
        Evaluation();
        EXPECT_EQ(activated, 1);
    }
    Settle();
    int passes = 0;
    for (int i = 0; i < 100; ++i) passes += Evaluation();
    EXPECT_LE(passes, 2) << "the notifier is gone, the gate is back";
    close(fds[0]);
    close(fds[1]);
}
