#pragma once

#include "capture/eye_image_validator.h"
#include "ui/dialog_frame.h"

#include <functional>

namespace oravel {

// Why a captured picture was rejected: the hint, every check with its outcome, the confidence and,
// after more than two failures on the screen, a tip. "Try Again" closes it; the live preview is
// already running again underneath.
class ValidationFailedDialog : public DialogFrame {
    Q_OBJECT
public:
    ValidationFailedDialog(const EyeValidationResult& result, int failedAttempts, QWidget* parent = nullptr);

    Button* tryAgainButton() const { return tryAgain_; }
    // Whether the tip box is shown (after more than two failed attempts).
    bool showsTip() const { return tip_ != nullptr; }

private:
    Button* tryAgain_;
    QWidget* tip_ = nullptr;
};

// Opens the dialog over `screen` (not awaited); `closed` runs once it has closed, however it was.
void showValidationFailedDialog(const QWidget* screen, const EyeValidationResult& result, int failedAttempts,
                                std::function<void()> closed = {});

} // namespace oravel
