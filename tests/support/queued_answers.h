#pragma once

// For tests driving fakes whose futures are ready at once: every answer comes back through the event
// loop (a watcher's posted event, a queued call), and an answer often starts the next step, which
// posts again. This hands over what is posted, and what that posts in turn, until a round of the
// event loop brings nothing more. Work still running on a pool is not waited for.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace oravel::testing {

inline void deliverQueuedAnswers() {
    if (!QCoreApplication::instance())
        return;
    struct Counter : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::FutureCallOut || event->type() == QEvent::MetaCall)
                ++seen;
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    do {
        counter.seen = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    } while (counter.seen > 0);
    QCoreApplication::instance()->removeEventFilter(&counter);
}

} // namespace oravel::testing
