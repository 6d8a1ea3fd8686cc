#pragma once

#include "ui/localizations.h"
#include "ui/navigator.h"

#include <QString>

#include <optional>

class QLabel;

namespace oravel {

class ImageView;
class RoundedActionButton;
class ScreenHeaderBar;

// Shows the picture just taken of the right eye: take it again, or go on to the left eye. Creating
// it stores its picture in savedRightEyePath. Popping it ends the program; its header box does too.
// Esc leaves it where it is.
class RightEyeReviewScreen : public LocalizedWidget, public PopGuardedPage {
    Q_OBJECT
public:
    RightEyeReviewScreen(std::optional<QString> imagePath, bool fromUsb, QWidget* parent = nullptr);

    const std::optional<QString>& imagePath() const { return imagePath_; }
    bool fromUsb() const { return fromUsb_; }

    // The retake: the USB capture again, or the auto-capture screen.
    void startRightEyeCapture();
    // The continue action: keeps the picture and goes on to the left eye.
    void proceedToLeftEye();

    ScreenHeaderBar* header() const { return header_; }
    QWidget* usbChip() const { return usbChip_; }
    ImageView* picture() const { return picture_; }
    RoundedActionButton* retakeButton() const { return retake_; }
    RoundedActionButton* continueButton() const { return continue_; }

    void afterPopped() override;

protected:
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<QString> imagePath_;
    bool fromUsb_;
    ScreenHeaderBar* header_;
    QWidget* usbChip_ = nullptr;
    QLabel* usbChipText_ = nullptr;
    QLabel* eyeChipText_;
    ImageView* picture_;
    QWidget* spaceAbove_;
    QWidget* spaceBelow_;
    RoundedActionButton* retake_;
    RoundedActionButton* continue_;
    QLabel* step_;
};

} // namespace oravel
