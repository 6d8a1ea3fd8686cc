#include "platform/image_codec.h"
#include "platform/image_structure.h"
#include "platform/jpeg_decoding.h"

#include "engine/engine_error.h"
#include "tests/support/ink_jpeg.h"
#include "tests/support/oriented_pictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <jpeglib.h>

using namespace oravel;

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray& data) {
    return {data.begin(), data.end()};
}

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
// One red pixel: header, screen, a two-colour table, the picture (LZW codes clear, 0, end) and the
// trailer.
const std::vector<std::uint8_t> kRedGif = {'G', 'I',  'F', '8', '9', 'a', 1, 0,    1,    0, 0x80, 0,
                                           0,   0xFF, 0,   0,   0,   0,   0, 0x2C, 0,    0, 0,    0,
                                           1,   0,    1,   0,   0,   2,   2, 0x44, 0x01, 0, 0x3B};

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
    std::vector<std::uint8_t> oversized = {0x89, 'P', 'N',  'G',  '\r', '\n', 0x1A, '\n',
                                           0,    0,   0,    13,   'I',  'H',  'D',  'R',
                                           0,    1,   0x86, 0xA0, 0,    1,    0x86, 0xA0, // 100000 x 100000
                                           8,    2,   0,    0,    0};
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
}

TEST_F(ImageCodec, AFileThatCannotBeReadSaysWhy) {
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/nonexistent/eye.jpg", "No such file or directory"},
        {std::filesystem::temp_directory_path().string(), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            decodeImageFile(c.path);
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith("Could not read " + c.path));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.reason));
        }
    }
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

namespace {

struct JpegCase {
    const char* name;
    int width, height;
    int components;           // 3 (YCbCr) or 1 (grey)
    int hSampling, vSampling; // of the luma component; chroma stays at 1 x 1
    bool progressive;
    int restartRows;
    int quality;
};

// A picture with edges, gradients and noise, so every stage of the decoder (IDCT, upsampling, colour
// conversion) has something to round.
std::vector<std::uint8_t> texture(int width, int height, int components) {
    std::mt19937 random(static_cast<unsigned>(width * 31 + height));
    std::uniform_int_distribution<int> noise(-40, 40);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                const int ring =
                    ((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2)) / 97;
                const int base = (ring % 2 ? 200 : 40) + c * 20 + (x * 3 + y) % 50;
                pixels[(static_cast<std::size_t>(y) * width + x) * components + c] =
                    static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
            }
    return pixels;
}

// Encoded with libjpeg itself, to reach what Qt's writer does not make: other samplings, grey,
// progressive scans and restart markers.
std::vector<std::uint8_t> encodeWithLibjpeg(const JpegCase& c) {
    const std::vector<std::uint8_t> pixels = texture(c.width, c.height, c.components);
    return test_pictures::libjpegFile(
        {c.width, c.height, c.components, c.components == 3 ? JCS_RGB : JCS_GRAYSCALE},
        [&c](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, c.quality, TRUE);
            info.comp_info[0].h_samp_factor = c.hSampling;
            info.comp_info[0].v_samp_factor = c.vSampling;
            info.restart_in_rows = c.restartRows;
            if (c.progressive)
                jpeg_simple_progression(&info);
        },
        [&](int y) { return pixels.data() + static_cast<std::size_t>(y) * c.width * c.components; });
}

// What the codec gave before JPEG had a decoder of its own: Qt's reader, converted to RGB888.
std::vector<std::uint8_t> decodedByQt(const std::vector<std::uint8_t>& bytes) {
    QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    image = image.convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < image.height(); ++y)
        pixels.insert(pixels.end(), image.constScanLine(y), image.constScanLine(y) + image.width() * 3);
    return pixels;
}

const JpegCase kJpegCases[] = {
    {"4:2:0", 203, 157, 3, 2, 2, false, 0, 92},
    {"4:2:2", 160, 121, 3, 2, 1, false, 0, 85},
    {"4:4:0", 97, 130, 3, 1, 2, false, 0, 85},
    {"4:4:4", 128, 96, 3, 1, 1, false, 0, 100},
    {"grey", 75, 61, 1, 1, 1, false, 0, 90},
    {"progressive 4:2:0", 211, 149, 3, 2, 2, true, 0, 90},
    {"restart markers", 190, 140, 3, 2, 2, false, 1, 75},
    {"low quality", 64, 64, 3, 2, 2, false, 0, 10},
    {"one pixel", 1, 1, 3, 2, 2, false, 0, 90},
    {"4:1:1, tall", 90, 613, 3, 4, 1, false, 0, 90},
    {"4:2:0, restart markers every two rows of blocks", 150, 517, 3, 2, 2, false, 2, 80},
};

} // namespace

