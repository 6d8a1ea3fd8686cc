#pragma once

#include "platform/haptics.h"

#include <vector>

namespace oravel {

// Remembers every request in order.
class RecordingHaptics : public Haptics {
public:
    void perform(HapticFeedback feedback) override { calls.push_back(feedback); }
    std::vector<HapticFeedback> calls;
};

} // namespace oravel
