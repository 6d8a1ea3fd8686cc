#include "capture/image_file_picker.h"

#include "platform/known_folders.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStringList>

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
