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
#include <stdexcept>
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

// The text of a failure: what a standard exception says (also one that Qt keeps wrapped in a
// QUnhandledException), "Unknown error" for anything else.
inline QString errorTextOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception())
            return errorTextOf(wrapped.exception());
    } catch (const std::exception& e) {
        if (*e.what() != '\0')
            return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

// The one way back from work done elsewhere: once `future` has finished, `onValue` gets its value
// (moved out of the future; nothing for a QFuture<void>) or `onError` its failure, always later,
// from the event loop of `context`'s thread, and neither once `context` has gone. `onError` takes
// the failure as the exception itself (std::exception_ptr, to tell one kind from another) or as its
// text (const QString&); it also gets what `onValue` throws, and "Cancelled" for a future cancelled
// without an exception (a promise dropped unfinished), so that every call is answered once.
//
// A watcher owned by the context rather than a continuation on it: Qt 6.4's continuation asserts
// that its context is still there, while a watcher simply goes with it. The watcher posts its
// answer even for a future that has already finished, so a caller never sees it inside its own call.
//
//   whenFinished(this, queueOnPool(pool, [path] { return decode(path); }),
//                [this](QImage image) { show(image); },
//                [this](const QString& error) { showError(error); });
template <typename T, typename OnValue, typename OnError>
void whenFinished(QObject* context, QFuture<T> future, OnValue onValue, OnError onError) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, onValue = std::move(onValue), onError = std::move(onError)]() mutable {
                         watcher->deleteLater();
                         QFuture<T> finished = watcher->future();
                         std::exception_ptr failure;
                         try {
                             if constexpr (std::is_void_v<T>) {
                                 if (!finished.isCanceled()) {
                                     onValue();
                                     return;
                                 }
                             } else if (finished.resultCount() > 0) {
                                 onValue(finished.takeResult());
                                 return;
                             }
                             finished.waitForFinished(); // finished: throws what it holds, if anything
                             failure = std::make_exception_ptr(std::runtime_error("Cancelled"));
                         } catch (...) {
                             failure = std::current_exception();
                         }
                         if constexpr (std::is_invocable_v<OnError&, std::exception_ptr>)
                             onError(std::move(failure));
                         else
                             onError(errorTextOf(failure));
                     });
    watcher->setFuture(std::move(future));
}

} // namespace oravel
