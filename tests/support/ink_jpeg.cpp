/*
 * Writes JPEG files through libjpeg's in-memory destination: libjpegFile runs one compression from
 * options to finished bytes, inkJpeg feeds it CMYK rows made from an RGB picture, and cutShort
 * truncates any byte vector.
 */
#include "tests/support/ink_jpeg.h"

#include <algorithm>
#include <cstdlib>

namespace oravel::test_pictures {

std::vector<std::uint8_t> libjpegFile(const LibjpegPicture& picture,
                                      const std::function<void(jpeg_compress_struct&)>& configure,
                                      const std::function<const JSAMPLE*(int row)>& rowAt) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the buffer itself and fills in size when compression finishes; the
    // caller frees it with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = picture.components;
    info.in_color_space = picture.colorSpace;
    // The defaults depend on in_color_space, so they come after it, and configure overrides them
    // after that.
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg only reads the row.
        JSAMPROW rows[] = {const_cast<JSAMPLE*>(rowAt(static_cast<int>(info.next_scanline)))};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before the buffer is released.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

std::vector<std::uint8_t> inkJpeg(const RgbImage& picture, InkSpace space, int quality) {
    // One row buffer serves every scanline; the pointer rowAt returns stays valid only until its
    // next call.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width) * 4);
    return libjpegFile(
        {picture.width, picture.height, 4, JCS_CMYK},
        [space, quality](jpeg_compress_struct& info) {
            jpeg_set_colorspace(&info, space == InkSpace::cmyk ? JCS_CMYK : JCS_YCCK);
            jpeg_set_quality(&info, quality, TRUE);
        },
        [&picture, &row](int y) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t* rgb = picture.pixel(x, y);
                // Black is the brightest channel, kept at least 1 so the division never divides by
                // zero; each ink is its channel scaled by 255/black with rounding, e.g.
                // (200,100,50) gives black 200 and inks (255,128,64).
                const int black = std::max({rgb[0], rgb[1], rgb[2], std::uint8_t{1}});
                JSAMPLE* inks = row.data() + static_cast<std::size_t>(x) * 4;
                for (int c = 0; c < 3; ++c)
                    inks[c] = static_cast<JSAMPLE>(std::min(255, (rgb[c] * 255 + black / 2) / black));
                inks[3] = static_cast<JSAMPLE>(black);
            }
            return row.data();
        });
}

std::vector<std::uint8_t> cutShort(const std::vector<std::uint8_t>& bytes, double fraction,
                                   std::size_t minimum) {
    // E.g. 1000 bytes at fraction 0.3 keep 300; 10 bytes at 0.1 keep the minimum 4; a minimum
    // above the size keeps them all.
    const auto kept =
        std::max(minimum, static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(kept, bytes.size()))};
}

} // namespace oravel::test_pictures
