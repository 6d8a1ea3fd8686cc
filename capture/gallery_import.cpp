/*
 * Drives image-file imports: a picker returns the chosen path, pickAndCopy then asks the caller's
 * target callback for a destination, copies the bytes in the background and reports through
 * signals. importEye and replaceEye make one pass. importBothEyes chains two passes, right eye
 * then left, each preceded by a prompt notice and a pause scheduled on the injected clock. Every
 * failure, thrown or returned by the copy, becomes a red notice through showError. A cancelled
 * dialog stays silent, or raises an orange notice when the caller supplies a cancel callback.
 */
#include "capture/gallery_import.h"

#include "capture/capture_files.h"
#include "capture/capture_slots.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/console_log.h"
#include "platform/examination_folder.h"

#include <QPointer>

#include <exception>

namespace oravel {

namespace {

const QString kPrefix = QStringLiteral("gallery");

} // namespace

GalleryImport::GalleryImport(Picker pick, Clock& clock, QObject* parent)
    : QObject(parent), pick_(std::move(pick)), clock_(clock) {}

void GalleryImport::showError(const QString& error) {
    emit notice(l10n::localizationsOf().errorLoadingImages(error), NoticeKind::error, kNoticeMs);
}

void GalleryImport::pickAndCopy(const std::function<QString()>& target,
                                const std::function<void()>& cancelled,
                                std::function<void(const QString& copy)> copied) {
    // The dialog runs an event loop of its own: the screen, and this with it, may be gone after it.
    QPointer<GalleryImport> self(this);
    // A copy of the picker runs, so that it outlives this when the screen goes during the dialog.
    const Picker pick = pick_;
    try {
        const std::optional<QString> picked = pick();
        // Checked before any member is touched, because a screen closed while the dialog was open
        // leaves nothing to report to.
        if (!self)
            return;
        if (!picked) {
            if (cancelled)
                cancelled();
            return;
        }
        // The destination is computed only after a file is picked, so a cancel never calls
        // target(), and in importEye and replaceEye the time stamp is the moment of the pick.
        const QString path = target();
        copyFileBytesInBackground(*picked, path, this,
                                  [this, path, copied = std::move(copied)](const QString& error) {
                                      // An empty error string means the copy succeeded; any other
                                      // text is shown and `copied` is skipped.
                                      if (!error.isEmpty()) {
                                          showError(error);
                                          return;
                                      }
                                      copied(path);
                                  });
    } catch (const std::exception& e) {
        // Catches throws from the picker, from target() (such as a folder lookup) and from
        // starting the copy; nothing is shown once this object is gone.
        if (self)
            showError(QString::fromUtf8(e.what()));
    }
}

void GalleryImport::importEye(bool isLeftEye) {
    pickAndCopy(
        [this, isLeftEye] {
            // The third argument is true for the right eye, hence the negation of isLeftEye.
            return eyeImagePath(galleryImagesDirectory(), kPrefix, !isLeftEye, clock_.nowMs());
        },
        {},
        [this, isLeftEye](const QString& copy) {
            consoleLog("📁 Gallery image saved to: " + copy.toStdString());
            // The copy fills only its own eye's slot of `imported`, and the other slot stays
            // empty.
            if (isLeftEye)
                emit imported(copy, std::nullopt);
            else
                emit imported(std::nullopt, copy);
        });
}

void GalleryImport::importBothEyes() {
    // Folder and stamp are fixed once, before either dialog, so both copies share one folder and
    // one time stamp even though the left copy is named seconds later.
    QString folder;
    qint64 stamp = 0;
    try {
        folder = galleryImagesDirectory();
        stamp = clock_.nowMs();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    emit notice(QStringLiteral("📷 ") + l10n::localizationsOf().selectRightEyeFirst(), NoticeKind::success,
                kPromptMs);
    // The opening prompt shows for kPromptMs while the dialog waits kPauseMs; the timer is given
    // this object as its context.
    clock_.singleShot(this, kPauseMs, [this, folder, stamp] {
        pickAndCopy([folder, stamp] { return eyeImagePath(folder, kPrefix, true, stamp); },
                    [this] {
                        emit notice(l10n::localizationsOf().cancelledNoRightEye(), NoticeKind::notDone,
                                    kNoticeMs);
                    },
                    [this, folder, stamp](const QString& rightCopy) {
                        emit notice(QStringLiteral("✓ ") + l10n::localizationsOf().rightEyeSavedSelectLeft(),
                                    NoticeKind::prompt, kPromptMs);
                        // Only a successful right copy leads on to the left dialog; a cancel or
                        // error ends the chain here.
                        clock_.singleShot(this, kPauseMs, [this, folder, stamp, rightCopy] {
                            importLeftOfBothEyes(folder, stamp, rightCopy);
                        });
                    });
    });
}

void GalleryImport::importLeftOfBothEyes(const QString& folder, qint64 stamp, const QString& rightCopy) {
    pickAndCopy(
        [folder, stamp] { return eyeImagePath(folder, kPrefix, false, stamp); },
        [this] { emit notice(l10n::localizationsOf().cancelledNoLeftEye(), NoticeKind::notDone, kNoticeMs); },
        [this, folder, rightCopy](const QString& leftCopy) {
            consoleLog("📁 Gallery images saved to: " + folder.toStdString());
            emit imported(leftCopy, rightCopy);
        });
}

void GalleryImport::replaceEye(bool isRightEye) {
    pickAndCopy(
        [this, isRightEye] {
            // Unlike importBothEyes, folder and stamp are read at copy time, and isRightEye is
            // passed through without negation.
            return eyeImagePath(examinationPicturesFolder(), kPrefix, isRightEye, clock_.nowMs());
        },
        {},
        [this, isRightEye](const QString& copy) {
            if (isRightEye)
                savedRightEyePath = copy;
            emit replaced(isRightEye, copy);
        });
}

} // namespace oravel
