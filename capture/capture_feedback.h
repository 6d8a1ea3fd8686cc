#pragma once

#include "platform/audio_system.h"
#include "platform/clock.h"
#include "platform/haptics.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace oravel {

// Haptic patterns by name; playHaptic picks the pattern by the value's position.
enum class HapticType { light, medium, heavy, success, warning, error, selection };
std::string toString(HapticType type); // "HapticType.success"

// The sounds and haptic pulses that mark each step of a capture. Sounds are throttled to one start
// per 300 ms and never overlap: one asked for too soon, or while another is starting, is dropped.
// The outcome of a capture ("success", "error") is never dropped: the validation usually ends within
// 300 ms of the shutter, and the rejection would go unheard. It plays at once, or as soon as the sound
// being started has started.
class CaptureFeedback : public QObject {
    Q_OBJECT
public:
    explicit CaptureFeedback(Clock& clock = programClock(), QObject* parent = nullptr);
    ~CaptureFeedback() override;

    // "ready", "countdown", "capture", "success" or "error"; any other name plays nothing. Never
    // fails: a sound that cannot be played is logged and replaced by the platform's click or alert.
    void playSound(const QString& name);
    void playSystemSoundFallback(const QString& name);
    // Returns at once; the later pulses of a pattern follow on timers.
    void playHaptic(HapticType type);
    // One pulse of kind 1 to 4 (light, medium, heavy impact, selection tick).
    static void haptic(int kind);

    // Lets the player go (the screen closes); later sounds are dropped.
    void releasePlayer();

    std::unique_ptr<AudioPlayer> audioPlayer;
    bool soundEnabled = true;
    std::optional<qint64> lastSoundTime;
    bool isPlayingSound = false;

    static constexpr int kMinSoundGapMs = 300;

private:
    void playFailed(const QString& name, const QString& error);
    // The start under way is over: the outcome that waited for it plays now.
    void startEnded();

    Clock& clock_;
    std::optional<QString> waitingOutcome_;
};

} // namespace oravel
