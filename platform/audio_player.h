#pragma once

#include "platform/audio_system.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTimer;

// Sound through Qt Multimedia, the program's audio layer (installed at start with useQtMultimedia).
namespace oravel {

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

} // namespace oravel
