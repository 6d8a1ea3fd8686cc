#pragma once

#include "platform/audio_system.h"

#include <vector>

namespace oravel {

// Plays nothing and remembers what was asked; a path in `failing` (or every path with failAll)
// fails to start as a missing file would.
class RecordingAudioSystem : public AudioSystem {
public:
    std::unique_ptr<AudioPlayer> createPlayer() override;
    void playSystemSound(SystemSound sound) override { systemSounds.push_back(sound); }
    QString assetPath(const QString& relativePath) const override;

    std::vector<QString> played; // asset-relative paths, in order
    std::vector<SystemSound> systemSounds;
    std::vector<QString> failing;
    bool failAll = false;
    int stops = 0;
};

} // namespace oravel
