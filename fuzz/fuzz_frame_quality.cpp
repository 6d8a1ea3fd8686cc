// Arbitrary frames through the live-frame quality analysis: any size against any plane length.
#include "capture/frame_quality_analyzer.h"

#include <cstdint>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    oravel::CameraFrame frame;
    // Sizes from -128 to 1919 wide and -128 to 1079 high, whatever the plane holds.
    std::uint16_t w = 0, h = 0;
    std::memcpy(&w, data, 2);
    std::memcpy(&h, data + 2, 2);
    frame.width = w % 2048 - 128;
    frame.height = h % 1208 - 128;
    const std::span<const std::uint8_t> rest(data + 4, size - 4);
    if (!rest.empty())
        frame.planes.push_back(rest);
    oravel::FrameQualityAnalyzer analyzer;
    analyzer.analyzeFrame(frame);
    analyzer.analyzeFrame(frame); // the second frame sees the first one's measurements
    return 0;
}