TEST_F(ImageCodec, JpegDecodesToTheSamePixelsAsQtsReader) {
    for (const JpegCase& c : kJpegCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = encodeWithLibjpeg(c);
        const auto decoded = decodeImage(bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_TRUE(decoded->pixels == decodedByQt(bytes)) << "pixels differ from Qt's";
    }
    // And what the program writes itself (captures, report images).
    const RgbImage photo{120, 90, texture(120, 90, 3)};
    const std::vector<std::uint8_t> ours = encodeJpeg(photo, 95);
    EXPECT_TRUE(decodeImage(ours)->pixels == decodedByQt(ours));
}

TEST_F(ImageCodec, AJpegCutBeforeItsLastRowIsRefusedButOneWithoutItsEndMarkerIsKept) {
    for (const JpegCase& c : {kJpegCases[0], kJpegCases[5], kJpegCases[6]}) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = encodeWithLibjpeg(c);
        ASSERT_EQ(bytes[bytes.size() - 2], 0xFF);
        ASSERT_EQ(bytes[bytes.size() - 1], JPEG_EOI);
        for (const double kept : {0.25, 0.5, 0.9}) {
            SCOPED_TRACE(kept);
            const auto cut = static_cast<std::ptrdiff_t>(static_cast<double>(bytes.size()) * kept);
            EXPECT_FALSE(
                decodeImage(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut)).has_value());
        }
        const std::vector<std::uint8_t> noEnd(bytes.begin(), bytes.end() - 2);
        const auto decoded = decodeImage(noEnd);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(decoded->pixels == decodeImage(bytes)->pixels);
    }
}

// A large picture is decoded in strips side by side. Each strip's decoder skips the rows above it,
// so the rows at a strip's edges must come out as a single decoder makes them (upsampling reaches
// across them), and a cut file must be refused whichever strip meets the cut.
TEST_F(ImageCodec, StripsDecodedSideBySideGiveTheSamePixelsAsOneDecoder) {
    for (const JpegCase& c : kJpegCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = encodeWithLibjpeg(c);
        const JpegDecoding whole = decodeJpeg(bytes, kMaxImagePixels, 1);
        ASSERT_EQ(whole.outcome, JpegOutcome::Decoded);
        for (const std::size_t strips : {2, 3, 5, 8, 40}) {
            SCOPED_TRACE(strips);
            const JpegDecoding split = decodeJpeg(bytes, kMaxImagePixels, strips);
            ASSERT_EQ(split.outcome, JpegOutcome::Decoded);
            EXPECT_EQ(split.image.width, c.width);
            EXPECT_EQ(split.image.height, c.height);
            EXPECT_TRUE(split.image.pixels == whole.image.pixels);
        }
        if (c.width * c.height < 1000)
            continue;
        for (const double kept : {0.1, 0.4, 0.75, 0.97}) {
            SCOPED_TRACE(kept);
            const auto cut = static_cast<std::ptrdiff_t>(static_cast<double>(bytes.size()) * kept);
            const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + cut);
            EXPECT_EQ(decodeJpeg(part, kMaxImagePixels, 5).outcome, JpegOutcome::Undecodable);
        }
        const std::vector<std::uint8_t> noEnd(bytes.begin(), bytes.end() - 2);
        const JpegDecoding kept = decodeJpeg(noEnd, kMaxImagePixels, 5);
        ASSERT_EQ(kept.outcome, JpegOutcome::Decoded);
        EXPECT_TRUE(kept.image.pixels == whole.image.pixels);
    }
}

