#include "capture/auto_capture_screen.h"

namespace oravel {

// Until the auto-capture screen is part of the program the retake comes back without a capture.
void openAutoCaptureScreen(std::function<void(std::optional<CaptureResult>)> onResult) {
    onResult(std::nullopt);
}

} // namespace oravel
