#pragma once

#include "platform/clock.h"

#include <QPointer>

#include <algorithm>
#include <map>

namespace oravel::testing {

// Time moves only when advance is called; due callbacks then run in time order, each at its own
// time, and what each of them (and the time passing) brings back through the event loop is handed
// over before the next (deliverQueuedAnswers). Tests install one with setProgramClock (ManualProgramClock below does it for a scope) or
// hand it to the object under test.
class ManualClock : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000) : now_(startMs) {}

    qint64 nowMs() const override { return now_; }
    int schedule(QObject* context, int ms, bool repeat, std::function<void()> callback) override;
    void cancel(int id) override { timers_.erase(id); }

    void advance(qint64 ms);
    // Advances to the next due timer and runs it (and any due with it); false when none is pending.
    bool advanceToNext();
    // The timers still to run: those whose context has gone never run.
    int pendingTimers() const {
        return int(std::count_if(timers_.begin(), timers_.end(),
                                 [](const auto& entry) { return !entry.second.context.isNull(); }));
    }

private:
    struct Timer {
        qint64 due;
        int interval;
        bool repeat;
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    qint64 now_;
    int nextId_ = 1;
    std::map<int, Timer> timers_;
};

// A manual clock installed as the program's clock for the lifetime of this object.
class ManualProgramClock : public ManualClock {
public:
    ManualProgramClock() { setProgramClock(this); }
    ~ManualProgramClock() override { setProgramClock(nullptr); }
    ManualProgramClock(const ManualProgramClock&) = delete;
    ManualProgramClock& operator=(const ManualProgramClock&) = delete;
};

} // namespace oravel::testing
