#pragma once

#include "engine/ml_model_service.h"
#include "platform/image_codec.h"

namespace oravel {

// The filter the delivered model was trained with (tools/model renders its training inputs through
// this same function): bilinear, which is kinder to strongly downscaled pictures than nearest.
inline constexpr ResizeFilter modelResizeFilter = ResizeFilter::Linear;

// Hands the platform's decoder and scaler to a model service.
inline void useImageCodec(MLModelService& service) {
    service.setImageCodec(imageDecoder(), [](const RgbImage& image, int width, int height) {
        return resizeImage(image, width, height, modelResizeFilter);
    });
}

} // namespace oravel
