/*
 * Gives the recording audio fake its players. Each player reports back to the system that made it:
 * stop adds to the stop count, and play records the path or fails it. With holdStarts set, a start
 * is handed a promise that stays running until finishHeldStarts. assetPath adds a fixed prefix
 * that play strips again, so `played` and `failing` both hold asset-relative paths.
 */
#include "tests/support/recording_audio_system.h"

#include <algorithm>
#include <utility>

namespace oravel {

namespace {

constexpr auto kFakePrefix = QLatin1String("recorded:");

class RecordingAudioPlayer : public AudioPlayer {
public:
    explicit RecordingAudioPlayer(RecordingAudioSystem& system) : system_(system) {}

    QFuture<void> stop() override {
        ++system_.stops;
        return finishedAudioFuture();
    }
    QFuture<void> play(const QString& path) override {
        // A path that did not come from assetPath is recorded and compared exactly as given.
        const QString relative = path.startsWith(kFakePrefix) ? path.mid(kFakePrefix.size()) : path;
        if (system_.failAll ||
            std::find(system_.failing.begin(), system_.failing.end(), relative) != system_.failing.end())
            return finishedAudioFuture(QStringLiteral("Sound file not found: ") + path);
        system_.played.push_back(relative);
        return system_.holdStarts ? system_.held() : finishedAudioFuture();
    }

private:
    RecordingAudioSystem& system_;
};

} // namespace

// Held starts are finished before their promises are released.
RecordingAudioSystem::~RecordingAudioSystem() {
    finishHeldStarts();
}

QFuture<void> RecordingAudioSystem::held() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    held_.push_back(promise);
    return promise->future();
}

void RecordingAudioSystem::finishHeldStarts() {
    // std::exchange empties held_ before any promise finishes, so a start asked for while these
    // finish is kept for a later call and does not disturb this loop.
    for (const auto& promise : std::exchange(held_, {}))
        promise->finish();
}

std::unique_ptr<AudioPlayer> RecordingAudioSystem::createPlayer() {
    return std::make_unique<RecordingAudioPlayer>(*this);
}

QString RecordingAudioSystem::assetPath(const QString& relativePath) const {
    return kFakePrefix + relativePath;
}

} // namespace oravel
