// Arbitrary device names through the camera naming and the choice of the preferred camera.
#include "capture/camera_naming.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // Names separated by newlines, as a list of cameras.
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        names.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& name : names) {
        const oravel::CameraDeviceInfo info = oravel::parseCameraInfo(name);
        (void)oravel::toString(info);
        (void)oravel::vidPidLabel(info);
        (void)oravel::cameraDisplayName(name);
        (void)oravel::vidPidKey(name);
        (void)oravel::cleanDeviceName(name);
    }
    const int chosen = oravel::preferredCameraIndex(names);
    if (chosen < -1 || chosen >= static_cast<int>(names.size()))
        std::abort();
    return 0;
}
