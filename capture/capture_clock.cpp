/*
 * Provides two CaptureClock implementations. The system clock uses QTimers parented to the
 * caller's context and keyed by id, so cancelling an id works even after the timer is gone. The
 * manual clock holds timers as due times and fires them only when advance moves virtual time
 * forward.
 */
#include "capture/capture_clock.h"

#include <QDateTime>
#include <QTimer>

namespace oravel {

namespace {

class SystemCaptureClock : public CaptureClock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    int schedule(QObject* context, int ms, bool repeat, std::function<void()> callback) override {
        auto* timer = new QTimer(context);
        timer->setSingleShot(!repeat);
        timer->setInterval(ms);
        const int id = nextId_++;
        // A single-shot timer leaves the map and is queued for deletion before its callback runs.
        // A callback that cancels its own id therefore finds nothing to cancel.
        QObject::connect(timer, &QTimer::timeout, timer,
                         [this, id, repeat, timer, callback = std::move(callback)] {
                             if (!repeat) {
                                 timers_.erase(id);
                                 timer->deleteLater();
                             }
                             callback();
                         });
        // Drops the entry when the context deletes the timer, so the map does not grow with dead
        // ids.
        QObject::connect(timer, &QObject::destroyed, [this, id] { timers_.erase(id); });
        timers_[id] = timer;
        timer->start();
        return id;
    }

    void cancel(int id) override {
        const auto found = timers_.find(id);
        if (found == timers_.end())
            return;
        // The QPointer is null when the timer has already been destroyed with its context.
        if (found->second) {
            found->second->stop();
            found->second->deleteLater();
        }
        timers_.erase(found);
    }

private:
    int nextId_ = 1;
    std::map<int, QPointer<QTimer>> timers_;
};

} // namespace

CaptureClock& systemCaptureClock() {
    static SystemCaptureClock clock;
    return clock;
}

int ManualCaptureClock::schedule(QObject* context, int ms, bool repeat, std::function<void()> callback) {
    const int id = nextId_++;
    timers_[id] = {now_ + ms, ms, repeat, context, std::move(callback)};
    return id;
}

// Each pass fires the earliest timer due by the target, with ties going to the lowest id. For
// example, a 100 ms repeating timer advanced by 250 fires at 100 and at 200, and time ends at 250.
// Timers added by a callback also fire if they fall due in time.
void ManualCaptureClock::advance(qint64 ms) {
    const qint64 target = now_ + ms;
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers_.end())
            break;
        now_ = next->second.due;
        if (!next->second.context) {
            timers_.erase(next);
            continue;
        }
        // The callback is copied out because erase destroys the stored one.
        const std::function<void()> callback = next->second.callback;
        if (next->second.repeat)
            next->second.due += next->second.interval;
        else
            timers_.erase(next);
        callback();
    }
    now_ = target;
}

} // namespace oravel
