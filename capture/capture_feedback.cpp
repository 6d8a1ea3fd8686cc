/*
 * Plays the sound and haptic cues of the capture screens. playSound passes each request through
 * gates in turn (sound on, no start under way, the 300 ms gap), then stops the player and plays
 * the asset. startEnded closes that start and replays an outcome that waited for it. playHaptic
 * turns each HapticType into one to three pulses of the static haptic, the later ones on clock_
 * timers. releasePlayer drops the player and any waiting outcome.
 */
#include "capture/capture_feedback.h"

#include "platform/console_log.h"
#include "platform/worker_queue.h"

#include <QFuture>

#include <array>
#include <utility>

namespace oravel {

namespace {

// One playable sound: the name callers pass, the asset path given to assetPath, and the system
// sound used when playback fails.
struct SoundEntry {
    const char* name;
    const char* file;
    SystemSound fallback;
};

constexpr std::array<SoundEntry, 5> kSounds = {{
    {"ready", "sounds/ready.mp3", SystemSound::click},
    {"countdown", "sounds/tick.mp3", SystemSound::click},
    {"capture", "sounds/shutter.mp3", SystemSound::click},
    {"success", "sounds/success.mp3", SystemSound::click},
    {"error", "sounds/error.mp3", SystemSound::alert},
}};

bool isOutcome(const QString& name) {
    return name == QLatin1String("success") || name == QLatin1String("error");
}

// Linear search of the five entries; nullptr for any other name, which playSound and the fallback
// both treat as nothing to play.
const SoundEntry* findSound(const QString& name) {
    for (const SoundEntry& entry : kSounds)
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

// Indexed by kind - 1: kind 1 is lightImpact, kind 4 is selectionClick.
constexpr std::array<HapticFeedback, 4> kKinds = {HapticFeedback::lightImpact, HapticFeedback::mediumImpact,
                                                  HapticFeedback::heavyImpact,
                                                  HapticFeedback::selectionClick};

} // namespace

std::string toString(HapticType type) {
    static constexpr std::array<const char*, 7> names = {"light",   "medium", "heavy",    "success",
                                                         "warning", "error",  "selection"};
    // Indexed by the enumerator's position, so the seven names follow the enum's order: error, at
    // position 5, gives "HapticType.error".
    return std::string("HapticType.") + names[std::size_t(type)];
}

CaptureFeedback::CaptureFeedback(Clock& clock, QObject* parent)
    : QObject(parent), audioPlayer(audioSystem().createPlayer()), clock_(clock) {}

CaptureFeedback::~CaptureFeedback() = default;

void CaptureFeedback::haptic(int kind) {
    // Kinds outside 1 to 4, such as 0 or 5, are ignored.
    if (kind >= 1 && kind <= int(kKinds.size()))
        haptics().perform(kKinds[std::size_t(kind - 1)]);
}

void CaptureFeedback::playHaptic(HapticType type) {
    switch (type) {
    case HapticType::light:
        haptic(1);
        break;
    case HapticType::medium:
        haptic(2);
        break;
    case HapticType::heavy:
        haptic(3);
        break;
    case HapticType::success:
        haptic(2);
        // Success: a medium pulse now and a light one 100 ms later.
        clock_.schedule(this, 100, false, [] { haptic(1); });
        break;
    case HapticType::warning:
        haptic(2);
        break;
    case HapticType::error:
        haptic(3);
        // Error: three heavy pulses, at 0, 80 and 160 ms.
        clock_.schedule(this, 80, false, [] { haptic(3); });
        clock_.schedule(this, 160, false, [] { haptic(3); });
        break;
    case HapticType::selection:
        haptic(4);
        break;
    }
}

void CaptureFeedback::playSound(const QString& name) {
    if (!soundEnabled)
        return;
    if (isPlayingSound) {
        // Only the latest outcome waits, replacing any earlier one; other sounds asked for now are
        // dropped.
        if (isOutcome(name))
            waitingOutcome_ = name;
        return;
    }
    const qint64 now = clock_.nowMs();
    // Example: a sound at 1000 ms, then "countdown" at 1200 ms: 200 < 300, so it is dropped;
    // "error" at 1200 ms still plays.
    if (lastSoundTime && now - *lastSoundTime < kMinSoundGapMs && !isOutcome(name))
        return;
    lastSoundTime = now;
    const SoundEntry* sound = findSound(name);
    if (!audioPlayer || !sound)
        return;
    isPlayingSound = true;
    const QString path = audioSystem().assetPath(QString::fromLatin1(sound->file));
    const auto failed = [this, name](const QString& error) { playFailed(name, error); };
    whenFinished(
        this, audioPlayer->stop(),
        [this, path, failed] {
            // The player may have been released while stop ran; the flag is cleared so later
            // requests are not blocked.
            if (!audioPlayer) {
                isPlayingSound = false;
                return;
            }
            whenFinished(
                this, audioPlayer->play(path), [this] { startEnded(); }, failed);
        },
        failed);
}

void CaptureFeedback::playFailed(const QString& name, const QString& error) {
    consoleLog("Audio playback error (non-fatal): " + error.toStdString());
    playSystemSoundFallback(name);
    // A failure still ends the start, so a waiting outcome plays after the fallback.
    startEnded();
}

void CaptureFeedback::startEnded() {
    isPlayingSound = false;
    // exchange empties the slot before playSound runs, so the replayed outcome cannot find itself
    // waiting again.
    if (const std::optional<QString> outcome = std::exchange(waitingOutcome_, std::nullopt))
        playSound(*outcome);
}

void CaptureFeedback::playSystemSoundFallback(const QString& name) {
    if (const SoundEntry* sound = findSound(name))
        audioSystem().playSystemSound(sound->fallback);
}

void CaptureFeedback::releasePlayer() {
    // Cleared first so no outcome is replayed after the screen has closed.
    waitingOutcome_.reset();
    if (audioPlayer)
        audioPlayer->stop();
    audioPlayer.reset();
}

} // namespace oravel
