#pragma once

#include "engine/image.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace oravel {

enum class ResizeFilter {
    Nearest, // the pixel whose centre is nearest
    Linear,  // bilinear between the four nearest pixel centres
};

// The most pixels a picture may have to be decoded: 100 megapixels, whose analysis stays within
// about 1.5 GB.
inline constexpr std::int64_t kMaxImagePixels = 100'000'000;

// Decodes bytes of any format Qt's image plugins read, detected from the data; every JPEG, CMYK and
// YCCK ones too, goes straight through libjpeg with the same pixels Qt's reader gives. Grey and palette
// images are expanded to RGB, alpha is dropped without compositing, 16-bit channels are reduced to 8 bits,
// and a picture with an EXIF orientation is turned upright (without one, or with orientation 1, the pixels
// are those stored). Broken or empty input, a picture whose data ends before its last row (a cut JPEG, BMP or
// GIF), a JPEG whose data libjpeg finds corrupt, and a picture of more than maxPixels give nothing; too large
// a picture is refused before its pixels are decoded. The orientation is read with pictureOrientation, for
// JPEG, PNG, TIFF and WebP alike. A JPEG that only lacks its end-of-image marker is whole.
std::optional<RgbImage> decodeImage(std::span<const std::uint8_t> bytes,
                                    std::int64_t maxPixels = kMaxImagePixels);

// The same, except that a picture of more than maxPixels throws ImageTooLargeError naming its
// size, for callers that show why a picture was refused.
std::optional<RgbImage> decodeImageOrRefuse(std::span<const std::uint8_t> bytes,
                                            std::int64_t maxPixels = kMaxImagePixels);

// Reads the whole file (at most kMaxImageFileBytes) and decodes it. A file that cannot be read
// throws std::system_error saying why (missing, a folder, too large); undecodable bytes give
// nothing; a picture too large throws ImageTooLargeError.
std::optional<RgbImage> decodeImageFile(const std::string& path);

// Scales to exactly width x height (the aspect ratio is not kept). An empty image or a non-positive
// size gives an empty image.
RgbImage resizeImage(const RgbImage& image, int width, int height, ResizeFilter filter);

// Baseline JPEG at the given quality (0 to 100); empty on failure.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality);

// PNG, lossless; empty on failure.
std::vector<std::uint8_t> encodePng(const RgbImage& image);

// The picture turned upright as EXIF orientation `orientation` (pictureOrientation) asks; alpha is
// kept. Orientation 1, or a value outside 2 to 8, gives the picture unchanged.
QImage orientQImage(const QImage& image, int orientation);

// A picture file read for the screen: any format Qt's image plugins read, scaled while decoding to
// fit `bound` when it is larger (an invalid bound keeps the full size), and upright as its EXIF
// orientation says, exactly as decodeImage turns it for the analysis. A file that cannot be read or
// decoded gives a null image. Reads and decodes: not for the interface thread.
QImage readUprightImage(const QString& path, QSize bound = QSize());

// The decoder as the engine takes it: decodeImageOrRefuse.
ImageDecoder imageDecoder();

} // namespace oravel
