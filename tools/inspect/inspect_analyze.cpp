/*
 * Registers the analyze subcommand. It checks the arguments and analyses one eye image through a
 * decoder that records when decoding starts and ends. It then prints the result as one JSON line
 * and, on request, the two times.
 */
#include "engine/engine_error.h"
#include "engine/eye_analysis.h"
#include "engine/record_json.h"
#include "platform/image_codec.h"
#include "tools/inspect/command.h"

#include <chrono>
#include <iostream>
#include <system_error>

namespace oravel::inspect {
namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int analyze(const std::vector<std::string>& raw) {
    Arguments arguments(raw);
    const std::string eye = arguments.option("--eye");
    const bool timing = arguments.flag("--timing");
    const std::vector<std::string> files = arguments.positional();
    if (eye != "OD" && eye != "OS")
        throw UsageError{eye.empty() ? "--eye is required" : "--eye takes OD or OS, got '" + eye + "'"};
    if (files.size() != 1)
        throw UsageError{"expects one image file"};

    // The decoder is wrapped to split the time of decoding from the time of the analysis.
    const ImageDecoder codec = imageDecoder();
    Clock::time_point decodeStart, decodeEnd;
    // The times are captured by reference, so they hold the last decode the analyser asked for.
    const ImageDecoder timedDecoder = [&](std::span<const std::uint8_t> bytes) {
        decodeStart = Clock::now();
        std::optional<RgbImage> image = codec(bytes);
        decodeEnd = Clock::now();
        return image;
    };
    try {
        // The eye is passed as a flag that is true for OD. Usage errors thrown above are not
        // caught here and reach main.
        const EyeAnalysisResult result =
            EyeImageAnalyzer().analyzeEyeFile(files[0], eye == "OD", timedDecoder);
        const Clock::time_point analysisEnd = Clock::now();
        // The result goes to standard output first and the times to standard error, so standard
        // output holds a single JSON value.
        std::cout << encodeJson(result.toJson()) << '\n';
        if (timing) {
            // The analysis time runs from the end of decoding to after the result is back, so
            // anything done before the decoder is called counts in neither time.
            const Json times = {{"decodeMs", millisecondsBetween(decodeStart, decodeEnd)},
                                {"analysisMs", millisecondsBetween(decodeEnd, analysisEnd)}};
            std::cerr << encodeJson(times) << '\n';
        }
        return 0;
    } catch (const EngineError& e) {
        std::cerr << e.text() << '\n';
    } catch (const std::system_error& e) {
        std::cerr << e.what() << '\n';
    }
    return 1;
}

const Registration reg{
    {"analyze", "--eye OD|OS [--timing] FILE",
     "analyses one eye image and prints its per-eye result; --timing adds decode and analysis "
     "times in ms on standard error",
     analyze}};

} // namespace
} // namespace oravel::inspect
