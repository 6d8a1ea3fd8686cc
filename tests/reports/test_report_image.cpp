/*
 * Checks how eye pictures are prepared for reports: prepareReportImage decodes the given bytes,
 * scales pictures wider than 2000 pixels down with bilinear filtering while keeping their
 * proportions, stands them upright, and re-encodes them as JPEG at quality 85. Bytes that do not
 * decode are returned unchanged. loadReportImage reads a regular file and raises ReportError when
 * it cannot, and loadReportImages prepares both eyes with the right one handled first. The small
 * helpers build test pictures and move bytes between std::vector, QByteArray and std::span.
 */
#include "platform/image_codec.h"
#include "reports/report_files.h"
#include "reports/report_image.h"
#include "tests/support/oriented_pictures.h"
#include "tests/support/pipe_unblocker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace oravel {
namespace {

// Every pixel differs from its neighbours, so a wrong size, filter or orientation changes the
// output: red rises with x, green with y, and blue wraps at 256. For example, x = 2000 in a
// 4000-pixel-wide picture gives red 127.
RgbImage gradient(int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are stored row by row, three bytes each.
            std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
        }
    return image;
}

QByteArray bytesOf(const std::vector<std::uint8_t>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// A view over the bytes without copying them; it is valid only while bytes lives and stays
// unchanged.
std::span<const std::uint8_t> spanOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

TEST(LoadReportImage, ScalesAWideImageToTwoThousandPixelsAndReencodesAtQuality85) {
    const QByteArray source = bytesOf(encodeJpeg(gradient(4000, 3000), 95));
    // 4000 by 3000 is halved in both directions to 2000 by 1500.
    const QByteArray prepared = prepareReportImage(source);
    const std::optional<RgbImage> decoded = decodeImage(spanOf(prepared));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 2000);
    EXPECT_EQ(decoded->height, 1500);
    // Exactly the bilinear scaling of the decoded source, encoded at quality 85.
    const RgbImage expected = resizeImage(*decodeImage(spanOf(source)), 2000, 1500, ResizeFilter::Linear);
    // The prepared bytes must match exactly, so any change in filter, size, quality or encoder
    // breaks the test.
    EXPECT_EQ(prepared, bytesOf(encodeJpeg(expected, 85)));
}

TEST(LoadReportImage, KeepsTheSizeOfANarrowerImageButStillReencodesIt) {
    // A 1600-pixel-wide PNG keeps its size but still comes back re-encoded as JPEG.
    const QByteArray png = bytesOf(encodePng(gradient(1600, 1200)));
    const QByteArray prepared = prepareReportImage(png);
    EXPECT_TRUE(prepared.startsWith("\xFF\xD8")) << "JPEG, not the PNG it was given";
    EXPECT_EQ(prepared, bytesOf(encodeJpeg(*decodeImage(spanOf(png)), 85)));
    const std::optional<RgbImage> decoded = decodeImage(spanOf(prepared));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 1600);
    EXPECT_EQ(decoded->height, 1200);
}

TEST(LoadReportImage, KeepsTheProportionsOfAnOddSize) {
    const QByteArray prepared = prepareReportImage(bytesOf(encodePng(gradient(2999, 1001))));
    const std::optional<RgbImage> decoded = decodeImage(spanOf(prepared));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 2000);
    EXPECT_EQ(decoded->height, 668); // 1001 * 2000 / 2999 = 667.56
}

