#pragma once

#include "model/ml_model_service.h"
#include "platform/console_log.h"
#include "platform/image_codec.h"

namespace oravel {

// The filter the delivered model was trained with (tools/model renders its training inputs through
// this same scaler): bilinear, which is kinder to strongly downscaled pictures than nearest.
inline constexpr ResizeFilter modelResizeFilter = ResizeFilter::Linear;

inline ImageResizer modelImageResizer() {
    return [](const RgbImage& image, int width, int height) {
        return resizeImage(image, width, height, modelResizeFilter);
    };
}

// Hands a model service the platform's image decoder, the model's scaler and the console log.
inline void usePlatform(MLModelService& service) {
    service.setImageCodec(imageDecoder(), modelImageResizer());
    service.setLogSink([](const std::string& line) { consoleLog(line); });
}

} // namespace oravel
