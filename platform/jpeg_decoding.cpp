#include "platform/jpeg_decoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace oravel {

namespace {

// Real photographs have a dozen scans at most; thousands of tiny scans only make a small file take
// minutes to decode.
constexpr long kMaxScans = 1000;

struct Decoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf failed{};
    bool sourceExhausted = false;   // the data ended before the end-of-image marker
    bool endedInsideScan = false;   // ... while a scan had rows of blocks still to come
    bool endedInsideMarker = false; // ... inside a marker segment (it wanted more after the end)
    bool entropyDataShort = false;  // a scan needed more coded data than there was
};

Decoder& decoderOf(j_common_ptr info) {
    // info is the first member of Decoder.
    return *reinterpret_cast<Decoder*>(info);
}

void onError(j_common_ptr info) {
    std::longjmp(decoderOf(info).failed, 1);
}

// Warnings are not printed; the one that means rows are missing is remembered.
void onMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        decoderOf(info).entropyDataShort = true;
}

void onProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans)
        std::longjmp(decoderOf(info).failed, 1);
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// The whole file is in memory, so being asked for more means the data has ended: as libjpeg's own
// memory source does, an end-of-image marker is supplied so decoding can finish.
boolean fillInput(j_decompress_ptr info) {
    static const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};
    Decoder& decoder = decoderOf(reinterpret_cast<j_common_ptr>(info));
    if (decoder.sourceExhausted) {
        decoder.endedInsideMarker = true;
    } else {
        decoder.sourceExhausted = true;
        // A file that only lacks its end marker runs out after the last row of blocks of its last
        // scan (the bit reader looks a little ahead there); a cut file runs out before it. Between
        // scans the row count is at its end, before the first one at zero of zero.
        decoder.endedInsideScan = info->input_iMCU_row + 1 < info->total_iMCU_rows;
    }
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr* src = info->src;
    if (count <= 0)
        return;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        fillInput(info);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Runs libjpeg; every path out of it after setjmp goes through the cleanup at the end. Holds no
// object with a destructor of its own across the jump: the output buffer belongs to the caller.
JpegOutcome run(Decoder& d, std::span<const std::uint8_t> bytes, std::int64_t maxPixels, RgbImage& out,
                std::int64_t& width, std::int64_t& height) {
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = onError;
    d.errors.emit_message = onMessage;
    if (setjmp(d.failed) != 0) {
        jpeg_destroy_decompress(&d.info);
        return JpegOutcome::Undecodable;
    }
    jpeg_create_decompress(&d.info);
    d.source.init_source = initSource;
    d.source.fill_input_buffer = fillInput;
    d.source.skip_input_data = skipInput;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = termSource;
    d.source.next_input_byte = bytes.data();
    d.source.bytes_in_buffer = bytes.size();
    d.info.src = &d.source;
    d.progress.progress_monitor = onProgress;
    d.info.progress = &d.progress;

    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&d.info);
        return JpegOutcome::Undecodable;
    }
    width = d.info.image_width;
    height = d.info.image_height;
    if (width * height > maxPixels) {
        jpeg_destroy_decompress(&d.info);
        return JpegOutcome::TooLarge;
    }
    switch (d.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        break;
    default:
        jpeg_destroy_decompress(&d.info);
        return JpegOutcome::NotHandled;
    }
    // Left at the library's defaults on purpose (JDCT_ISLOW, fancy upsampling, block smoothing):
    // they are Qt's settings for a full-size read, so the pixels match the generic reader's.
    d.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3) {
        jpeg_destroy_decompress(&d.info);
        return JpegOutcome::Undecodable;
    }
    const std::size_t stride = static_cast<std::size_t>(d.info.output_width) * 3;
    out.width = static_cast<int>(d.info.output_width);
    out.height = static_cast<int>(d.info.output_height);
    out.pixels.resize(stride * d.info.output_height);
    JSAMPROW rows[8];
    while (d.info.output_scanline < d.info.output_height) {
        const int count = std::min<int>(8, static_cast<int>(d.info.output_height - d.info.output_scanline));
        for (int i = 0; i < count; ++i)
            rows[i] = out.pixels.data() + (d.info.output_scanline + i) * stride;
        if (jpeg_read_scanlines(&d.info, rows, static_cast<JDIMENSION>(count)) == 0)
            break;
    }
    const bool complete = d.info.output_scanline == d.info.output_height;
    if (complete)
        jpeg_finish_decompress(&d.info);
    jpeg_destroy_decompress(&d.info);
    // Data that ends inside a scan leaves the rows after it grey (or, in a progressive file, without
    // their detail): refused, whereas a file that only lacks its end-of-image marker has every row
    // and is kept.
    if (!complete || (d.sourceExhausted && (d.endedInsideScan || d.endedInsideMarker || d.entropyDataShort)))
        return JpegOutcome::Undecodable;
    return JpegOutcome::Decoded;
}

} // namespace

bool looksLikeJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

JpegDecoding decodeJpeg(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
    JpegDecoding result;
    if (!looksLikeJpeg(bytes))
        return result;
    auto decoder = std::make_unique<Decoder>();
    try {
        result.outcome = run(*decoder, bytes, maxPixels, result.image, result.width, result.height);
    } catch (const std::bad_alloc&) {
        // The output buffer could not be had: libjpeg's own memory goes before the failure is passed on.
        jpeg_destroy_decompress(&decoder->info);
        throw;
    }
    if (result.outcome != JpegOutcome::Decoded)
        result.image = RgbImage{};
    return result;
}

} // namespace oravel
