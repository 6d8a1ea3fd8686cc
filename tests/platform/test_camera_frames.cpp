/*
 * Checks yuv420FromImage against a slow reference conversion that works pixel by pixel in doubles,
 * and requires every byte of the Y, U and V planes to match exactly. The reference converts to
 * RGB32, computes luma for every pixel and takes chroma from the pixel at each even row and
 * column, so the fast conversion must sample that same pixel and round the same way rather than
 * average a 2×2 block. Parameterised cases vary odd and even sizes and Qt pixel formats, a second
 * test walks every 24-bit colour at each row and column parity, and a last one covers the null
 * image.
 */
#include "platform/camera.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace oravel {
namespace {

// The conversion written the plain way, pixel by pixel in doubles: what the fast one must match.
CameraImage plainYuv420(const QImage& source) {
    // Every source format goes through RGB32 first, so the reference reads one QRgb per pixel
    // whatever the input format.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    CameraImage frame;
    frame.width = image.width();
    frame.height = image.height();
    // Chroma planes are half size rounded up: a width of 5 gives 3 chroma columns, the last one
    // taken from column 4 alone.
    const int chromaWidth = (frame.width + 1) / 2;
    const int chromaHeight = (frame.height + 1) / 2;
    CameraImagePlane y{QByteArray(frame.width * frame.height, '\0'), frame.width, 1};
    CameraImagePlane u{QByteArray(chromaWidth * chromaHeight, '\0'), chromaWidth, 1};
    CameraImagePlane v{QByteArray(chromaWidth * chromaHeight, '\0'), chromaWidth, 1};
    // std::lround rounds exact halves away from zero, so 127.5 becomes 128; the fast conversion
    // must make the same choice, which the every-colour test probes.
    const auto clampByte = [](double value) { return char(std::clamp(int(std::lround(value)), 0, 255)); };
    for (int row = 0; row < frame.height; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < frame.width; ++column) {
            const QRgb pixel = line[column];
            const double r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
            y.bytes[row * frame.width + column] = clampByte(0.299 * r + 0.587 * g + 0.114 * b);
            // Only the top-left pixel of each 2×2 block sets U and V; the other three contribute
            // nothing to chroma.
            if (row % 2 == 0 && column % 2 == 0) {
                const int index = (row / 2) * chromaWidth + column / 2;
                u.bytes[index] = clampByte(128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b);
                v.bytes[index] = clampByte(128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b);
            }
        }
    }
    frame.planes = {std::move(y), std::move(u), std::move(v)};
    return frame;
}

// Sizes are asserted before the byte comparison so std::mismatch never reads past the end of the
// expected plane; a failure reports the index of the first differing byte.
void expectSameFrame(const CameraImage& actual, const CameraImage& expected) {
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    ASSERT_EQ(actual.planes.size(), 3u);
    for (std::size_t plane = 0; plane < 3; ++plane) {
        SCOPED_TRACE(plane);
        EXPECT_EQ(actual.planes[plane].bytesPerRow, expected.planes[plane].bytesPerRow);
        EXPECT_EQ(actual.planes[plane].bytesPerPixel, 1);
        ASSERT_EQ(actual.planes[plane].bytes.size(), expected.planes[plane].bytes.size());
        const auto mismatch =
            std::mismatch(actual.planes[plane].bytes.begin(), actual.planes[plane].bytes.end(),
                          expected.planes[plane].bytes.begin());
        EXPECT_TRUE(mismatch.first == actual.planes[plane].bytes.end())
            << "first differing byte at " << (mismatch.first - actual.planes[plane].bytes.begin());
    }
}

// The random 32-bit values fill alpha too, so the alpha-carrying formats see non-opaque pixels;
// the conversion to the requested format happens only after filling.
QImage noise(int width, int height, QImage::Format format, unsigned seed) {
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = QRgb(random());
    }
    return image.convertToFormat(format);
}

struct FrameCase {
    int width;
    int height;
    QImage::Format format;
};

class CameraFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(CameraFrames, MatchThePlainConversion) {
    const FrameCase c = GetParam();
    // A seed derived from the size keeps each case repeatable, e.g. 129×131 gives 129 * 31 + 131 =
    // 4130.
    const QImage picture = noise(c.width, c.height, c.format, unsigned(c.width * 31 + c.height));
    expectSameFrame(yuv420FromImage(picture), plainYuv420(picture));
}

// Odd widths and heights exercise the rounded-up last chroma row and column; 1×1 is the smallest
// frame possible.
INSTANTIATE_TEST_SUITE_P(
    SizesAndFormats, CameraFrames,
    testing::Values(FrameCase{1, 1, QImage::Format_RGB32}, FrameCase{3, 5, QImage::Format_RGB32},
                    FrameCase{7, 2, QImage::Format_RGB888}, FrameCase{2, 7, QImage::Format_RGB888},
                    FrameCase{129, 131, QImage::Format_RGB32}, FrameCase{129, 131, QImage::Format_RGB888},
                    FrameCase{65, 67, QImage::Format_ARGB32},
                    FrameCase{65, 67, QImage::Format_ARGB32_Premultiplied},
                    FrameCase{33, 35, QImage::Format_Grayscale8}, FrameCase{33, 35, QImage::Format_RGB16},
                    FrameCase{33, 35, QImage::Format_BGR888}, FrameCase{641, 361, QImage::Format_RGB32}));

// Every colour at every parity of row and column (the chroma reads even ones only), where the
// rounding of exact halves shows.
TEST(CameraFrameValues, EveryColourMatchesThePlainConversion) {
    // Each pixel's low 12 bits hold its column and the next 12 its row, so the 4096×4096 picture
    // holds every 24-bit colour once. A shift of 1 moves the columns by one and 4096 moves the
    // rows by one, so each colour lands at all four row and column parities.
    for (const int shift : {0, 1, 4096, 4097}) {
        SCOPED_TRACE(shift);
        QImage picture(4096, 4096, QImage::Format_RGB32);
        for (int y = 0; y < 4096; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < 4096; ++x)
                line[x] = 0xff000000u | (unsigned((y + shift / 4096) % 4096) << 12) |
                          unsigned((x + shift % 4096) % 4096);
        }
        const CameraImage expected = plainYuv420(picture);
        expectSameFrame(yuv420FromImage(picture), expected);
        // Only the unshifted picture is also checked from RGB888, which must give the same planes
        // as the RGB32 reference.
        if (shift == 0)
            expectSameFrame(yuv420FromImage(picture.convertToFormat(QImage::Format_RGB888)), expected);
    }
}

// A null image still yields three planes, with zero width and an empty luma plane.
TEST(CameraFrameValues, AnEmptyPictureGivesEmptyPlanes) {
    const CameraImage frame = yuv420FromImage(QImage());
    EXPECT_EQ(frame.width, 0);
    ASSERT_EQ(frame.planes.size(), 3u);
    EXPECT_TRUE(frame.planes[0].bytes.isEmpty());
}

} // namespace
} // namespace oravel
