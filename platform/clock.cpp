/*
 * Gives the program its time and timers. A SystemClock built on QDateTime and QTimer lives as a
 * function-local static, and programClock hands out an installed clock instead when there is one.
 * Each scheduled callback gets its own QTimer, parented to the context so that it dies with it. A
 * map from id to guarded timer lets cancel find that timer later.
 */
#include "platform/clock.h"

#include <QPointer>

#include <QDateTime>
#include <QTimer>

#include <map>

namespace oravel {

namespace {

class SystemClock : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    int schedule(QObject* context, int ms, bool repeat, std::function<void()> callback) override {
        auto* timer = new QTimer(context);
        timer->setSingleShot(!repeat);
        timer->setInterval(ms);
        const int id = nextId_++;
        QObject::connect(timer, &QTimer::timeout, timer,
                         [this, id, repeat, timer, callback = std::move(callback)] {
                             // A one-shot timer forgets its id and queues its own deletion before
                             // the callback runs, so a callback that cancels its own id finds
                             // nothing left to cancel.
                             if (!repeat) {
                                 timers_.erase(id);
                                 timer->deleteLater();
                             }
                             callback();
                         });
        // This also covers a timer destroyed along with its context, so that the map never keeps
        // ids of timers that are gone.
        QObject::connect(timer, &QObject::destroyed, [this, id] { timers_.erase(id); });
        timers_[id] = timer;
        timer->start();
        return id;
    }

    void cancel(int id) override {
        const auto found = timers_.find(id);
        if (found == timers_.end())
            return;
        // The QPointer is null once the context has deleted the timer; then only the id is
        // dropped.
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

Clock* installed = nullptr;

} // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

Clock& programClock() {
    return installed ? *installed : systemClock();
}

void setProgramClock(Clock* clock) {
    installed = clock;
}

} // namespace oravel
