/*
 * Each play makes one Pending promise that ends with the first of three events: the player
 * reaching PlayingState, a player error, or the one-shot timeout. A new play and the destructor
 * also settle an earlier one, all through finishPending.
 */
#include "platform/audio_player.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPromise>
#include <QTimer>
#include <QUrl>

namespace oravel {

std::unique_ptr<AudioPlayer> QtAudioSystem::createPlayer() {
    return std::make_unique<QtAudioPlayer>();
}

void QtAudioSystem::playSystemSound(SystemSound) {
    QApplication::beep();
}

struct QtAudioPlayer::Pending {
    QPromise<void> promise;
};

QtAudioPlayer::QtAudioPlayer(QObject* parent)
    : AudioPlayer(parent), player_(new QMediaPlayer(this)), output_(new QAudioOutput(this)),
      timeout_(new QTimer(this)) {
    player_->setAudioOutput(output_);
    timeout_->setSingleShot(true);
    timeout_->setInterval(kAudioStartTimeoutMs);
    connect(timeout_, &QTimer::timeout, this, [this] {
        finishPending(QStringLiteral("Playback did not start within %1 ms").arg(kAudioStartTimeoutMs));
    });
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState)
            finishPending({});
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& message) {
        finishPending(message.isEmpty() ? QStringLiteral("The sound could not be played") : message);
    });
}

QtAudioPlayer::~QtAudioPlayer() {
    finishPending(QStringLiteral("The player was released"));
}

void QtAudioPlayer::finishPending(const QString& error) {
    timeout_->stop();
    if (!pending_)
        return;
    // Moved out before the promise finishes, so a later signal or call finds nothing pending and
    // cannot finish it twice; an empty error means success.
    const std::unique_ptr<Pending> pending = std::move(pending_);
    if (!error.isEmpty())
        pending->promise.setException(std::make_exception_ptr(AudioError(error.toStdString())));
    pending->promise.finish();
}

QFuture<void> QtAudioPlayer::stop() {
    player_->stop();
    return finishedAudioFuture();
}

QFuture<void> QtAudioPlayer::play(const QString& path) {
    finishPending(QStringLiteral("Replaced by another sound"));
    // These checks return an already failed future and leave the player untouched, with nothing
    // pending.
    if (!QFileInfo(path).isFile())
        return finishedAudioFuture(QStringLiteral("Sound file not found: ") + path);
    if (QMediaDevices::audioOutputs().isEmpty())
        return finishedAudioFuture(QStringLiteral("No audio output device"));
    pending_ = std::make_unique<Pending>();
    pending_->promise.start();
    // Taken before the timer and the player start, so the caller's future stays valid even if
    // finishPending runs and releases pending_ first.
    QFuture<void> future = pending_->promise.future();
    output_->setDevice(QMediaDevices::defaultAudioOutput());
    player_->setSource(QUrl::fromLocalFile(path));
    timeout_->start();
    player_->play();
    return future;
}

} // namespace oravel
