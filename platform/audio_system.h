#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// Short sound files and the platform's system sounds, as the capture feedback plays them. The program
// plays through Qt Multimedia (platform/audio_player.h, installed at start with useQtMultimedia); tests
// install a recording stand-in. Every call is made on the interface thread.
namespace oravel {

enum class SystemSound { click, alert };

// What starting a sound fails with; the text says why (missing file, no output device, ...).
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One player: one sound at a time, a new one stops the last.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    virtual QFuture<void> stop() = 0;
    // Plays the file at `path`; ends once playback has started, or with an AudioError.
    virtual QFuture<void> play(const QString& path) = 0;
};

class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
    virtual void playSystemSound(SystemSound sound) = 0;
    // The delivered file `relativePath` under the assets folder ("sounds/ready.mp3").
    virtual QString assetPath(const QString& relativePath) const;
};

// The process's audio: the one installed with setAudioSystem, else the machine's (setMachineAudioSystem),
// else none: every sound then fails to start with "No audio output device".
AudioSystem& audioSystem();
// Installs `system` (not owned; tests), or with nullptr goes back to the default.
void setAudioSystem(AudioSystem* system);
// The machine's sound output, given by the layer that reaches it (not owned; the program's start
// installs Qt Multimedia's).
void setMachineAudioSystem(AudioSystem* system);

// The folder "assets" beside the executable (or one folder up), else the source tree's.
QString assetsDirectory();

// A future that is over: done, or failed with AudioError(`error`).
QFuture<void> finishedAudioFuture(const std::optional<QString>& error = std::nullopt);

} // namespace oravel
