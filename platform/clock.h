#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>

namespace oravel {

// The time and the timers of the program: the splash, the analysis run's pauses, the gallery
// import's pause, the language change, notices and the auto-capture screen's countdown, sound
// throttle and haptic patterns. The program uses the system's; tests install a manual clock so
// that seconds pass at once and nothing waits on the wall clock.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // Runs `callback` after `ms` (and every `ms` again when `repeat`) until cancelled or until
    // `context` is gone. Returns an id for cancel.
    virtual int schedule(QObject* context, int ms, bool repeat, std::function<void()> callback) = 0;
    virtual void cancel(int id) = 0;

    // Runs `callback` once after `ms`, unless `context` is gone by then.
    int singleShot(QObject* context, int ms, std::function<void()> callback) {
        return schedule(context, ms, false, std::move(callback));
    }
};

// QDateTime and QTimer.
Clock& systemClock();

// The process's clock: the one installed with setProgramClock, else the system's.
Clock& programClock();
// Installs `clock` (not owned; tests), or with nullptr goes back to the system's.
void setProgramClock(Clock* clock);

} // namespace oravel
