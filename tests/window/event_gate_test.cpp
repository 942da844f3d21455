// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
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

TEST_F(EventGateTest, AnEventPostedDuringAPassIsDeliveredAtTheNextEvaluation) {
    Receiver r;
    for (int i = 1; i <= 20; ++i) {
        Settle();
        r.postAnother = true;
        QCoreApplication::postEvent(&r, new QEvent(Ping));
        Evaluation();
        Evaluation();
        ASSERT_EQ(r.received, 2 * i) << "round " << i;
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
// gate must let the first evaluation after that through.
TEST_F(EventGateTest, ATimerFiresWhenDueAndNotLate) {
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
            const Clock::time_point now = Clock::now();
            Evaluation();
            if (fired == Clock::time_point{} && now >= due + std::chrono::milliseconds(1) && lateAt == Clock::time_point{})
                lateAt = now;
        }
        ASSERT_NE(fired, Clock::time_point{}) << "never fired";
        EXPECT_GE(fired, beforeStart + interval) << "fired early";
        EXPECT_EQ(lateAt, Clock::time_point{})
            << "an evaluation " << std::chrono::duration<double, std::milli>(lateAt - due).count()
            << " ms after the due time let it wait";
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