TEST_F(ImageCodec, APictureAboveTheLimitIsRefusedNamingItsSize) {
    // The frame header of a small JPEG rewritten to claim 12000 x 10000: refused before any pixel
    // is decoded, and the message says how large the picture is.
    std::vector<std::uint8_t> bytes = encodeWithLibjpeg(kJpegCases[0]);
    const std::uint8_t startOfFrame[] = {0xFF, 0xC0};
    const auto frame =
        std::search(bytes.begin(), bytes.end(), std::begin(startOfFrame), std::end(startOfFrame));
    ASSERT_NE(frame, bytes.end());
    const std::size_t at = static_cast<std::size_t>(frame - bytes.begin()) + 5;
    bytes[at] = 10000 >> 8;
    bytes[at + 1] = 10000 & 0xFF;
    bytes[at + 2] = 12000 >> 8;
    bytes[at + 3] = 12000 & 0xFF;
    EXPECT_FALSE(decodeImage(bytes).has_value());
    try {
        decodeImageOrRefuse(bytes);
        ADD_FAILURE() << "no error";
    } catch (const ImageTooLargeError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("12000 x 10000 pixels (120.0 megapixels)"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("at most 100 megapixels"));
    }
    // The limit is the caller's: the same picture is refused under a smaller one.
    EXPECT_THROW(decodeImageOrRefuse(encodeWithLibjpeg(kJpegCases[0]), 1000), ImageTooLargeError);
    EXPECT_THROW(decodeImageOrRefuse(encodeWithQt(colourFixture(), "png"), 11), ImageTooLargeError);
    EXPECT_TRUE(decodeImage(encodeWithQt(colourFixture(), "png"), 12).has_value());
}

// Qt's readers refuse pictures above 256 MB of decoded pixels by default (about 67 megapixels at
// the 4 bytes a pixel its BMP reader decodes into); larger ones up to the limit must decode.
TEST_F(ImageCodec, PicturesAboveQtsDefaultAllocationLimitDecode) {
    const int width = 8200, height = 8200; // 67.2 megapixels
    const std::uint32_t rowBytes = width * 3, pixelBytes = rowBytes * height;
    std::vector<std::uint8_t> bmp(54 + static_cast<std::size_t>(pixelBytes), 0);
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixelBytes, 4);
    // Bottom-up rows of BGR: the first pixel stored is the bottom-left one.
    bmp[54] = 30;
    bmp[55] = 20;
    bmp[56] = 10;
    const auto decoded = decodeImage(bmp);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, width);
    EXPECT_EQ(rgbAt(*decoded, 0, height - 1), (std::array<int, 3>{10, 20, 30}));
}

namespace {

// A GIF of `width` x `height` whose pixel at (x, y) has palette entry (x + 3y) % 256, a grey ramp.
// The LZW codes are all literals, 9 bits wide, with a clear code before the table would grow.
std::vector<std::uint8_t> gifOf(int width, int height) {
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    const auto put16 = [&gif](int value) {
        gif.push_back(static_cast<std::uint8_t>(value));
        gif.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    put16(width);
    put16(height);
    gif.insert(gif.end(), {0xF7, 0, 0}); // a global table of 256 entries
    for (int i = 0; i < 256; ++i)
        gif.insert(gif.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                               static_cast<std::uint8_t>(i)});
    gif.push_back(0x2C);
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    gif.push_back(0);
    gif.push_back(8); // LZW minimum code size
    std::vector<std::uint8_t> codes;
    std::uint32_t bits = 0;
    int count = 0;
    const auto code = [&](int value) {
        bits |= static_cast<std::uint32_t>(value) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            codes.push_back(static_cast<std::uint8_t>(bits));
    };
    code(256);
    for (int i = 0; i < width * height; ++i) {
        if (i > 0 && i % 250 == 0)
            code(256);
        code((i % width + 3 * (i / width)) % 256);
    }
    code(257);
    if (count > 0)
        codes.push_back(static_cast<std::uint8_t>(bits));
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, codes.size() - at);
        gif.push_back(static_cast<std::uint8_t>(length));
        gif.insert(gif.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    gif.push_back(0);
    gif.push_back(0x3B);
    return gif;
}

// An 8-bit run-length BMP, bottom-up: row r is one run of palette entry r + 5, then the end of the
// line; the end-of-bitmap code closes it.
std::vector<std::uint8_t> runLengthBmpOf(int width, int height) {
    std::vector<std::uint8_t> bmp(54 + 256 * 4, 0);
    const auto put = [&bmp](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(10, 54 + 256 * 4, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 8, 2);
    put(30, 1, 4);
    put(46, 256, 4);
    for (int i = 0; i < 256; ++i)
        bmp[54 + 4 * i] = bmp[55 + 4 * i] = bmp[56 + 4 * i] = static_cast<std::uint8_t>(i);
    for (int row = 0; row < height; ++row)
        bmp.insert(bmp.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(row + 5), 0, 0});
    bmp.insert(bmp.end(), {0, 1});
    put(2, static_cast<std::uint32_t>(bmp.size()), 4);
    return bmp;
}

std::vector<std::uint8_t> firstPart(const std::vector<std::uint8_t>& bytes, double kept) {
    return {bytes.begin(),
            bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(bytes.size()) * kept)};
}

} // namespace

