#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace oravel {

// What the capture screens show of a camera. All texts are UTF-8.
struct CameraDeviceInfo {
    std::string name;               // display name
    std::optional<std::string> vid; // USB vendor id, four upper-case hex digits
    std::optional<std::string> pid; // USB product id, four upper-case hex digits
};

// Model names by "vvvv_pppp" (lower-case hex vendor and product ids).
const std::map<std::string, std::string, std::less<>>& knownCameraModels();

// The functions below take the name exactly as the camera interface reports it (often a product name
// followed by a device path, or the device path alone).

// A short name for the user; never empty ("USB Camera" when nothing better is found).
std::string cameraDisplayName(std::string_view name);

// "vvvv_pppp" from the first "vid_"/"vid:" and "pid_"/"pid:" in the name, or nothing unless both exist.
std::optional<std::string> vidPidKey(std::string_view name);

// The name without its device path, identifiers and separators; empty when nothing readable is left.
std::string cleanDeviceName(std::string_view name);

CameraDeviceInfo parseCameraInfo(std::string_view name);

// "VID:xxxx PID:yyyy", or empty unless both ids are known.
std::string vidPidLabel(const CameraDeviceInfo& info);

// The name, a blank, then the label in parentheses when there is one.
std::string toString(const CameraDeviceInfo& info);

// The camera to open first: the first whose name mentions an external device, else the last of three
// or more. -1 when none is preferred (the caller then opens the first). Logs the camera it picks.
int preferredCameraIndex(std::span<const std::string> cameraNames);

} // namespace oravel
