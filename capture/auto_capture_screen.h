#pragma once

#include "capture/capture_result.h"

#include <functional>
#include <optional>

namespace oravel {

// Pushes the auto-capture screen on the application's navigator; onResult runs once when it closes,
// with the capture or with nothing when it was closed without one.
void openAutoCaptureScreen(std::function<void(std::optional<CaptureResult>)> onResult);

} // namespace oravel
