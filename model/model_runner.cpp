/*
 * Hands each call to the model service as a task on the runner's own pool, capturing arguments by
 * value; the service and this runner must outlive every queued task.
 */
#include "model/model_runner.h"

#include "model/ml_model_service.h"
#include "platform/worker_queue.h"

#include <span>

namespace oravel {

ModelRunner::ModelRunner(MLModelService& service) : service_(service) {
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("model"));
}

ModelRunner::~ModelRunner() {
    pool_.waitForDone();
}

QFuture<bool> ModelRunner::initialize() {
    return queueOnPool(pool_, [this] { return service_.initialize(); });
}

QFuture<MLAnalysisResult> ModelRunner::analyzeImage(QByteArray imageBytes, QString eyeCode) {
    // The byte array is moved into the task, so the span built on the worker points into a buffer
    // that lives as long as the task does.
    return queueOnPool(pool_, [this, bytes = std::move(imageBytes), eye = eyeCode.toStdString()] {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        return service_.analyzeImage(std::span(data, static_cast<std::size_t>(bytes.size())), eye);
    });
}

QFuture<MLAnalysisResult> ModelRunner::analyzeDecodedImage(RgbImage image, QString eyeCode) {
    return queueOnPool(pool_, [this, image = std::move(image), eye = eyeCode.toStdString()] {
        return service_.analyzeDecodedImage(image, eye);
    });
}

} // namespace oravel
