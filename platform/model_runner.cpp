#include "platform/model_runner.h"

#include "engine/ml_model_service.h"

#include <QPromise>

#include <exception>
#include <memory>
#include <span>
#include <type_traits>

namespace oravel {
namespace {

// Queues work on the pool and hands back a future of its answer, or of its exception as thrown. The
// future is not tied to a QRunnable, so waiting on it never runs the work on the waiting thread
// (QtConcurrent::run's futures let a waiting thread take a task that has not started yet, which
// would put an inference on the interface thread, or beside the one still running).
template <typename Work>
auto queue(QThreadPool& pool, Work work) -> QFuture<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace

ModelRunner::ModelRunner(MLModelService& service) : service_(service) {
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("model"));
}

ModelRunner::~ModelRunner() {
    pool_.waitForDone();
}

QFuture<bool> ModelRunner::initialize() {
    return queue(pool_, [this] { return service_.initialize(); });
}

QFuture<MLAnalysisResult> ModelRunner::analyzeImage(QByteArray imageBytes, QString eyeCode) {
    return queue(pool_, [this, bytes = std::move(imageBytes), eye = eyeCode.toStdString()] {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        return service_.analyzeImage(std::span(data, static_cast<std::size_t>(bytes.size())), eye);
    });
}

} // namespace oravel
