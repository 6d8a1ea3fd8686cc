#include "capture/capture_files.h"

#include "platform/known_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>

#include <stdexcept>

namespace oravel {

namespace {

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
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw std::runtime_error("Cannot create the folder '" + folder.toStdString() + "'");
    return folder;
}

QString captureTemporaryDirectory() {
    const QString folder = temporaryDirectory();
    if (folder.isEmpty())
        throw std::runtime_error("No temporary folder found");
    return folder;
}

void copyFileBytes(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file '" + from.toStdString() +
                                 "': " + source.errorString().toStdString());
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read file '" + from.toStdString() +
                                 "': " + source.errorString().toStdString());
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(bytes) != bytes.size() ||
        !target.flush())
        throw std::runtime_error("Cannot write file '" + to.toStdString() +
                                 "': " + target.errorString().toStdString());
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
