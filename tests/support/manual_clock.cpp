/*
 * Keeps timers in an id-ordered map; advance repeatedly runs the earliest timer due by the target
 * at its own time, delivering queued answers after each callback and once more at the target.
 */
#include "tests/support/manual_clock.h"

#include "tests/support/queued_answers.h"

namespace oravel::testing {

int ManualClock::schedule(QObject* context, int ms, bool repeat, std::function<void()> callback) {
    const int id = nextId_++;
    timers_[id] = {now_ + ms, ms, repeat, context, std::move(callback)};
    return id;
}

void ManualClock::advance(qint64 ms) {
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
        // The callback is copied and its timer rescheduled or erased before the call, so a
        // callback that cancels or schedules timers leaves the iterator unused.
        const std::function<void()> callback = next->second.callback;
        if (next->second.repeat)
            next->second.due += next->second.interval;
        else
            timers_.erase(next);
        callback();
        deliverQueuedAnswers();
    }
    now_ = target;
    deliverQueuedAnswers();
}

bool ManualClock::advanceToNext() {
    qint64 due = 0;
    bool any = false;
    for (const auto& [id, timer] : timers_)
        if (timer.context && (!any || timer.due < due)) {
            due = timer.due;
            any = true;
        }
    if (!any)
        return false;
    advance(due - now_);
    return true;
}

} // namespace oravel::testing
