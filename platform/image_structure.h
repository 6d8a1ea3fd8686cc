#pragma once

#include "engine/image.h"

#include <cstddef>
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

// The EXIF orientation (1 to 8) a picture file records: a JPEG in its APP1 segment, a PNG in its
// eXIf chunk, a WebP in its EXIF chunk, a TIFF in its first directory. 1 when it records none, a
// value outside 1 to 8, or the file is of another format. Every road that shows or measures a
// picture turns it with this value, so the analysis, the screens and the reports agree.
int pictureOrientation(std::span<const std::uint8_t> bytes);

// Writes the stored picture (width x height pixels of bytesPerPixel bytes, rows storedStride bytes
// apart) turned as orientation `orientation` asks into `upright`, whose rows are uprightStride bytes
// apart and which is height x width for orientations 5 to 8. Any other orientation copies the pixels.
void orientPixels(const std::uint8_t* stored, std::size_t storedStride, int width, int height,
                  int bytesPerPixel, int orientation, std::uint8_t* upright, std::size_t uprightStride);

// The picture turned and mirrored as EXIF orientation `orientation` asks, so that it stands as it
// was taken (2 mirrors it left to right, 6 turns it a quarter clockwise, ...). Orientation 1 (or a
// value outside 2 to 8) gives the picture unchanged.
RgbImage orientImage(RgbImage image, int orientation);

} // namespace oravel
