#include "platform/audio_player.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace oravel {

namespace {

AudioSystem* installed = nullptr;

QFuture<void> finishedFuture(const std::optional<QString>& error = std::nullopt) {
    QPromise<void> promise;
    promise.start();
    if (error)
        promise.setException(std::make_exception_ptr(AudioError(error->toStdString())));
    promise.finish();
    return promise.future();
}

constexpr auto kFakePrefix = QLatin1String("recorded:");

class RecordingAudioPlayer : public AudioPlayer {
public:
    explicit RecordingAudioPlayer(RecordingAudioSystem& system) : system_(system) {}

    QFuture<void> stop() override {
        ++system_.stops;
        return finishedFuture();
    }
    QFuture<void> play(const QString& path) override {
        const QString relative = path.startsWith(kFakePrefix) ? path.mid(kFakePrefix.size()) : path;
        if (system_.failAll ||
            std::find(system_.failing.begin(), system_.failing.end(), relative) != system_.failing.end())
            return finishedFuture(QStringLiteral("Sound file not found: ") + path);
        system_.played.push_back(relative);
        return finishedFuture();
    }

private:
    RecordingAudioSystem& system_;
};

} // namespace

QString AudioSystem::assetPath(const QString& relativePath) const {
    return QDir(assetsDirectory()).filePath(relativePath);
}

AudioSystem& audioSystem() {
    if (installed)
        return *installed;
    static QtAudioSystem qt;
    return qt;
}

void setAudioSystem(AudioSystem* system) {
    installed = system;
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
    return candidates.isEmpty() ? QStringLiteral("assets") : QDir::cleanPath(candidates.front());
}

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
    const std::unique_ptr<Pending> pending = std::move(pending_);
    if (!error.isEmpty())
        pending->promise.setException(std::make_exception_ptr(AudioError(error.toStdString())));
    pending->promise.finish();
}

QFuture<void> QtAudioPlayer::stop() {
    player_->stop();
    return finishedFuture();
}

QFuture<void> QtAudioPlayer::play(const QString& path) {
    finishPending(QStringLiteral("Replaced by another sound"));
    if (!QFileInfo(path).isFile())
        return finishedFuture(QStringLiteral("Sound file not found: ") + path);
    if (QMediaDevices::audioOutputs().isEmpty())
        return finishedFuture(QStringLiteral("No audio output device"));
    pending_ = std::make_unique<Pending>();
    pending_->promise.start();
    QFuture<void> future = pending_->promise.future();
    output_->setDevice(QMediaDevices::defaultAudioOutput());
    player_->setSource(QUrl::fromLocalFile(path));
    timeout_->start();
    player_->play();
    return future;
}

std::unique_ptr<AudioPlayer> RecordingAudioSystem::createPlayer() {
    return std::make_unique<RecordingAudioPlayer>(*this);
}

QString RecordingAudioSystem::assetPath(const QString& relativePath) const {
    return kFakePrefix + relativePath;
}

} // namespace oravel
