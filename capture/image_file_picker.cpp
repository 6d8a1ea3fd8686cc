/*
 * Supplies the file dialog used by gallery imports and builds a screen's GalleryImport around it.
 * pickImageFile prefers a picker installed through setImageFilePicker; otherwise it opens the
 * platform dialog in the documents folder, filtered to every image format Qt can read.
 * galleryImportFor parents the import to the screen and turns its notice kinds into coloured
 * capture notices.
 */
#include "capture/image_file_picker.h"

#include "capture/capture_widgets.h"
#include "capture/gallery_import.h"
#include "platform/known_folders.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStringList>

namespace oravel {

namespace {

ImageFilePicker& installedPicker() {
    // A function-local static built on first use; while it holds an empty function the dialog is
    // used, so setImageFilePicker with an empty function restores the dialog.
    static ImageFilePicker picker;
    return picker;
}

QString imageFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // With readable formats "png" and "jpg" the filter reads "Images (*.png *.jpg)".
    return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

std::optional<QString> pickImageFile(QWidget* parent) {
    if (installedPicker())
        return installedPicker()(parent);
    const QString path = QFileDialog::getOpenFileName(parent, QString(), documentsDirectory(), imageFilter());
    // An empty path is how the dialog reports a cancel.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void setImageFilePicker(ImageFilePicker picker) {
    installedPicker() = std::move(picker);
}

GalleryImport* galleryImportFor(QWidget* screen) {
    auto* import =
        new GalleryImport([screen] { return pickImageFile(screen->window()); }, programClock(), screen);
    QObject::connect(import, &GalleryImport::notice, screen,
                     [screen](const QString& text, GalleryImport::NoticeKind kind, int durationMs) {
                         const QColor* color = &theme::noticeError;
                         // What an import is doing goes on over the hub it opens; a failure stays
                         // with this screen.
                         bool goesOn = false;
                         // Each kind picks its theme colour; error keeps the red default set
                         // above, and notDone, though not a failure, also leaves goesOn false.
                         switch (kind) {
                         case GalleryImport::NoticeKind::error:
                             break;
                         case GalleryImport::NoticeKind::success:
                             color = &theme::noticeSuccess;
                             goesOn = true;
                             break;
                         case GalleryImport::NoticeKind::prompt:
                             color = &theme::noticePrompt;
                             goesOn = true;
                             break;
                         case GalleryImport::NoticeKind::notDone:
                             color = &theme::noticeNotDone;
                             break;
                         }
                         showCaptureNotice(screen, text, *color, durationMs, goesOn);
                     });
    return import;
}

} // namespace oravel
