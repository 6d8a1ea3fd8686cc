#pragma once

#include "engine/image.h"

#include <optional>
#include <string>

namespace oravel::inspect {

// Reads and decodes one image file for the subcommands that need its pixels. Nothing, with the
// reason printed on standard error naming the file, when it cannot be read ("Could not read FILE:
// No such file or directory"), is no picture ("Could not decode image: FILE") or is too large.
std::optional<RgbImage> decodeImageFileOrSay(const std::string& path);

} // namespace oravel::inspect
