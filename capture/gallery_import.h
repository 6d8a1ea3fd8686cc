#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace oravel {

// What an import of image files does, without widgets: ask for a file, copy it byte for byte under
// its eye's name on a worker, and say what happened. The image-source screen imports into
// Documents/GalleryImages (one eye, or both under one time stamp with a prompt and a 500 ms pause
// before each dialog); the capture hub replaces one eye by a copy in the temporary folder. The
// screens show the notices and open the next screen from the signals.
//
// Owned by its screen: once it has gone (the screen closed during a dialog, a pause or a copy),
// nothing more is reported.
class GalleryImport : public QObject {
    Q_OBJECT
public:
    // The colour a notice is shown in: red error, green opening prompt, blue intermediate prompt,
    // orange for what did not happen.
    enum class NoticeKind { error, success, prompt, notDone };
    Q_ENUM(NoticeKind)

    static constexpr int kPauseMs = 500;
    static constexpr int kPromptMs = 2000;
    static constexpr int kNoticeMs = 4000;

    // The file dialog: one image file, or nothing when the user cancels.
    using Picker = std::function<std::optional<QString>()>;

    explicit GalleryImport(Picker pick, Clock& clock = programClock(), QObject* parent = nullptr);

    // One eye's file into the gallery folder; `imported` with that copy alone.
    void importEye(bool isLeftEye);
    // The right eye's file, then the left eye's, under one time stamp; `imported` with both. A cancel
    // or failure after the right copy leaves that copy in place.
    void importBothEyes();
    // The hub's replacement of one eye: a copy in the temporary folder (an examination picture). The
    // right one becomes savedRightEyePath before `replaced`.
    void replaceEye(bool isRightEye);

signals:
    void notice(const QString& text, oravel::GalleryImport::NoticeKind kind, int durationMs);
    // The gallery import is done: open the hub with these copies.
    void imported(const std::optional<QString>& leftCopy, const std::optional<QString>& rightCopy);
    // The hub's replacement is in place.
    void replaced(bool isRightEye, const QString& copy);

private:
    // Asks for a file and copies it to `target()` (called once the file is picked); `copied` gets the
    // copy's path. A cancel calls `cancelled` (when given); a failure shows the red error.
    void pickAndCopy(const std::function<QString()>& target, const std::function<void()>& cancelled,
                     std::function<void(const QString& copy)> copied);
    void showError(const QString& error);
    // The second half of importBothEyes, once the right copy is in place.
    void importLeftOfBothEyes(const QString& folder, qint64 stamp, const QString& rightCopy);

    Picker pick_;
    Clock& clock_;
};

} // namespace oravel
