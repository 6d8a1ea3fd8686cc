#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <functional>
#include <map>

namespace oravel {

// The time and the timers of the auto-capture screen (countdown, sound throttle, haptic patterns).
// The program uses the system's; tests drive a ManualCaptureClock so that seconds pass at once.
class CaptureClock {
public:
    virtual ~CaptureClock() = default;

    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // Runs `callback` after `ms` (and every `ms` again when `repeat`) until cancelled or until
    // `context` is gone. Returns an id for cancel.
    virtual int schedule(QObject* context, int ms, bool repeat, std::function<void()> callback) = 0;
    virtual void cancel(int id) = 0;
};

// QDateTime and QTimer.
CaptureClock& systemCaptureClock();

// Time moves only when advance is called; due callbacks then run in time order.
class ManualCaptureClock : public CaptureClock {
public:
    explicit ManualCaptureClock(qint64 startMs = 1'700'000'000'000) : now_(startMs) {}

    qint64 nowMs() const override { return now_; }
    int schedule(QObject* context, int ms, bool repeat, std::function<void()> callback) override;
    void cancel(int id) override { timers_.erase(id); }

    void advance(qint64 ms);
    int pendingTimers() const { return int(timers_.size()); }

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

} // namespace oravel
