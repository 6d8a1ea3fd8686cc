#pragma once

#include "platform/audio_system.h"

#include <QPromise>

#include <memory>
#include <vector>

namespace oravel {

// Plays nothing and remembers what was asked; a path in `failing` (or every path with failAll)
// fails to start as a missing file would. With holdStarts, a sound is noted when asked for but its
// start ends only at finishHeldStarts, as a slow output device's would.
class RecordingAudioSystem : public AudioSystem {
public:
    ~RecordingAudioSystem() override;

    std::unique_ptr<AudioPlayer> createPlayer() override;
    void playSystemSound(SystemSound sound) override { systemSounds.push_back(sound); }
    QString assetPath(const QString& relativePath) const override;

    std::vector<QString> played; // asset-relative paths, in order
    std::vector<SystemSound> systemSounds;
    std::vector<QString> failing;
    bool failAll = false;
    int stops = 0;
    bool holdStarts = false;
    void finishHeldStarts();
    // A start that ends at finishHeldStarts (the players' own).
    QFuture<void> held();

private:
    std::vector<std::shared_ptr<QPromise<void>>> held_;
};

} // namespace oravel
