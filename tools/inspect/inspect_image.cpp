/*
 * Registers image-info, which decodes one image file and prints its width and height as a JSON
 * object; the decoding helper already reports any failure, so the command only exits with 1.
 */
#include "tools/inspect/command.h"
#include "tools/inspect/decoded_file.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace oravel::inspect {
namespace {

int imageInfo(const std::vector<std::string>& raw) {
    const std::vector<std::string> files = Arguments(raw).positional();
    if (files.size() != 1)
        throw UsageError{"expects one image file"};
    const auto image = decodeImageFileOrSay(files[0]);
    if (!image)
        return 1;
    std::cout << nlohmann::ordered_json{{"width", image->width}, {"height", image->height}}.dump() << '\n';
    return 0;
}

const Registration reg{
    {"image-info", "FILE", "decodes an image file and prints its width and height", imageInfo}};

} // namespace
} // namespace oravel::inspect
