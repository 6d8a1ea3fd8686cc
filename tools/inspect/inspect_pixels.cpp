#include "platform/atomic_file.h"
#include "tools/inspect/command.h"
#include "tools/inspect/decoded_file.h"

#include <iostream>
#include <string>
#include <system_error>

namespace oravel::inspect {
namespace {

// Writes the decoded pixels as a binary PPM, so that tools outside the program (the Python
// reference analysis) read exactly the RGB values the engine sees, whatever the file's format.
int dumpPixels(const std::vector<std::string>& raw) {
    Arguments arguments(raw);
    const std::string out = arguments.option("--out");
    const std::vector<std::string> files = arguments.positional();
    if (out.empty())
        throw UsageError{"--out is required"};
    if (files.size() != 1)
        throw UsageError{"expects one image file"};
    const auto image = decodeImageFileOrSay(files[0]);
    if (!image)
        return 1;
    try {
        AtomicFileWriter file(out);
        const std::string header =
            "P6\n" + std::to_string(image->width) + ' ' + std::to_string(image->height) + "\n255\n";
        file.write(std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
        file.write(image->pixels);
        file.commit();
    } catch (const std::system_error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}

const Registration reg{{"pixels", "--out FILE.ppm FILE",
                        "decodes an image file and writes its RGB pixels as a binary PPM", dumpPixels}};

} // namespace
} // namespace oravel::inspect
