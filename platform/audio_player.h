#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

class QAudioOutput;
class QMediaPlayer;
class QTimer;

// Short sound files and the platform's system sounds. The program plays through Qt Multimedia
// (QtAudioSystem); tests install a RecordingAudioSystem. Every call is made on the interface thread.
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

// The process's audio: the one installed with setAudioSystem, else Qt Multimedia.
AudioSystem& audioSystem();
// Installs `system` (not owned; tests), or with nullptr goes back to the default.
void setAudioSystem(AudioSystem* system);

// The folder "assets" beside the executable (or one folder up), else the source tree's.
QString assetsDirectory();

// QMediaPlayer through the default audio output. Desktops have no click or alert sound of their
// own, so both are the window system's beep.
class QtAudioSystem : public AudioSystem {
public:
    std::unique_ptr<AudioPlayer> createPlayer() override;
    void playSystemSound(SystemSound sound) override;
};

// How long a sound may take to start before it counts as failed. Without a working output the
// media backend can sit in "loading" for ever; the capture screen must not wait on it.
inline constexpr int kAudioStartTimeoutMs = 1000;

class QtAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    QFuture<void> stop() override;
    QFuture<void> play(const QString& path) override;

private:
    struct Pending;
    void finishPending(const QString& error);

    QMediaPlayer* player_;
    QAudioOutput* output_;
    QTimer* timeout_;
    std::unique_ptr<Pending> pending_;
};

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
