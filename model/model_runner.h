#pragma once

#include "engine/image.h"
#include "engine/ml_analysis_result.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QThreadPool>

namespace oravel {

class MLModelService;

// Runs the model service away from the interface thread: one worker thread of its own, so the
// calls run one at a time and in the order they were made (the right eye before the left). Each
// call returns at once; its future ends with the service's answer, or with the service's own
// exception, which QFuture::result() throws again. Watch it with a QFutureWatcher to get the
// answer back on the interface thread.
class ModelRunner {
public:
    explicit ModelRunner(MLModelService& service);
    // Waits for the calls already made.
    ~ModelRunner();
    ModelRunner(const ModelRunner&) = delete;
    ModelRunner& operator=(const ModelRunner&) = delete;

    QFuture<bool> initialize();
    QFuture<MLAnalysisResult> analyzeImage(QByteArray imageBytes, QString eyeCode);
    // The same for a picture decoded already (MLModelService::analyzeDecodedImage).
    QFuture<MLAnalysisResult> analyzeDecodedImage(RgbImage image, QString eyeCode);

private:
    MLModelService& service_;
    QThreadPool pool_;
};

} // namespace oravel
