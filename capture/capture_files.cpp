#include "capture/capture_files.h"

#include "capture/file_bytes.h"
#include "platform/known_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace oravel {

namespace {

// Copies have threads of their own: they never wait behind eye checks, nor hold them up.
QThreadPool& copyThreads() {
    static QThreadPool pool;
    return pool;
}

ImageFilePicker& installedPicker() {
    static ImageFilePicker picker;
    return picker;
}

QString imageFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

QString eyeImagePath(const QString& folder, const QString& prefix, bool isRightEye, qint64 timeStampMs) {
    return folder + QLatin1Char('/') + prefix + QLatin1Char('_') +
           (isRightEye ? QStringLiteral("right") : QStringLiteral("left")) + QLatin1Char('_') +
           QString::number(timeStampMs) + QStringLiteral(".jpg");
}

qint64 currentTimeStampMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString galleryImagesDirectory() {
    const QString documents = documentsDirectory();
    if (documents.isEmpty())
        throw std::runtime_error("No Documents folder found");
    const QString folder = documents + QStringLiteral("/GalleryImages");
    const std::string reason = createFolderWithParents(folder);
    if (!reason.empty())
        throw std::runtime_error("Cannot create the folder '" + folder.toStdString() + "': " + reason);
    return folder;
}

QString captureTemporaryDirectory() {
    const QString folder = temporaryDirectory();
    if (folder.isEmpty())
        throw std::runtime_error("No temporary folder found");
    // TMPDIR may name a folder that is gone (cleaned away, or never made); the pictures need it.
    const std::string reason = createFolderWithParents(folder);
    if (!reason.empty())
        throw std::runtime_error("The temporary folder '" + folder.toStdString() +
                                 "' is missing and cannot be created: " + reason);
    return folder;
}

void copyFileBytes(const QString& from, const QString& to) {
    const std::vector<std::uint8_t> bytes = readFileBytes(from.toStdString());
    QFile target(to);
    const auto size = static_cast<qint64>(bytes.size());
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        target.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !target.flush())
        throw std::runtime_error("Cannot write file '" + to.toStdString() +
                                 "': " + target.errorString().toStdString());
}

void copyFileBytesInBackground(const QString& from, const QString& to, QObject* context,
                               std::function<void(const QString& error)> done) {
    QtConcurrent::run(&copyThreads(), [from, to]() -> QString {
        try {
            copyFileBytes(from, to);
            return {};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }).then(context, std::move(done));
}

bool waitForFileCopies(int timeoutMs) {
    return copyThreads().waitForDone(timeoutMs);
}

std::optional<QString> pickImageFile(QWidget* parent) {
    if (installedPicker())
        return installedPicker()(parent);
    const QString path = QFileDialog::getOpenFileName(parent, QString(), documentsDirectory(), imageFilter());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void setImageFilePicker(ImageFilePicker picker) {
    installedPicker() = std::move(picker);
}

} // namespace oravel
