// Arbitrary bytes through the eye-image validator, as a gallery import or a capture gives them:
// decoded as the validator decodes them, but with small pictures only so each run stays short.
#include "capture/eye_image_validator.h"
#include "platform/image_codec.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const oravel::EyeImageValidator validator;
    if (const auto image = oravel::decodeImage(std::span(data, size), 512 * 512))
        validator.validateEyeImage(*image);
    return 0;
}