TEST_F(ImageCodec, ABmpOrGifWhoseRowsAreNotAllInTheFileIsRefused) {
    QImage photo(120, 90, QImage::Format_RGB888);
    const std::vector<std::uint8_t> pixels = texture(120, 90, 3);
    for (int y = 0; y < 90; ++y)
        std::memcpy(photo.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * 120 * 3, 120 * 3);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"BMP", encodeWithQt(photo, "bmp")},
        {"8-bit BMP", encodeWithQt(photo.convertToFormat(QImage::Format_Indexed8), "bmp")},
        {"run-length BMP", runLengthBmpOf(60, 40)},
        {"GIF", gifOf(60, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto whole = decodeImage(c.bytes);
        ASSERT_TRUE(whole.has_value());
        EXPECT_TRUE(whole->pixels == decodedByQt(c.bytes));
        for (const double kept : {0.3, 0.7, 0.9, 0.99})
            EXPECT_FALSE(decodeImage(firstPart(c.bytes, kept)).has_value()) << kept;
        EXPECT_FALSE(decodeImage(std::vector(c.bytes.begin(), c.bytes.end() - 3)).has_value());
    }
    // The format's own ends stay whole: a run-length picture may stop early with its end-of-bitmap
    // code, and a GIF that lacks only its trailer has all its rows.
    std::vector<std::uint8_t> early = runLengthBmpOf(60, 40);
    early.erase(early.begin() + 54 + 1024 + 4 * 20, early.end() - 2);
    EXPECT_TRUE(decodeImage(early).has_value());
    const std::vector<std::uint8_t> gif = gifOf(60, 40);
    EXPECT_TRUE(decodeImage(std::vector(gif.begin(), gif.end() - 1)).has_value());
}

