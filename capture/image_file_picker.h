#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace oravel {

class GalleryImport;

// Asks for one image file (images only); nothing when the user cancels. The platform's file dialog
// unless a test has installed a picker of its own.
using ImageFilePicker = std::function<std::optional<QString>(QWidget* parent)>;
std::optional<QString> pickImageFile(QWidget* parent);
void setImageFilePicker(ImageFilePicker picker);

// The gallery import of a screen, owned by it: its file dialogs open over the screen's window and its
// notices are the screen's page notices.
GalleryImport* galleryImportFor(QWidget* screen);

} // namespace oravel
