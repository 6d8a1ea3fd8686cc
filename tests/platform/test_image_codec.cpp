#include "platform/image_codec.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace oravel;

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray& data) { return {data.begin(), data.end()}; }

std::vector<std::uint8_t> encodeWithQt(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytesOf(data);
}

// 4 x 3 with distinct colours, so orientation and channel order both show.
QImage colourFixture() {
    QImage image(4, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, y, QColor(x * 60, y * 100, 200 - x * 10 - y * 20));
    return image;
}

std::array<int, 3> rgbAt(const RgbImage& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// The smallest GIF: 1 x 1, one palette entry (red). Qt reads GIF but cannot write it.
const std::vector<std::uint8_t> kRedGif = {
    'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x2C,
    0,   0,   0,   0,   1,   0,   1, 0, 0, 0,    2,  2, 0x44, 0x01, 0, 0x3B};

} // namespace

class ImageCodec : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

TEST_F(ImageCodec, LosslessFormatsDecodeToTheSamePixels) {
    const QImage source = colourFixture();
    for (const char* format : {"png", "bmp", "ppm", "tiff", "webp"}) {
        SCOPED_TRACE(format);
        QImage written = source;
        std::vector<std::uint8_t> bytes;
        if (std::string(format) == "webp") {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "webp");
            writer.setQuality(100); // 100 is lossless in Qt's WebP plugin
            ASSERT_TRUE(writer.write(source));
            bytes = bytesOf(data);
        } else {
            bytes = encodeWithQt(written, format);
        }
        const auto decoded = decodeImage(bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, 4);
        EXPECT_EQ(decoded->height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const QColor c = source.pixelColor(x, y);
                EXPECT_EQ(rgbAt(*decoded, x, y), (std::array<int, 3>{c.red(), c.green(), c.blue()}))
                    << x << "," << y;
            }
    }
}

TEST_F(ImageCodec, GreyAndPaletteImagesBecomeRgb) {
    QImage grey(2, 1, QImage::Format_Grayscale8);
    grey.setPixel(0, 0, 0);
    grey.pixelColor(0, 0);
    grey.scanLine(0)[0] = 17;
    grey.scanLine(0)[1] = 230;
    for (const char* format : {"png", "pgm"}) {
        SCOPED_TRACE(format);
        const auto decoded = decodeImage(encodeWithQt(grey, format));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(rgbAt(*decoded, 0, 0), (std::array<int, 3>{17, 17, 17}));
        EXPECT_EQ(rgbAt(*decoded, 1, 0), (std::array<int, 3>{230, 230, 230}));
    }
    const auto gif = decodeImage(kRedGif);
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(gif->width, 1);
    EXPECT_EQ(rgbAt(*gif, 0, 0), (std::array<int, 3>{255, 0, 0}));

    QImage mono(3, 1, QImage::Format_Mono);
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(255, 255, 255));
    mono.setPixel(0, 0, 1);
    mono.setPixel(1, 0, 0);
    mono.setPixel(2, 0, 1);
    const auto pbm = decodeImage(encodeWithQt(mono, "pbm"));
    ASSERT_TRUE(pbm.has_value());
    EXPECT_EQ(rgbAt(*pbm, 0, 0), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(rgbAt(*pbm, 1, 0), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(ImageCodec, AlphaIsDroppedWithoutCompositing) {
    QImage rgba(1, 1, QImage::Format_RGBA8888);
    rgba.setPixelColor(0, 0, QColor(200, 100, 50, 0)); // fully transparent, colour still stored
    const auto decoded = decodeImage(encodeWithQt(rgba, "png"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(rgbAt(*decoded, 0, 0), (std::array<int, 3>{200, 100, 50}));
}

TEST_F(ImageCodec, SixteenBitChannelsBecomeEightBit) {
    QImage deep(1, 1, QImage::Format_RGBX64);
    deep.setPixelColor(0, 0, QColor::fromRgba64(65535, 32896, 0));
    const auto decoded = decodeImage(encodeWithQt(deep, "png"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(rgbAt(*decoded, 0, 0), (std::array<int, 3>{255, 128, 0}));
}

TEST_F(ImageCodec, JpegRoundTripStaysClose) {
    QImage flat(16, 16, QImage::Format_RGB888);
    flat.fill(QColor(120, 60, 30));
    const RgbImage source = *decodeImage(encodeWithQt(flat, "png"));
    const auto bytes = encodeJpeg(source, 95);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    const auto decoded = decodeImage(bytes);
    ASSERT_TRUE(decoded.has_value());
    const auto c = rgbAt(*decoded, 8, 8);
    EXPECT_NEAR(c[0], 120, 3);
    EXPECT_NEAR(c[1], 60, 3);
    EXPECT_NEAR(c[2], 30, 3);
    EXPECT_TRUE(encodeJpeg(RgbImage{}, 90).empty());
}

TEST_F(ImageCodec, BrokenInputGivesNoImage) {
    const std::vector<std::uint8_t> png = encodeWithQt(colourFixture(), "png");
    std::vector<std::uint8_t> oversized = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                           0,    0,   0,   13,  'I',  'H',  'D',  'R',
                                           0,    1,   0x86, 0xA0, 0,  1,    0x86, 0xA0, // 100000 x 100000
                                           8,    2,   0,   0,   0};
    const std::uint32_t crc = 0; // a wrong CRC must not matter either: the size alone is refused
    oversized.insert(oversized.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16),
                                       std::uint8_t(crc >> 8), std::uint8_t(crc)});
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'e', 'y', 'e'}},
        {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
        {"truncated header", std::vector<std::uint8_t>(png.begin(), png.begin() + 20)},
        {"jpeg markers only", {0xFF, 0xD8, 0xFF, 0xD9}},
        {"oversized png", oversized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeImage(c.bytes).has_value());
    }
    EXPECT_FALSE(decodeImageFile("/nonexistent/eye.jpg").has_value());
}

TEST_F(ImageCodec, ResizeKeepsCornersAndInterpolates) {
    RgbImage ramp{4, 1, {0, 0, 0, 60, 60, 60, 120, 120, 120, 180, 180, 180}};
    const RgbImage linear = resizeImage(ramp, 2, 1, ResizeFilter::Linear);
    ASSERT_EQ(linear.width, 2);
    // centres of the two output pixels fall halfway between input pixels 0/1 and 2/3
    EXPECT_EQ(rgbAt(linear, 0, 0)[0], 30);
    EXPECT_EQ(rgbAt(linear, 1, 0)[0], 150);
    const RgbImage nearest = resizeImage(ramp, 2, 1, ResizeFilter::Nearest);
    EXPECT_EQ(rgbAt(nearest, 0, 0)[0], 60);
    EXPECT_EQ(rgbAt(nearest, 1, 0)[0], 180);
    const RgbImage up = resizeImage(ramp, 8, 3, ResizeFilter::Linear);
    EXPECT_EQ(up.width, 8);
    EXPECT_EQ(up.height, 3);
    EXPECT_EQ(rgbAt(up, 0, 2)[0], 0);
    EXPECT_EQ(rgbAt(up, 7, 0)[0], 180);
    EXPECT_TRUE(resizeImage(RgbImage{}, 224, 224, ResizeFilter::Linear).empty());
    EXPECT_TRUE(resizeImage(ramp, 0, 10, ResizeFilter::Nearest).empty());
}
