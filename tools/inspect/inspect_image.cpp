#include "platform/image_codec.h"
#include "tools/inspect/command.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace oravel::inspect {
namespace {

int imageInfo(const std::vector<std::string>& raw) {
    const std::vector<std::string> files = Arguments(raw).positional();
    if (files.size() != 1)
        throw UsageError{"expects one image file"};
    const auto image = decodeImageFile(files[0]);
    if (!image) {
        std::cerr << "Could not decode image: " << files[0] << '\n';
        return 1;
    }
    std::cout << nlohmann::ordered_json{{"width", image->width}, {"height", image->height}}.dump() << '\n';
    return 0;
}

const Registration reg{
    {"image-info", "FILE", "decodes an image file and prints its width and height", imageInfo}};

} // namespace
} // namespace oravel::inspect
