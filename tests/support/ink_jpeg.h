#pragma once

// JPEG files in the colour spaces of print work, CMYK and YCCK, as a scanner or a publishing program
// writes them: Qt's writer makes neither, so libjpeg writes them here.
#include "engine/image.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace oravel::test_pictures {

// A JPEG file written by libjpeg itself, for what Qt's writer does not make: `configure` sets the
// options after libjpeg's defaults for the colour space (quality, sampling, progression), `rowAt`
// gives each of the `height` rows of `components` samples in turn.
struct LibjpegPicture {
    int width = 0;
    int height = 0;
    int components = 3;
    J_COLOR_SPACE colorSpace = JCS_RGB;
};
std::vector<std::uint8_t> libjpegFile(const LibjpegPicture& picture,
                                      const std::function<void(jpeg_compress_struct&)>& configure,
                                      const std::function<const JSAMPLE*(int row)>& rowAt);

enum class InkSpace { cmyk, ycck };

// The picture as inverted inks in an Adobe JPEG (its APP14 marker says so, as Photoshop's do): black
// carries the brightest channel and the three inks the rest, so that the file decodes to about the
// picture's own colours.
std::vector<std::uint8_t> inkJpeg(const RgbImage& picture, InkSpace space, int quality = 92);

// The first `fraction` of the bytes, at least the first `minimum`: a download or a copy that ended early.
std::vector<std::uint8_t> cutShort(const std::vector<std::uint8_t>& bytes, double fraction,
                                   std::size_t minimum = 4);

} // namespace oravel::test_pictures
