#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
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

} // namespace oravel
