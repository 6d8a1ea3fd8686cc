/*
 * Decodes one image file or returns nothing, with the reason on standard error, so callers only
 * need to test for a value.
 */
#include "tools/inspect/decoded_file.h"

#include "engine/engine_error.h"
#include "platform/image_codec.h"

#include <iostream>
#include <system_error>

namespace oravel::inspect {

std::optional<RgbImage> decodeImageFileOrSay(const std::string& path) {
    try {
        std::optional<RgbImage> image = decodeImageFile(path);
        if (!image)
            std::cerr << "Could not decode image: " << path << '\n';
        return image;
    } catch (const std::system_error& e) {
        // This message is printed as it stands, while an engine error below gets the path in
        // front.
        std::cerr << e.what() << '\n';
    } catch (const EngineError& e) {
        std::cerr << path << ": " << e.what() << '\n';
    }
    return std::nullopt;
}

} // namespace oravel::inspect
