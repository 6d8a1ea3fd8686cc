#include "platform/jpeg_decoding.h"

#include "engine/parallel.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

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
    bool readingPixels = false;     // past the header: warnings now concern the picture's data
    bool corruptData = false;       // libjpeg found the picture's data corrupt
    // Rows of a CMYK or YCCK picture as libjpeg hands them out (four bytes a pixel), before they
    // become RGB. Kept here, outside the jump, so that a failure cannot leak them.
    std::vector<JSAMPLE> inkRows;
};

Decoder& decoderOf(j_common_ptr info) {
    // info is the first member of Decoder.
    return *reinterpret_cast<Decoder*>(info);
}

void onError(j_common_ptr info) {
    std::longjmp(decoderOf(info).failed, 1);
}

// Warnings are not printed; those that mean rows are missing or wrong are remembered. libjpeg goes
// on past corrupt data with grey or garbled blocks. Stray bytes among the header's segments touch
// no pixel and are let pass.
void onMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    Decoder& decoder = decoderOf(info);
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
        decoder.entropyDataShort = true;
        break;
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
        if (decoder.readingPixels)
            decoder.corruptData = true;
        break;
    default:
        break;
    }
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

// A row of CMYK as libjpeg hands it out of an Adobe file, whose inks are stored inverted (255 is no
// ink), into RGB: each colour is its ink's value scaled by the black one. Qt's reader converts the
// same way, so a CMYK picture shows as every other program on the machine shows it.
void inksToRgb(const JSAMPLE* inks, std::uint8_t* rgb, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x, inks += 4, rgb += 3) {
        const unsigned black = inks[3];
        rgb[0] = static_cast<std::uint8_t>(black * inks[0] / 255);
        rgb[1] = static_cast<std::uint8_t>(black * inks[1] / 255);
        rgb[2] = static_cast<std::uint8_t>(black * inks[2] / 255);
    }
}

// Which rows a run decodes. The planning run (whole picture) may decide to leave the picture to
// strips decoded side by side; a strip run decodes rows [firstRow, endRow) into a buffer already sized.
struct RowRange {
    int firstRow = 0;
    int endRow = 0;
};

// What a planning run learnt when it leaves the picture to strips.
struct StripPlan {
    int rowsPerBand = 0; // rows of one row of blocks (MCU rows), the unit strips are cut in
    int strips = 0;
};

// Below this many pixels a picture is decoded on the caller's thread: starting decoders costs more.
constexpr double kPixelsPerStrip = 1.5e6;

// A strip that starts further down has to entropy-decode every row above it (without the IDCT,
// upsampling and colour conversion of those rows), which costs about this fraction of decoding them.
constexpr double kSkipCost = 0.25;

// Runs libjpeg; every path out of it after setjmp goes through the cleanup at the end. Holds no
// object with a destructor of its own across the jump: the output buffer belongs to the caller.
JpegOutcome run(Decoder& d, std::span<const std::uint8_t> bytes, std::int64_t maxPixels, RgbImage& out,
                std::int64_t& width, std::int64_t& height, const RowRange* range, std::size_t strips,
                StripPlan& plan) {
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
    d.readingPixels = true;
    width = d.info.image_width;
    height = d.info.image_height;
    if (width * height > maxPixels) {
        jpeg_destroy_decompress(&d.info);
        return JpegOutcome::TooLarge;
    }
    bool inks = false;
    switch (d.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        inks = true;
        break;
    default:
        jpeg_destroy_decompress(&d.info);
        return JpegOutcome::Undecodable;
    }
    // A single-scan picture can be cut into strips: each strip's decoder skips the rows above it.
    // A progressive one cannot (every decoder would read all its scans again before its first row).
    const int rowsPerBand = d.info.max_v_samp_factor * DCTSIZE;
    const int bands = static_cast<int>((height + rowsPerBand - 1) / rowsPerBand);
    if (!range && !jpeg_has_multiple_scans(&d.info)) {
        const std::size_t wanted =
            strips > 0
                ? strips
                : threadsFor(static_cast<double>(width) * static_cast<double>(height), kPixelsPerStrip);
        plan.strips = static_cast<int>(std::min<std::size_t>(wanted, static_cast<std::size_t>(bands)));
        if (plan.strips > 1) {
            plan.rowsPerBand = rowsPerBand;
            jpeg_destroy_decompress(&d.info);
            return JpegOutcome::Decoded;
        }
    }
    // Left at the library's defaults on purpose (JDCT_ISLOW, fancy upsampling, block smoothing):
    // they are Qt's settings for a full-size read, so the pixels match the generic reader's.
    // libjpeg turns YCCK into CMYK itself but leaves CMYK to RGB to the caller.
    d.info.out_color_space = inks ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != (inks ? 4 : 3)) {
        jpeg_destroy_decompress(&d.info);
        return JpegOutcome::Undecodable;
    }
    const std::size_t stride = static_cast<std::size_t>(d.info.output_width) * 3;
    if (!range) {
        out.width = static_cast<int>(d.info.output_width);
        out.height = static_cast<int>(d.info.output_height);
        out.pixels.resize(stride * d.info.output_height);
    }
    const JDIMENSION endRow = range ? static_cast<JDIMENSION>(range->endRow) : d.info.output_height;
    if (range && range->firstRow > 0 &&
        jpeg_skip_scanlines(&d.info, static_cast<JDIMENSION>(range->firstRow)) !=
            static_cast<JDIMENSION>(range->firstRow)) {
        jpeg_destroy_decompress(&d.info);
        return JpegOutcome::Undecodable;
    }
    constexpr int kRowsAtOnce = 8;
    if (inks)
        d.inkRows.resize(static_cast<std::size_t>(d.info.output_width) * 4 * kRowsAtOnce);
    JSAMPROW rows[kRowsAtOnce];
    while (d.info.output_scanline < endRow) {
        const JDIMENSION first = d.info.output_scanline;
        const int count = std::min<int>(kRowsAtOnce, static_cast<int>(endRow - first));
        for (int i = 0; i < count; ++i)
            rows[i] = inks ? d.inkRows.data() + static_cast<std::size_t>(i) * d.info.output_width * 4
                           : out.pixels.data() + (first + i) * stride;
        const JDIMENSION read = jpeg_read_scanlines(&d.info, rows, static_cast<JDIMENSION>(count));
        if (read == 0)
            break;
        if (inks)
            for (JDIMENSION i = 0; i < read; ++i)
                inksToRgb(rows[i], out.pixels.data() + (first + i) * stride, d.info.output_width);
    }
    const bool complete = d.info.output_scanline == endRow;
    // Only the run that reaches the last row reads on to the end-of-image marker; a strip above it
    // stops after its own rows.
    if (complete && endRow == d.info.output_height)
        jpeg_finish_decompress(&d.info);
    jpeg_destroy_decompress(&d.info);
    // Data that ends inside a scan leaves the rows after it grey (or, in a progressive file, without
    // their detail), and corrupt data garbles them: refused, whereas a file that only lacks its
    // end-of-image marker has every row and is kept.
    if (!complete || d.corruptData || d.entropyDataShort ||
        (d.sourceExhausted && (d.endedInsideScan || d.endedInsideMarker)))
        return JpegOutcome::Undecodable;
    return JpegOutcome::Decoded;
}

