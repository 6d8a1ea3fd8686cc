/*
 * Keeps the process's audio choice in two unowned pointers: audioSystem prefers the installed one,
 * then the machine's, and finally a static NoAudioSystem whose players fail every sound. Finished
 * futures come from finishedAudioFuture, and asset paths resolve against assetsDirectory.
 */
#include "platform/audio_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStringList>

namespace oravel {

namespace {

// A machine without a sound layer: every sound fails to start, as on one without an output device,
// so the feedback falls back and logs as it would there.
class NoAudioPlayer : public AudioPlayer {
public:
    QFuture<void> stop() override { return finishedAudioFuture(); }
    QFuture<void> play(const QString&) override {
        return finishedAudioFuture(QStringLiteral("No audio output device"));
    }
};

class NoAudioSystem : public AudioSystem {
public:
    std::unique_ptr<AudioPlayer> createPlayer() override { return std::make_unique<NoAudioPlayer>(); }
    void playSystemSound(SystemSound) override {}
};

AudioSystem* installed = nullptr;
AudioSystem* machine = nullptr;

} // namespace

// The promise is started, given the error if any, and finished before its future is handed out, so
// callers see the result at once.
QFuture<void> finishedAudioFuture(const std::optional<QString>& error) {
    QPromise<void> promise;
    promise.start();
    if (error)
        promise.setException(std::make_exception_ptr(AudioError(error->toStdString())));
    promise.finish();
    return promise.future();
}

QString AudioSystem::assetPath(const QString& relativePath) const {
    return QDir(assetsDirectory()).filePath(relativePath);
}

AudioSystem& audioSystem() {
    if (installed)
        return *installed;
    if (machine)
        return *machine;
    // Made on first use and kept for the whole process, so the returned reference stays valid.
    static NoAudioSystem none;
    return none;
}

void setAudioSystem(AudioSystem* system) {
    installed = system;
}

void setMachineAudioSystem(AudioSystem* system) {
    machine = system;
}

QString assetsDirectory() {
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QDir executable(QCoreApplication::applicationDirPath());
        candidates << executable.filePath(QStringLiteral("assets"))
                   << executable.filePath(QStringLiteral("../assets"));
    }
#ifdef ORAVEL_SOURCE_DIR
    candidates << QStringLiteral(ORAVEL_SOURCE_DIR "/assets");
#endif
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    // When no candidate exists, the first is still returned so paths point where the assets are
    // expected; with no application and no source folder, plain relative "assets".
    return candidates.isEmpty() ? QStringLiteral("assets") : QDir::cleanPath(candidates.front());
}

} // namespace oravel
