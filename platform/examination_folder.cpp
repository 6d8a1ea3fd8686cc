/*
 * Keeps one RunFolder for this run's pictures under the platform's temporary folder, shared by
 * every thread behind one mutex. examinationPicturesFolder makes it lazily and makes it again when
 * it vanished or the parent changed. The empty, remove and membership calls act on whichever
 * folder exists and do nothing when there is none.
 */
#include "platform/examination_folder.h"

#include "platform/console_log.h"
#include "platform/known_folders.h"
#include "platform/run_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace oravel {

namespace {

std::mutex folderMutex;
std::unique_ptr<RunFolder> examinationFolder; // guarded by folderMutex

// Paths go to RunFolder and are compared with its parent in the file system's encoding, as
// std::string.
std::string encoded(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

QString examinationPicturesFolder() {
    const QString parent = temporaryDirectory();
    if (parent.isEmpty())
        throw std::runtime_error("No temporary folder found");
    const std::lock_guard lock(folderMutex);
    // The folder is kept only when it sits under the current parent and still exists; otherwise
    // the old one is removed, its failure ignored, and a new one is made.
    if (examinationFolder && examinationFolder->parent() == encoded(parent) &&
        examinationFolder->stillThere())
        return QFile::decodeName(examinationFolder->path().c_str());
    if (examinationFolder) {
        (void)examinationFolder->remove();
        examinationFolder.reset();
    }
    // TMPDIR may name a folder that is gone (cleaned away, or never made); the pictures need it.
    const std::string reason = createFolderWithParents(parent);
    if (!reason.empty())
        throw std::runtime_error("The temporary folder '" + parent.toStdString() +
                                 "' is missing and cannot be created: " + reason);
    // RunFolder fails with std::system_error, which is turned into the std::runtime_error that
    // callers are promised.
    try {
        examinationFolder = std::make_unique<RunFolder>(encoded(parent), kExaminationFolderPrefix);
    } catch (const std::system_error& e) {
        throw std::runtime_error(e.what());
    }
    return QFile::decodeName(examinationFolder->path().c_str());
}

bool isInExaminationPicturesFolder(const QString& path) {
    const std::lock_guard lock(folderMutex);
    if (!examinationFolder)
        return false;
    const QString folder =
        QFileInfo(QFile::decodeName(examinationFolder->path().c_str())).canonicalFilePath();
    // Both sides are compared as canonical paths, so links and dot segments match; a canonical
    // path is empty for a folder that does not exist, so a vanished folder matches nothing.
    return !folder.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == folder;
}

void emptyExaminationPicturesFolder() {
    const std::lock_guard lock(folderMutex);
    if (!examinationFolder)
        return;
    if (const std::string failures = examinationFolder->empty(); !failures.empty())
        consoleLog("Could not delete temp file: " + failures);
}

void removeExaminationPicturesFolder() {
    const std::lock_guard lock(folderMutex);
    if (!examinationFolder)
        return;
    if (const std::string failure = examinationFolder->remove(); !failure.empty())
        consoleLog("Could not delete temp file: " + failure);
    examinationFolder.reset();
}

int removeExaminationFoldersOfEndedRuns() {
    const QString parent = temporaryDirectory();
    if (parent.isEmpty())
        return 0;
    // Uses the same prefix as the folders made here, so only this program's run folders are
    // considered.
    return removeFoldersOfEndedRuns(encoded(parent), kExaminationFolderPrefix);
}

} // namespace oravel