TEST_F(ImageCodec, ABmpWhoseHeaderClaimsMoreThanTheFileHoldsIsRefused) {
    // 900 KB of pixels under a header of 10000 x 10000 at 24 bits: 300 MB the file cannot hold.
    std::vector<std::uint8_t> bmp(54 + 900 * 1024, 0x80);
    const auto put = [&bmp](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(bmp.size()), 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 10000, 4);
    put(22, 10000, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    put(34, 0, 4);
    EXPECT_FALSE(decodeImage(bmp).has_value());
    put(22, static_cast<std::uint32_t>(-10000), 4); // top-down rows
    EXPECT_FALSE(decodeImage(bmp).has_value());
    // The same header over a file that holds it decodes (a small one, to keep the test quick).
    put(18, 640, 4);
    put(22, 480, 4);
    EXPECT_TRUE(decodeImage(std::vector(bmp.begin(), bmp.begin() + 54 + 640 * 480 * 3)).has_value());
    EXPECT_FALSE(decodeImage(std::vector(bmp.begin(), bmp.begin() + 54 + 640 * 480 * 3 - 1)).has_value());
    // Sizes whose product is far beyond 64 bits, and pixel data said to start past the end of the file.
    put(18, 0x7FFFFFFF, 4);
    put(22, 0x80000000, 4);
    put(28, 0xFFFF, 2);
    EXPECT_FALSE(decodeImage(bmp).has_value());
    put(18, 640, 4);
    put(22, 480, 4);
    put(28, 24, 2);
    put(10, static_cast<std::uint32_t>(bmp.size()) + 1, 4);
    EXPECT_FALSE(decodeImage(bmp).has_value());
}

TEST_F(ImageCodec, AJpegWithCorruptDataIsRefused) {
    struct File {
        std::string name;
        int restartRows;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<File> files;
    for (const JpegCase& c : {kJpegCases[0], kJpegCases[3], kJpegCases[5], kJpegCases[6], kJpegCases[9]})
        files.push_back({c.name, c.restartRows, encodeWithLibjpeg(c)});
    const RgbImage picture{203, 157, texture(203, 157, 3)};
    files.push_back({"CMYK", 0, test_pictures::inkJpeg(picture, test_pictures::InkSpace::cmyk)});
    files.push_back({"YCCK", 0, test_pictures::inkJpeg(picture, test_pictures::InkSpace::ycck)});
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        const std::vector<std::uint8_t>& bytes = file.bytes;
        const std::uint8_t startOfScan[] = {0xFF, 0xDA};
        const auto scan =
            std::search(bytes.begin(), bytes.end(), std::begin(startOfScan), std::end(startOfScan));
        ASSERT_NE(scan, bytes.end());
        const std::size_t data =
            static_cast<std::size_t>(scan - bytes.begin()) + 2 + (scan[2] << 8 | scan[3]);
        const std::size_t middle = data + (bytes.size() - data) / 2;
        std::mt19937 random(7);
        const struct {
            const char* name;
            std::function<std::uint8_t(std::size_t)> byte;
        } damages[] = {
            {"40 zeroed bytes", [](std::size_t) { return std::uint8_t{0}; }},
            {"40 random bytes", [&random](std::size_t) { return static_cast<std::uint8_t>(random() % 255); }},
            {"40 bytes of ones",
             [](std::size_t i) { return static_cast<std::uint8_t>(i % 2 ? 0x00 : 0xFF); }},
        };
        for (const auto& damage : damages) {
            SCOPED_TRACE(damage.name);
            // Between restart markers on every row, random bytes can decode as valid codes for the
            // rest of the interval, and the decoder starts afresh at the next marker: nothing for
            // libjpeg to notice.
            if (file.restartRows > 0 && damage.name == std::string("40 random bytes"))
                continue;
            std::vector<std::uint8_t> damaged = bytes;
            for (std::size_t i = 0; i < 40; ++i)
                damaged[middle + i] = damage.byte(i);
            EXPECT_FALSE(decodeImage(damaged).has_value());
            for (const std::size_t strips : {1, 5})
                EXPECT_EQ(decodeJpeg(damaged, kMaxImagePixels, strips).outcome, JpegOutcome::Undecodable)
                    << strips;
        }
    }
}

// CMYK and YCCK files once went to Qt's reader, which fills what a cut or damaged file lacks with
// grey and calls the picture whole; now they take the same road as every other JPEG.
TEST_F(ImageCodec, CmykAndYcckJpegsDecodeAsQtsReaderAndAreRefusedWhenCutOrCorrupt) {
    const RgbImage picture{203, 157, texture(203, 157, 3)};
    for (const auto space : {test_pictures::InkSpace::cmyk, test_pictures::InkSpace::ycck}) {
        SCOPED_TRACE(space == test_pictures::InkSpace::cmyk ? "CMYK" : "YCCK");
        const std::vector<std::uint8_t> bytes = test_pictures::inkJpeg(picture, space);
        const auto decoded = decodeImage(bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, 203);
        EXPECT_EQ(decoded->height, 157);
        EXPECT_TRUE(decoded->pixels == decodedByQt(bytes)) << "pixels differ from Qt's";
        for (const std::size_t strips : {2, 5})
            EXPECT_TRUE(decodeJpeg(bytes, kMaxImagePixels, strips).image.pixels == decoded->pixels) << strips;
        // Without its end marker it is still whole.
        EXPECT_TRUE(decodeImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 2))->pixels ==
                    decoded->pixels);

        for (const double kept : {0.01, 0.3, 0.9}) {
            SCOPED_TRACE(kept);
            const std::vector<std::uint8_t> cut = test_pictures::cutShort(bytes, kept);
            EXPECT_FALSE(decodeImage(cut).has_value());
            EXPECT_EQ(decodeJpeg(cut, kMaxImagePixels, 5).outcome, JpegOutcome::Undecodable);
        }
    }
}

