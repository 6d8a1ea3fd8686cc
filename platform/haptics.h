#pragma once

// The platform's haptic feedback. Desktops have no haptic hardware, so the default does nothing;
// tests install a recording stand-in to see what was asked for.
namespace oravel {

// Four different kinds of feedback, from a light tap to a selection tick.
enum class HapticFeedback { lightImpact, mediumImpact, heavyImpact, selectionClick };

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void perform(HapticFeedback feedback) = 0;
};

// The process's haptics: the one installed with setHaptics, else one that does nothing.
Haptics& haptics();
// Installs `haptics` (not owned; tests), or with nullptr goes back to the default.
void setHaptics(Haptics* haptics);

} // namespace oravel
