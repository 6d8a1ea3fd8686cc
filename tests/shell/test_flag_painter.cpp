/*
 * Paints one language's flag at a time into a small 32 x 22 image and checks single pixels against
 * the colours each flag should have there. An unknown code gets a plain grey fill. The probes
 * check where the stripes, the corner and the discs fall at this size, not every pixel.
 */
#include "shell/flag_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace oravel;

namespace {

// The image is filled magenta first, so any pixel the painter leaves alone stays magenta and fails
// whatever probe lands on it.
QImage flag(const char* code) {
    QImage image(32, 22, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // The flag rectangle is the whole image, so probe coordinates are flag pixels.
    paintFlag(painter, QRectF(0, 0, 32, 22), code);
    return image;
}

QColor at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

TEST(FlagPainterTest, FlagsAtTheListsSize) {
    struct Probe {
        const char* code;
        int x;
        int y;
        QColor colour;
    };
    const QColor white(0xFF, 0xFF, 0xFF);
    // Each probe point lies well inside the region it tests. For example, both (2, 2) and (11, 11)
    // fall inside the 12.8 x 12.54 px corner, and (16, 4) and (9, 11) lie outside the 5.5 px disc
    // centred at (16, 11).
    const Probe probes[] = {
        // Seven stripes under a blue corner 0.4 x 0.57 of the flag (12.8 x 12.54 px).
        {"en", 2, 2, QColor(0x3C, 0x3B, 0x6E)},
        {"en", 11, 11, QColor(0x3C, 0x3B, 0x6E)},
        {"en", 20, 1, QColor(0xB2, 0x22, 0x34)},
        {"en", 20, 4, white},
        {"en", 5, 20, QColor(0xB2, 0x22, 0x34)},
        {"es", 16, 2, QColor(0xAA, 0x15, 0x1B)},
        {"es", 16, 11, QColor(0xF1, 0xBF, 0x00)},
        {"fr", 3, 11, QColor(0x00, 0x23, 0x95)},
        {"fr", 16, 11, white},
        {"fr", 29, 11, QColor(0xED, 0x29, 0x39)},
        {"de", 16, 3, QColor(0, 0, 0)},
        {"de", 16, 11, QColor(0xDD, 0, 0)},
        {"de", 16, 19, QColor(0xFF, 0xCC, 0)},
        {"pt", 2, 2, QColor(0x00, 0x97, 0x39)},
        {"pt", 16, 11, QColor(0xFE, 0xDD, 0x00)},
        {"ja", 2, 2, white},
        {"ja", 16, 11, QColor(0xBC, 0x00, 0x2D)},
        // A red upper and a blue lower half of a disc of radius 5.5 px in the middle.
        {"ko", 16, 8, QColor(0xCD, 0x2E, 0x3A)},
        {"ko", 16, 14, QColor(0x00, 0x47, 0xA0)},
        {"ko", 16, 4, white},
        {"ko", 9, 11, white},
        {"it", 3, 11, QColor(0x00, 0x92, 0x46)},
        {"it", 29, 11, QColor(0xCE, 0x2B, 0x37)},
        {"zh", 8, 8, QColor(0xFF, 0xDE, 0x00)},
        {"zh", 25, 18, QColor(0xDE, 0x29, 0x10)},
        {"ru", 16, 3, white},
        {"ru", 16, 11, QColor(0x00, 0x39, 0xA6)},
        {"xx", 16, 11, QColor(0x9E, 0x9E, 0x9E)},
    };
    // Each probe paints a fresh image, and a failure names the code and the point.
    for (const Probe& p : probes)
        EXPECT_EQ(at(flag(p.code), p.x, p.y), p.colour) << p.code << " at " << p.x << "," << p.y;
}

} // namespace