namespace {

// The JPEG with an APP1 segment that records EXIF orientation `orientation`, in Intel or Motorola
// byte order, right after its start-of-image marker.
std::vector<std::uint8_t> withExifOrientation(const std::vector<std::uint8_t>& jpeg, int orientation,
                                              bool intel) {
    const auto two = [intel](int value) {
        const auto high = static_cast<std::uint8_t>(value >> 8), low = static_cast<std::uint8_t>(value);
        return intel ? std::vector<std::uint8_t>{low, high} : std::vector<std::uint8_t>{high, low};
    };
    std::vector<std::uint8_t> tiff =
        intel ? std::vector<std::uint8_t>{'I', 'I'} : std::vector<std::uint8_t>{'M', 'M'};
    const auto append = [&tiff](const std::vector<std::uint8_t>& part) {
        tiff.insert(tiff.end(), part.begin(), part.end());
    };
    append(two(42));
    append(intel ? std::vector<std::uint8_t>{8, 0, 0, 0} : std::vector<std::uint8_t>{0, 0, 0, 8});
    append(two(2)); // two entries: the resolution unit first, then the orientation
    append(two(0x0128));
    append(two(3));
    append(intel ? std::vector<std::uint8_t>{1, 0, 0, 0} : std::vector<std::uint8_t>{0, 0, 0, 1});
    append(two(2));
    append({0, 0});
    append(two(0x0112));
    append(two(3));
    append(intel ? std::vector<std::uint8_t>{1, 0, 0, 0} : std::vector<std::uint8_t>{0, 0, 0, 1});
    append(two(orientation));
    append({0, 0});
    append({0, 0, 0, 0});
    std::vector<std::uint8_t> segment = {0xFF, 0xE1};
    const std::size_t length = 2 + 6 + tiff.size();
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length));
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Qt's reader with its own EXIF handling: how every image viewer shows the file.
std::vector<std::uint8_t> shownByQt(const std::vector<std::uint8_t>& bytes, int& width) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB888);
    width = image.width();
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < image.height(); ++y)
        pixels.insert(pixels.end(), image.constScanLine(y), image.constScanLine(y) + image.width() * 3);
    return pixels;
}

} // namespace

TEST_F(ImageCodec, EveryExifOrientationGivesTheUprightPicture) {
    // Upright: 64 x 48 in four quadrants of their own colour, so every turn and mirror shows.
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {
        {{230, 30, 30}, {30, 200, 30}, {30, 30, 220}, {240, 240, 40}}};
    RgbImage upright{64, 48, std::vector<std::uint8_t>(64 * 48 * 3)};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            std::memcpy(upright.pixels.data() + (static_cast<std::size_t>(y) * 64 + x) * 3,
                        colours[static_cast<std::size_t>((y >= 24) * 2 + (x >= 32))].data(), 3);
    // What a camera stores for each orientation: the upright picture turned the other way.
    const int inverse[9] = {0, 1, 2, 3, 4, 5, 8, 7, 6};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::vector<std::uint8_t> stored = encodeJpeg(orientImage(upright, inverse[orientation]), 100);
        for (const bool intel : {true, false}) {
            SCOPED_TRACE(intel ? "II" : "MM");
            const std::vector<std::uint8_t> file = withExifOrientation(stored, orientation, intel);
            const auto decoded = decodeImage(file);
            ASSERT_TRUE(decoded.has_value());
            ASSERT_EQ(decoded->width, 64);
            ASSERT_EQ(decoded->height, 48);
            int width = 0;
            EXPECT_TRUE(decoded->pixels == shownByQt(file, width)) << "as Qt's reader shows it";
            for (const auto& [x, y] :
                 {std::pair{10, 10}, std::pair{50, 10}, std::pair{10, 40}, std::pair{50, 40}})
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(decoded->pixel(x, y)[c], upright.pixel(x, y)[c], 6) << x << "," << y;
        }
    }
    // Without an orientation, or with 1, the stored pixels exactly as before.
    const std::vector<std::uint8_t> plain = encodeJpeg(upright, 90);
    EXPECT_TRUE(decodeImage(withExifOrientation(plain, 1, true))->pixels == decodedByQt(plain));
    EXPECT_TRUE(decodeImage(withExifOrientation(plain, 9, true))->pixels == decodedByQt(plain));
    EXPECT_TRUE(decodeImage(plain)->pixels == decodedByQt(plain));
}

namespace {

// The colours at the centres of the four quadrants, as far as they are from the upright picture's.
int quadrantError(const std::function<std::array<int, 3>(int, int)>& colourAt, int width, int height) {
    int worst = 0;
    for (const auto& [fx, fy] :
         {std::pair{0.25, 0.25}, std::pair{0.75, 0.25}, std::pair{0.25, 0.75}, std::pair{0.75, 0.75}}) {
        const int x = static_cast<int>(fx * width), y = static_cast<int>(fy * height);
        const std::array<int, 3> expected =
            test_pictures::quadrantColour(static_cast<int>(fx * 64), static_cast<int>(fy * 48), 64, 48);
        const std::array<int, 3> got = colourAt(x, y);
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(got[c] - expected[c]));
    }
    return worst;
}

} // namespace

