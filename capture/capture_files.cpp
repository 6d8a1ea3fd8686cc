#include "capture/capture_files.h"

#include "engine/file_reading.h"
#include "platform/atomic_file.h"
#include "platform/known_folders.h"
#include "platform/worker_queue.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <stdexcept>

namespace oravel {

namespace {

// Copies have threads of their own: they never wait behind eye checks, nor hold them up.
QThreadPool& copyThreads() {
    static QThreadPool pool;
    return pool;
}

} // namespace

QString eyeImagePath(const QString& folder, const QString& prefix, bool isRightEye, qint64 timeStampMs) {
    return folder + QLatin1Char('/') + prefix + QLatin1Char('_') +
           (isRightEye ? QStringLiteral("right") : QStringLiteral("left")) + QLatin1Char('_') +
           QString::number(timeStampMs) + QStringLiteral(".jpg");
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

void copyFileBytes(const QString& from, const QString& to) {
    // Through the atomic writer: a copy cut short (a full disk, a size limit) leaves nothing under
    // the target's name, and the error carries the system's reason.
    writeFileAtomically(QFile::encodeName(to).toStdString(),
                        readFileBytes(QFile::encodeName(from).toStdString(), kMaxImageFileBytes),
                        kPicturePermissions);
}

void copyFileBytesInBackground(const QString& from, const QString& to, QObject* context,
                               std::function<void(const QString& error)> done) {
    whenFinished(
        context, queueOnPool(copyThreads(), [from, to] { copyFileBytes(from, to); }), [done] { done({}); },
        [done](const QString& error) { done(error); });
}

bool waitForFileCopies(int timeoutMs) {
    return copyThreads().waitForDone(timeoutMs);
}

} // namespace oravel
