#pragma once

// JPEG files in the colour spaces of print work, CMYK and YCCK, as a scanner or a publishing program
// writes them: Qt's writer makes neither, so libjpeg writes them here.
#include "engine/image.h"

#include <cstdint>
#include <vector>

namespace oravel::test_pictures {

enum class InkSpace { cmyk, ycck };

// The picture as inverted inks in an Adobe JPEG (its APP14 marker says so, as Photoshop's do): black
// carries the brightest channel and the three inks the rest, so that the file decodes to about the
// picture's own colours.
std::vector<std::uint8_t> inkJpeg(const RgbImage& picture, InkSpace space, int quality = 92);

// The first `fraction` of the bytes, at least the first `minimum`: a download or a copy that ended early.
std::vector<std::uint8_t> cutShort(const std::vector<std::uint8_t>& bytes, double fraction,
                                   std::size_t minimum = 4);

} // namespace oravel::test_pictures