TEST_F(ImageCodec, EveryFormatsOrientationGivesTheSameUprightPictureOnEveryRoad) {
    const RgbImage upright = test_pictures::quadrantPicture(64, 48);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "oravel_oriented_pictures";
    std::filesystem::create_directories(folder);
    for (const test_pictures::PictureFormat format : test_pictures::kOrientedFormats) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            for (const bool intel : {true, false}) {
                SCOPED_TRACE(std::string(test_pictures::formatName(format)) + " orientation " +
                             std::to_string(orientation) + (intel ? " II" : " MM"));
                const std::vector<std::uint8_t> file =
                    test_pictures::orientedPictureFile(upright, orientation, format, intel);
                ASSERT_FALSE(file.empty());
                EXPECT_EQ(pictureOrientation(file), orientation);
                // The analysis and the validator.
                const auto decoded = decodeImage(file);
                ASSERT_TRUE(decoded.has_value());
                ASSERT_EQ(decoded->width, 64);
                ASSERT_EQ(decoded->height, 48);
                EXPECT_LE(quadrantError([&](int x, int y) { return rgbAt(*decoded, x, y); }, 64, 48), 12);
                // The screens' thumbnails, whole and scaled while decoding.
                const std::filesystem::path path =
                    folder / ("eye." + std::string(test_pictures::formatName(format)));
                std::FILE* out = std::fopen(path.c_str(), "wb");
                ASSERT_NE(out, nullptr);
                std::fwrite(file.data(), 1, file.size(), out);
                std::fclose(out);
                for (const QSize bound : {QSize(), QSize(32, 24)}) {
                    const QImage shown = readUprightImage(QString::fromStdString(path.string()), bound);
                    ASSERT_FALSE(shown.isNull());
                    ASSERT_EQ(shown.width() * 48, shown.height() * 64)
                        << shown.width() << "x" << shown.height();
                    if (bound.isValid()) {
                        EXPECT_LE(shown.width(), 32);
                    }
                    EXPECT_LE(quadrantError(
                                  [&](int x, int y) {
                                      const QColor c = shown.pixelColor(x, y);
                                      return std::array<int, 3>{c.red(), c.green(), c.blue()};
                                  },
                                  shown.width(), shown.height()),
                              24);
                }
            }
        }
    }
    std::filesystem::remove_all(folder);
    // A file that is no picture, or is missing, gives a null image rather than an exception.
    EXPECT_TRUE(readUprightImage(QString::fromStdString((folder / "missing.png").string())).isNull());
}

TEST_F(ImageCodec, OrientationIsReadOnlyWhereEachFormatKeepsIt) {
    const RgbImage upright = test_pictures::quadrantPicture(16, 12);
    const std::vector<std::uint8_t> png =
        test_pictures::orientedPictureFile(upright, 0, test_pictures::PictureFormat::png);
    EXPECT_EQ(pictureOrientation(png), 1);
    // Cut inside the eXIf chunk, or an EXIF block of no orientation value: upright as stored.
    std::vector<std::uint8_t> oriented =
        test_pictures::orientedPictureFile(upright, 6, test_pictures::PictureFormat::png);
    EXPECT_EQ(pictureOrientation(std::span(oriented).first(40)), 1);
    EXPECT_EQ(pictureOrientation(
                  test_pictures::orientedPictureFile(upright, 9, test_pictures::PictureFormat::webp)),
              1);
    // An APP1 segment that is XMP, not EXIF, is not read as one.
    std::vector<std::uint8_t> jpeg =
        test_pictures::orientedPictureFile(upright, 6, test_pictures::PictureFormat::jpeg);
    std::memcpy(jpeg.data() + 6, "Exix", 4);
    EXPECT_EQ(pictureOrientation(jpeg), 1);
    // Other formats record none.
    EXPECT_EQ(pictureOrientation(kRedGif), 1);
    EXPECT_EQ(pictureOrientation(std::vector<std::uint8_t>{}), 1);
}
