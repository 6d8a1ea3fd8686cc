#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

// Where the capture screens put the pictures they take or import, and how they copy them there.
namespace oravel {

// folder + "/" + prefix + "_" + ("right" or "left") + "_" + the time stamp + ".jpg", whatever the
// picture's format ("usb", "gallery").
QString eyeImagePath(const QString& folder, const QString& prefix, bool isRightEye, qint64 timeStampMs);

// The Documents folder + "/GalleryImages", created with any missing parents. Throws
// std::runtime_error when there is no Documents folder or the folder cannot be created.
QString galleryImagesDirectory();

// Copies the file byte for byte to `to`, creating or replacing it whole (writeFileAtomically): after
// a failure nothing new is under `to`. A new copy is readable by the owner alone: it is a picture of
// a person's eyes. Only a regular file of at most kMaxImageFileBytes is copied (readFileBytes).
// Throws std::system_error naming the file and the system's reason.
void copyFileBytes(const QString& from, const QString& to);

// copyFileBytes on a worker thread, so that a large picture never holds up the window. `done` runs
// on the interface thread with the error's text (empty after a copy), unless `context` has gone.
void copyFileBytesInBackground(const QString& from, const QString& to, QObject* context,
                               std::function<void(const QString& error)> done);

// Waits until no background copy runs; false when one still does after timeoutMs. Their `done`
// runs later, from the event loop.
bool waitForFileCopies(int timeoutMs);

} // namespace oravel
