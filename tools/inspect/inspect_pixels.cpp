#include "platform/image_codec.h"
#include "tools/inspect/command.h"

#include <fstream>
#include <iostream>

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
    const auto image = decodeImageFile(files[0]);
    if (!image) {
        std::cerr << "Could not decode image: " << files[0] << '\n';
        return 1;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << "P6\n" << image->width << ' ' << image->height << "\n255\n";
    file.write(reinterpret_cast<const char*>(image->pixels.data()),
               static_cast<std::streamsize>(image->pixels.size()));
    file.close();
    if (!file) {
        std::cerr << "Could not write " << out << '\n';
        return 1;
    }
    return 0;
}

const Registration reg{{"pixels", "--out FILE.ppm FILE",
                        "decodes an image file and writes its RGB pixels as a binary PPM", dumpPixels}};

} // namespace
} // namespace oravel::inspect
