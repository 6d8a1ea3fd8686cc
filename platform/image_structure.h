#pragma once

#include "engine/image.h"

#include <cstdint>
#include <span>

namespace oravel {

// Whether the bytes are a BMP or a GIF whose own structure says that part of the picture is not in
// them: a BMP whose header promises more rows than the file holds (or whose run-length data ends
// before its last row), a GIF whose first picture's data ends before its terminator. Qt's readers
// stop quietly at the end of such data and hand back a picture with blank rows. Any other bytes
// give false and are left to the decoder. Reads the headers only, so it runs before any pixel
// memory is allocated.
bool pictureDataIsCut(std::span<const std::uint8_t> bytes);

// The EXIF orientation (1 to 8) a JPEG file records in its APP1 segment; 1 when it records none
// or a value outside 1 to 8.
int jpegExifOrientation(std::span<const std::uint8_t> bytes);

// The picture turned and mirrored as EXIF orientation `orientation` asks, so that it stands as it
// was taken (2 mirrors it left to right, 6 turns it a quarter clockwise, ...). Orientation 1 (or a
// value outside 2 to 8) gives the picture unchanged.
RgbImage orientImage(RgbImage image, int orientation);

} // namespace oravel
