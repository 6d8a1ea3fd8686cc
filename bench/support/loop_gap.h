#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <time.h>

namespace oravel::bench {

// The processor time of the calling thread alone, in ms: other programs on a busy machine do not
// lengthen it.
inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct LoopGap {
    double wallMs = 0; // the longest time the loop went without handling its timer
    double cpuMs = 0;  // the most processor time the thread spent between two of its ticks
};

// Runs `start` from the event loop and then the loop itself (a 1 ms timer ticking) until `finished`
// and 100 ms more, so that the tick after a long hold is seen and the last frames painted; answers
// the longest gap of the loop.
inline LoopGap longestLoopGap(const std::function<void()>& start, const std::function<bool()>& finished) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double lastCpu = threadCpuMs();
    LoopGap longest;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        longest.wallMs = std::max(longest.wallMs, double(now - last) / 1e6);
        longest.cpuMs = std::max(longest.cpuMs, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    });
    tick.start();
    QTimer::singleShot(5, start);
    QElapsedTimer after;
    while (!after.isValid() || after.elapsed() < 100) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!after.isValid() && finished())
            after.start();
    }
    return longest;
}

} // namespace oravel::bench
