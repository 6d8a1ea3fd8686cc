/*
 * Keeps a process-wide pointer to the installed Haptics and falls back to a static do-nothing
 * instance while none is set.
 */
#include "platform/haptics.h"

namespace oravel {

namespace {

class NoHaptics : public Haptics {
public:
    void perform(HapticFeedback) override {}
};

Haptics* installed = nullptr;

} // namespace

Haptics& haptics() {
    if (installed)
        return *installed;
    static NoHaptics none;
    return none;
}

void setHaptics(Haptics* haptics) {
    installed = haptics;
}

} // namespace oravel