// Every format in the list and all eight orientation values must come out as the same upright 64
// by 48 picture; a 90-degree turn that was not undone would give 48 by 64.
TEST(LoadReportImage, ThePdfPictureStandsUprightForEveryFormatAndOrientation) {
    const RgbImage upright = test_pictures::quadrantPicture(64, 48);
    for (const test_pictures::PictureFormat format : test_pictures::kOrientedFormats)
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(test_pictures::formatName(format)) + " " + std::to_string(orientation));
            // What the PDF writer embeds: the prepared bytes as Qt reads them, with no orientation of their
            // own.
            const QImage embedded = QImage::fromData(prepareReportImage(
                bytesOf(test_pictures::orientedPictureFile(upright, orientation, format))));
            ASSERT_EQ(embedded.size(), QSize(64, 48));
            for (const auto& [x, y] :
                 {std::pair{16, 12}, std::pair{48, 12}, std::pair{16, 36}, std::pair{48, 36}}) {
                const std::array<int, 3> expected = test_pictures::quadrantColour(x, y, 64, 48);
                const QColor got = embedded.pixelColor(x, y);
                EXPECT_NEAR(got.red(), expected[0], 16) << x << "," << y;
                EXPECT_NEAR(got.green(), expected[1], 16) << x << "," << y;
                EXPECT_NEAR(got.blue(), expected[2], 16) << x << "," << y;
            }
        }
}

// Plain text, empty input and the first 20 bytes of a JPEG all fail to decode and come back byte
// for byte.
TEST(LoadReportImage, ReturnsBytesThatAreNoImageUnchanged) {
    const QByteArray text("not a picture at all");
    EXPECT_EQ(prepareReportImage(text), text);
    EXPECT_EQ(prepareReportImage(QByteArray()), QByteArray());
    const QByteArray truncated = bytesOf(encodeJpeg(gradient(64, 64), 90)).left(20);
    EXPECT_EQ(prepareReportImage(truncated), truncated);
}

// A readable PNG comes back as a JPEG, while a missing file and a folder both raise ReportError.
TEST(LoadReportImage, ReadsTheFileAndFailsWhenItCannot) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/eye.png";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytesOf(encodePng(gradient(32, 24))));
    file.close();
    EXPECT_TRUE(loadReportImage(path).startsWith("\xFF\xD8"));
    EXPECT_THROW(loadReportImage(dir.path() + "/missing.jpg"), ReportError);
    EXPECT_THROW(loadReportImage(dir.path()), ReportError);
}

// A fifo, /dev/null and /dev/zero are all refused by their file type with the same message;
// reading /dev/zero would otherwise never end.
TEST(LoadReportImage, APipeOrADeviceIsNoPicture) {
    QTemporaryDir dir;
    const QString fifo = dir.path() + "/eye.jpg";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const oravel::testing::PipeUnblocker unblocker(fifo);
    for (const QString& path : {fifo, QStringLiteral("/dev/null"), QStringLiteral("/dev/zero")}) {
        try {
            loadReportImage(path);
            ADD_FAILURE() << path.toStdString() << " read";
        } catch (const ReportError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not read " + path.toStdString() +
                          " (not a regular file but a pipe or a device): Invalid argument");
        }
    }
}

// The two pictures have different widths (40 for the right, 30 for the left), which tells them
// apart after preparation.
TEST(LoadReportImages, PreparesBothAndReportsTheRightImageFirst) {
    QTemporaryDir dir;
    const QString right = dir.path() + "/right.png";
    const QString left = dir.path() + "/left.png";
    for (const auto& [path, width] : {std::pair{right, 40}, std::pair{left, 30}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytesOf(encodePng(gradient(width, 20))));
    }
    const ReportImages images = loadReportImages(right, left);
    EXPECT_EQ(decodeImage(spanOf(images.right))->width, 40);
    EXPECT_EQ(decodeImage(spanOf(images.left))->width, 30);

    // Returns the error message, or an empty string when nothing was thrown.
    const auto failure = [](const QString& r, const QString& l) {
        try {
            loadReportImages(r, l);
        } catch (const ReportError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // With both files missing, the message names the right one, which shows that the right picture
    // is loaded first.
    EXPECT_THAT(failure(dir.path() + "/no-right.jpg", dir.path() + "/no-left.jpg"),
                ::testing::HasSubstr("no-right"));
    EXPECT_THAT(failure(right, dir.path() + "/no-left.jpg"), ::testing::HasSubstr("no-left"));
}

} // namespace
} // namespace oravel
