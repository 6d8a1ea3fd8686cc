#pragma once

#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace oravel {

// Queues work on the pool and hands back a future of its answer, or of its exception as thrown
// (QFuture::result() throws it again). The future is not tied to a QRunnable, so waiting on it never
// runs the work on the waiting thread (QtConcurrent::run's futures let a waiting thread take a task
// that has not started yet, which would put heavy work on the interface thread, or beside the task
// still running).
template <typename Work>
auto queueOnPool(QThreadPool& pool, Work work) -> QFuture<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// What came back from work done on a worker: its answer, or why there is none (the text of what it
// threw).
template <typename T> struct WorkOutcome {
    std::optional<T> value;
    QString error;

    bool succeeded() const { return value.has_value(); }
};

template <> struct WorkOutcome<void> {
    bool done = false;
    QString error;

    bool succeeded() const { return done; }
};

// The outcome a finished future holds: its result, or the text of the exception it carries. Only for
// futures that have finished (inside a continuation), so that nothing here ever waits.
template <typename T> WorkOutcome<T> outcomeOf(QFuture<T> finished) {
    WorkOutcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            if (!finished.isCanceled()) {
                outcome.done = true;
                return outcome;
            }
        } else if (finished.resultCount() > 0) {
            outcome.value.emplace(finished.result());
            return outcome;
        }
        // Finished without a result: a stored exception is thrown again at once.
        finished.waitForFinished();
        outcome.error = QStringLiteral("Cancelled");
    } catch (const QUnhandledException& wrapped) {
        // What QtConcurrent keeps of an exception that is no QException.
        try {
            if (wrapped.exception())
                std::rethrow_exception(wrapped.exception());
        } catch (const std::exception& e) {
            outcome.error = QString::fromUtf8(e.what());
        } catch (...) {
        }
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    } catch (...) {
        outcome.error = QStringLiteral("Unknown error");
    }
    if (outcome.error.isEmpty())
        outcome.error = QStringLiteral("Unknown error");
    return outcome;
}

// Hands a future, once finished, to `done` on the event loop of `context`'s thread, unless `context`
// has gone by then. A watcher owned by the context rather than a continuation on it: Qt 6.4's
// continuation asserts that its context is still there, while a watcher simply goes with it.
template <typename T, typename Done> void whenFinished(QObject* context, QFuture<T> future, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->future());
                     });
    watcher->setFuture(std::move(future));
}

// The same with the answer and the failure apart: `onValue` gets the future's value (nothing for a
// QFuture<void>), `onError` the text of what the future, or `onValue` itself, threw. A future
// cancelled without an exception calls neither. A future that has already finished is answered at
// once, as a continuation would be.
template <typename T, typename OnValue, typename OnError>
void whenFinished(QObject* context, QFuture<T> future, OnValue onValue, OnError onError) {
    auto answer = [onValue = std::move(onValue), onError = std::move(onError)](QFuture<T> finished) mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                if (!finished.isCanceled()) {
                    onValue();
                    return;
                }
            } else if (finished.resultCount() > 0) {
                onValue(finished.result());
                return;
            }
            finished.waitForFinished(); // finished: throws what it holds, if anything
        } catch (const std::exception& e) {
            onError(QString::fromUtf8(e.what()));
        }
    };
    if (future.isFinished())
        answer(std::move(future));
    else
        whenFinished(context, std::move(future), std::move(answer));
}

// The one way work leaves the interface thread: `work` runs on `pool`, and `done` gets its outcome
// later, from the event loop of `context`'s thread, unless `context` has gone by then. Nothing waits:
// the caller goes on at once, and an exception of the work reaches `done` as its error.
//
//   runInBackground(pool, this, [path] { return decode(path); },
//                   [this](WorkOutcome<QImage> outcome) { show(outcome); });
template <typename Work, typename Done>
void runInBackground(QThreadPool& pool, QObject* context, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    QFuture<WorkOutcome<Result>> future = queueOnPool(pool, [work = std::move(work)]() mutable {
        WorkOutcome<Result> outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome.done = true;
            } else {
                outcome.value.emplace(work());
            }
        } catch (const std::exception& e) {
            outcome.error = QString::fromUtf8(e.what());
            if (outcome.error.isEmpty())
                outcome.error = QStringLiteral("Unknown error");
        } catch (...) {
            outcome.error = QStringLiteral("Unknown error");
        }
        return outcome;
    });
    whenFinished(context, std::move(future),
                 [done = std::move(done)](QFuture<WorkOutcome<Result>> finished) mutable {
                     if (finished.resultCount() > 0) {
                         done(finished.takeResult());
                     } else {
                         WorkOutcome<Result> cancelled;
                         cancelled.error = QStringLiteral("Cancelled");
                         done(std::move(cancelled));
                     }
                 });
}

} // namespace oravel
