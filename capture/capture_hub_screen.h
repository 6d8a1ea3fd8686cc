#pragma once

#include "engine/person.h"
#include "results/analysis_run.h"
#include "ui/localizations.h"

#include <QString>

#include <optional>

class QLabel;

namespace oravel {

class Button;
class GalleryImport;
class ImageView;
class RoundedActionButton;
class ScreenHeaderBar;

// Shows what has been gathered for the examination. Without a left image it invites the left eye;
// with one it shows both thumbnails and the person, lets either eye be replaced from the USB camera
// or an image file, and starts the analysis. Creating it with a right image stores that in
// savedRightEyePath; the right thumbnail always shows the slot's current value. Esc leaves it where
// it is.
class CaptureHubScreen : public LocalizedWidget {
    Q_OBJECT
public:
    CaptureHubScreen(std::optional<QString> leftImagePath, std::optional<QString> rightImagePath,
                     bool fromUsb, bool fromGallery, QWidget* parent = nullptr);

    const std::optional<QString>& leftImagePath() const { return leftImagePath_; }
    const std::optional<QString>& rightImagePath() const { return rightImagePath_; }
    bool fromUsb() const { return fromUsb_; }
    bool fromGallery() const { return fromGallery_; }

    // The capture-method dialog for one eye: the USB camera or an image file.
    void showCaptureMethodDialog(bool isRightEye);
    // Replaces one eye by a copy of an image file (in the temporary folder).
    void replaceEyeFromGallery(bool isRightEye);
    // The analyse button: checks the right image and the person, then opens the analysis.
    void openAnalysis();
    // The request of the last analysis opened (tests).
    const std::optional<AnalysisRequest>& lastAnalysisRequest() const { return lastAnalysis_; }

    ScreenHeaderBar* header() const { return header_; }
    QWidget* usbChip() const { return usbChip_; }
    QWidget* galleryChip() const { return galleryChip_; }
    QWidget* personCard() const { return personCard_; }
    ImageView* rightThumbnail() const { return rightThumb_; }
    ImageView* leftThumbnail() const { return leftThumb_; }
    RoundedActionButton* takeLeftButton() const { return takeLeft_; }
    Button* retakeOdButton() const { return retakeOd_; }
    Button* retakeOsButton() const { return retakeOs_; }
    RoundedActionButton* analyzeButton() const { return analyze_; }
    Button* exitButton() const { return exit_; }

protected:
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLeftMissing(QWidget* body);
    void buildBothImages(QWidget* body);
    void refreshRightThumbnail();
    void pushAnalysisScreen(const AnalysisRequest& request);

    std::optional<QString> leftImagePath_;
    std::optional<QString> rightImagePath_;
    bool fromUsb_;
    bool fromGallery_;
    std::optional<AnalysisRequest> lastAnalysis_;
    GalleryImport* import_;

    ScreenHeaderBar* header_;
    QWidget* usbChip_ = nullptr;
    QLabel* usbChipText_ = nullptr;
    QWidget* galleryChip_ = nullptr;
    QLabel* galleryChipText_ = nullptr;
    QWidget* personCard_ = nullptr;
    QLabel* personLine_ = nullptr;
    QLabel* pill_ = nullptr;
    QWidget* rightCardIcon_ = nullptr;
    ImageView* rightThumb_ = nullptr;
    ImageView* leftThumb_ = nullptr;
    QWidget* rightPlaceholder_ = nullptr;
    QLabel* rightLabel_ = nullptr;
    QLabel* capturedLabel_ = nullptr;
    QLabel* leftLabel_ = nullptr;
    QLabel* tip_ = nullptr;
    RoundedActionButton* takeLeft_ = nullptr;
    Button* retakeOd_ = nullptr;
    Button* retakeOs_ = nullptr;
    RoundedActionButton* analyze_ = nullptr;
    QLabel* step_ = nullptr;
    Button* exit_ = nullptr;
};

// The analysis screen's new-scan callback: forgets the right image and shows the home screen alone.
void goHomeForNewScan();
// Its finish callback: forgets the right image and the person and shows the home screen alone.
void goHomeClearingSession();

} // namespace oravel