// Where each strip starts, in rows: strip k spends about kSkipCost of a row's time on every row above
// it, so the strips shrink down the picture until every strip takes about as long. Band-aligned, so
// each strip starts on a row of blocks and the upsampling around its edges is the whole picture's.
std::vector<int> stripStarts(const StripPlan& plan, int height) {
    const int bands = (height + plan.rowsPerBand - 1) / plan.rowsPerBand;
    const double keep = 1 - kSkipCost;
    const double total = 1 - std::pow(keep, plan.strips);
    std::vector<int> starts(static_cast<std::size_t>(plan.strips) + 1);
    for (int k = 1; k < plan.strips; ++k) {
        const int band = static_cast<int>(std::lround(bands * (1 - std::pow(keep, k)) / total));
        // At least one band each, and room for the strips still to come.
        starts[static_cast<std::size_t>(k)] =
            std::clamp(band, starts[static_cast<std::size_t>(k) - 1] + 1, bands - (plan.strips - k));
    }
    for (int k = 1; k < plan.strips; ++k)
        starts[static_cast<std::size_t>(k)] *= plan.rowsPerBand;
    starts.back() = height;
    return starts;
}

// Decodes the strips side by side into one buffer. Any strip that fails fails the picture; the strip
// that reaches the end sees the same end of the data as a decoder of the whole picture would.
JpegOutcome runStrips(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, const StripPlan& plan,
                      std::int64_t width, std::int64_t height, RgbImage& out) {
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    out.pixels.reserve(size);
    adviseLargePages(out.pixels.data(), size);
    out.pixels.resize(size);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    const std::vector<int> starts = stripStarts(plan, static_cast<int>(height));
    std::vector<JpegOutcome> outcomes(static_cast<std::size_t>(plan.strips), JpegOutcome::Undecodable);
    parallelFor(
        outcomes.size(),
        [&](std::size_t k) {
            auto decoder = std::make_unique<Decoder>();
            const RowRange range{starts[k], starts[k + 1]};
            std::int64_t w = 0, h = 0;
            StripPlan unused;
            outcomes[k] = run(*decoder, bytes, maxPixels, out, w, h, &range, 1, unused);
            if (w != width || h != height)
                outcomes[k] = JpegOutcome::Undecodable;
        },
        outcomes.size());
    for (const JpegOutcome outcome : outcomes)
        if (outcome != JpegOutcome::Decoded)
            return JpegOutcome::Undecodable;
    return JpegOutcome::Decoded;
}

} // namespace

bool looksLikeJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

JpegDecoding decodeJpeg(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, std::size_t strips) {
    JpegDecoding result;
    if (!looksLikeJpeg(bytes))
        return result;
    auto decoder = std::make_unique<Decoder>();
    StripPlan plan;
    try {
        result.outcome =
            run(*decoder, bytes, maxPixels, result.image, result.width, result.height, nullptr, strips, plan);
    } catch (const std::bad_alloc&) {
        // The output buffer could not be had: libjpeg's own memory goes before the failure is passed on.
        jpeg_destroy_decompress(&decoder->info);
        throw;
    }
    if (result.outcome == JpegOutcome::Decoded && plan.strips > 1)
        result.outcome = runStrips(bytes, maxPixels, plan, result.width, result.height, result.image);
    if (result.outcome != JpegOutcome::Decoded)
        result.image = RgbImage{};
    return result;
}

} // namespace oravel
