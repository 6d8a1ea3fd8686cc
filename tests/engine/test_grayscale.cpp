#include "engine/grayscale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace oravel;

// Every colour once: the fast conversion must give round(0.299 R + 0.587 G + 0.114 B), the products
// added in that order and halves taken away from zero.
TEST(ToGrayscale, MatchesTheFormulaForEveryColour) {
    RgbImage image{256, 256, std::vector<std::uint8_t>(256 * 256 * 3)};
    int mismatches = 0;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(g) * 256 + b) * 3;
                p[0] = static_cast<std::uint8_t>(r);
                p[1] = static_cast<std::uint8_t>(g);
                p[2] = static_cast<std::uint8_t>(b);
            }
        const GrayImage grey = toGrayscale(image);
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b)
                mismatches +=
                    grey.at(b, g) != static_cast<int>(std::round(0.299 * r + 0.587 * g + 0.114 * b));
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ToGrayscale, RowsStayInPlaceAcrossTasks) {
    // Taller than one task of rows, with a value that tells each row apart.
    RgbImage image{3, 1000, {}};
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 3; ++x)
            image.pixels.insert(image.pixels.end(), 3, static_cast<std::uint8_t>((y + x) % 256));
    const GrayImage grey = toGrayscale(image);
    ASSERT_EQ(grey.width, 3);
    ASSERT_EQ(grey.height, 1000);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(grey.at(x, y), (y + x) % 256);
}

TEST(ToGrayscale, ImageWithoutPixelsGivesAnEmptyMatrix) {
    EXPECT_TRUE(toGrayscale(RgbImage{}).empty());
    EXPECT_TRUE(toGrayscale(RgbImage{4, 4, std::vector<std::uint8_t>(10)}).empty());
}
