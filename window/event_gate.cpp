// SPDX-License-Identifier: GPL-3.0-or-later
#include "event_gate.h"

#include <QCoreApplication>

#include <ctime>

#ifdef VELDARIN_EVENT_GATE
#include <QAbstractEventDispatcher>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>
#endif

namespace gate {

namespace {

std::uint64_t passes = 0;

std::int64_t Nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace

std::int64_t Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return Nanoseconds(t);
}

std::uint64_t Passes() { return passes; }

#ifndef VELDARIN_EVENT_GATE

void Install() {}

bool Installed() { return false; }

bool ProcessEvents(std::int64_t) {
    QCoreApplication::processEvents();
    ++passes;
    return true;
}

#else

namespace {

// Even with nothing known to be pending, a pass this often: whatever reaches the
// platform's dispatcher without waking the installed one still gets through.
constexpr std::int64_t SafetyIntervalNs = 16'000'000;

// Wraps the platform's own dispatcher and forwards everything to it. Wake-ups may come
// from any thread; everything else happens on the window's thread.
class Gate : public QAbstractEventDispatcher {
public:
    Gate() {
        timespec res;
        clock_getres(CLOCK_MONOTONIC_COARSE, &res);
        resolution_ = Nanoseconds(res);
    }
    ~Gate() override;

    bool Due(std::int64_t now) const {
        return pending_.load(std::memory_order_acquire) || now >= nextDue_ || !notifiers_.empty();
    }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override {
        QAbstractEventDispatcher* inner = Inner();
        // Cleared before the pass: a wake-up during the pass stays for the next one.
        pending_.exchange(false, std::memory_order_acq_rel);
        const bool worked = inner->processEvents(flags);
        if (worked) pending_.store(true, std::memory_order_release);
        Schedule();
        return worked;
    }

    void registerSocketNotifier(QSocketNotifier* notifier) override {
        Inner()->registerSocketNotifier(notifier);
        notifiers_.push_back(notifier);
    }
    void unregisterSocketNotifier(QSocketNotifier* notifier) override {
        Inner()->unregisterSocketNotifier(notifier);
        std::erase(notifiers_, notifier);
    }

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override {
        Inner()->registerTimer(timerId, interval, timerType, object);
        timers_.emplace_back(timerId, object);
        nextDue_ = std::min(nextDue_, Now() + std::int64_t{interval} * 1'000'000 - resolution_);
    }
    bool unregisterTimer(int timerId) override {
        std::erase_if(timers_, [timerId](const auto& t) { return t.first == timerId; });
        return Inner()->unregisterTimer(timerId);
    }
    bool unregisterTimers(QObject* object) override {
        std::erase_if(timers_, [object](const auto& t) { return t.second == object; });
        return Inner()->unregisterTimers(object);
    }
    QList<TimerInfo> registeredTimers(QObject* object) const override {
        return const_cast<Gate*>(this)->Inner()->registeredTimers(object);
    }
    int remainingTime(int timerId) override { return Inner()->remainingTime(timerId); }

    void wakeUp() override {
        pending_.store(true, std::memory_order_release);
        if (QAbstractEventDispatcher* inner = inner_.load(std::memory_order_acquire)) inner->wakeUp();
    }
    void interrupt() override {
        pending_.store(true, std::memory_order_release);
        if (QAbstractEventDispatcher* inner = inner_.load(std::memory_order_acquire)) inner->interrupt();
    }

    void startingUp() override { Inner()->startingUp(); }
    void closingDown() override { Inner()->closingDown(); }

private:
    // The platform's dispatcher exists only once QGuiApplication has its platform, after
    // the gate was installed; it is made on first use, on the window's thread.
    QAbstractEventDispatcher* Inner() {
        QAbstractEventDispatcher* inner = inner_.load(std::memory_order_relaxed);
        if (inner) return inner;
        QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
        if (!platform) qFatal("event gate: used before the platform integration exists");
        inner = platform->createEventDispatcher();
        if (!inner) qFatal("event gate: the platform made no event dispatcher");
        inner->setParent(this);
        connect(inner, &QAbstractEventDispatcher::awake, this, &QAbstractEventDispatcher::awake,
                Qt::DirectConnection);
        connect(inner, &QAbstractEventDispatcher::aboutToBlock, this, &QAbstractEventDispatcher::aboutToBlock,
                Qt::DirectConnection);
        inner_.store(inner, std::memory_order_seq_cst);
        // A wake-up that came before the dispatcher existed reached only the flag.
        inner->wakeUp();
        return inner;
    }

    // The next pass is due at the earliest timer, served early rather than late, or at
    // the safety pass.
    void Schedule() {
        const std::int64_t now = Now();
        std::int64_t due = now + SafetyIntervalNs;
        QAbstractEventDispatcher* inner = Inner();
        for (const auto& t : timers_) {
            const int left = inner->remainingTime(t.first);
            if (left >= 0) due = std::min(due, now + std::int64_t{left} * 1'000'000 - resolution_);
        }
        nextDue_ = due;
    }

    std::atomic<bool> pending_{true};
    std::atomic<QAbstractEventDispatcher*> inner_{nullptr};
    std::vector<std::pair<int, QObject*>> timers_;
    std::vector<QSocketNotifier*> notifiers_;
    std::int64_t nextDue_ = 0;
    std::int64_t resolution_ = 0;
};

Gate* installed = nullptr;

Gate::~Gate() {
    if (installed == this) installed = nullptr;
}

}  // namespace

void Install() {
    if (installed || QCoreApplication::instance()) return;
    installed = new Gate;
    QCoreApplication::setEventDispatcher(installed);
}

bool Installed() { return installed && QAbstractEventDispatcher::instance() == installed; }

bool ProcessEvents(std::int64_t now) {
    if (installed && !installed->Due(now)) return false;
    QCoreApplication::processEvents();
    ++passes;
    return true;
}

#endif

}  // namespace gate
